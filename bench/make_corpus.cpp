// Writes a deterministic word list to standard output: CR LF line ends, a share of
// repeated lines, ASCII password-like lines and GBK Chinese lines, a few empty lines.
//   txtdedup-corpus LINES [REPEAT_SHARE=0.3] [GBK_SHARE=0.0] [SEED=1]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/split_mix_random.h"

namespace {

std::string PasswordLine(Random& random) {
  static const char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%_.";
  std::string line(6 + random.Below(9), ' ');
  for (char& c : line)
    c = letters[random.Below(sizeof letters - 1)];
  return line;
}

// Two to six characters from the GB2312 range of GBK, sometimes with ASCII digits.
std::string ChineseLine(Random& random) {
  std::string line;
  const int characters = 2 + static_cast<int>(random.Below(5));
  for (int i = 0; i < characters; ++i) {
    line += static_cast<char>(0xB0 + random.Below(0xF7 - 0xB0 + 1));
    line += static_cast<char>(0xA1 + random.Below(0xFE - 0xA1 + 1));
  }
  if (random.Below(4) == 0)
    line += std::to_string(random.Below(1000));
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: txtdedup-corpus LINES [REPEAT_SHARE] [GBK_SHARE] [SEED]\n");
    return 2;
  }
  const long long lines = std::atoll(argv[1]);
  const double repeat_share = argc > 2 ? std::atof(argv[2]) : 0.3;
  const double gbk_share = argc > 3 ? std::atof(argv[3]) : 0.0;
  Random random(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);

  std::vector<std::string> written;
  std::string out;
  for (long long i = 0; i < lines; ++i) {
    if (random.Below(1000) == 0) {
      out += "\r\n";
      continue;
    }
    if (!written.empty() && random.Unit() < repeat_share) {
      out += written[random.Below(written.size())];
    } else {
      written.push_back(random.Unit() < gbk_share ? ChineseLine(random) : PasswordLine(random));
      out += written.back();
    }
    out += "\r\n";
    if (out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
