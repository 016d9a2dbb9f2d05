// Runs a command with transparent large pages turned off for it, as the job runs on Windows
// for a user without the "lock pages in memory" right:
//   txtdedup-small-pages COMMAND [ARGUMENTS...]
// The setting outlives exec and passes to children, so the command never gets large pages,
// not even where it asks for them with madvise.
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: txtdedup-small-pages COMMAND [ARGUMENTS...]\n");
    return 2;
  }
  if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
    std::fprintf(stderr, "txtdedup-small-pages: PR_SET_THP_DISABLE: %s\n", std::strerror(errno));
    return 1;
  }
  execvp(argv[1], argv + 1);
  std::fprintf(stderr, "txtdedup-small-pages: %s: %s\n", argv[1], std::strerror(errno));
  return 127;
}
