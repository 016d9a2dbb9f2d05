// Writes a word list that crowds the filter's buckets, to see how the pass copes with
// lines whose checksums were chosen on purpose. CR LF line ends.
//   txtdedup-crowded LINES low     every line's checksum ends in the same 16 bits, so
//                                  all lines go to one bucket
//   txtdedup-crowded LINES full    every line has one and the same checksum
// Every line is distinct; then each third line is written again at the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filter/line_checksum.h"
#include "support/line_lists.h"

int main(int argc, char** argv) {
  const bool low = argc == 3 && std::strcmp(argv[2], "low") == 0;
  const bool full = argc == 3 && std::strcmp(argv[2], "full") == 0;
  if (!low && !full) {
    std::fprintf(stderr, "usage: txtdedup-crowded LINES low|full\n");
    return 2;
  }
  const long lines = std::atol(argv[1]);
  AllocateCrcTable();
  BuildCrcTable();
  std::vector<std::string> written;
  for (long k = 0; k < lines; ++k) {
    const std::uint32_t high = static_cast<std::uint32_t>(k % 65535 + 1);
    const std::uint32_t checksum = full ? 0x5EED1234u : high << 16 | 0x1234;
    std::string line = ForceLine("w" + std::to_string(k) + "_", checksum);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fwrite("\r\n", 1, 2, stdout);
    if (k % 3 == 0)
      written.push_back(std::move(line));
  }
  for (const std::string& line : written) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fwrite("\r\n", 1, 2, stdout);
  }
  return 0;
}
