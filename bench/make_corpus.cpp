// Writes a deterministic word list to standard output: CR LF line ends, a share of
// repeated lines, ASCII password-like lines and Chinese lines, a few empty lines.
//   txtdedup-corpus [--encoding ENCODING] LINES [REPEAT_SHARE=0.3] [GBK_SHARE=0.0] [SEED=1]
// ENCODING is gbk (the default), utf-8, utf-8-bom, utf-16le or utf-16be (both with their
// byte-order mark): the same list, the same words, in that encoding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "gbk_to_utf16.h"
#include "support/split_mix_random.h"

namespace {

enum class Encoding { gbk, utf8, utf8_bom, utf16le, utf16be };

bool ParseEncoding(std::string_view name, Encoding& encoding) {
  const struct {
    std::string_view name;
    Encoding encoding;
  } names[] = {{"gbk", Encoding::gbk},
               {"utf-8", Encoding::utf8},
               {"utf-8-bom", Encoding::utf8_bom},
               {"utf-16le", Encoding::utf16le},
               {"utf-16be", Encoding::utf16be}};
  for (const auto& n : names) {
    if (n.name == name) {
      encoding = n.encoding;
      return true;
    }
  }
  return false;
}

std::string ByteOrderMark(Encoding encoding) {
  switch (encoding) {
    case Encoding::utf8_bom:
      return "\xEF\xBB\xBF";
    case Encoding::utf16le:
      return "\xFF\xFE";
    case Encoding::utf16be:
      return "\xFE\xFF";
    default:
      return "";
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Whole lines of GBK text in `encoding`.
std::string Encode(const std::string& gbk, Encoding encoding) {
  if (encoding == Encoding::gbk)
    return gbk;
  const std::u16string units = GbkToUtf16(gbk);
  std::string out;
  out.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (encoding == Encoding::utf16le || encoding == Encoding::utf16be) {
      const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
      out += encoding == Encoding::utf16le ? low : high;
      out += encoding == Encoding::utf16le ? high : low;
    } else if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size()) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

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
  Encoding encoding = Encoding::gbk;
  if (argc >= 3 && std::string_view(argv[1]) == "--encoding") {
    if (!ParseEncoding(argv[2], encoding)) {
      std::fprintf(stderr, "txtdedup-corpus: unknown encoding %s\n", argv[2]);
      return 2;
    }
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: txtdedup-corpus [--encoding gbk|utf-8|utf-8-bom|utf-16le|utf-16be] "
                 "LINES [REPEAT_SHARE] [GBK_SHARE] [SEED]\n");
    return 2;
  }
  const long long lines = std::atoll(argv[1]);
  const double repeat_share = argc > 2 ? std::atof(argv[2]) : 0.3;
  const double gbk_share = argc > 3 ? std::atof(argv[3]) : 0.0;
  Random random(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);

#ifdef _WIN32
  // The bytes as they are: in text mode the C runtime would write every LF as CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::vector<std::string> written;
  const std::string bom = ByteOrderMark(encoding);
  std::fwrite(bom.data(), 1, bom.size(), stdout);
  std::string out;  // whole lines in GBK, converted block by block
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
      const std::string block = Encode(out, encoding);
      std::fwrite(block.data(), 1, block.size(), stdout);
      out.clear();
    }
  }
  const std::string block = Encode(out, encoding);
  std::fwrite(block.data(), 1, block.size(), stdout);
  return 0;
}
