#include "terminal_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool TerminalIsUtf8() {
  static const bool utf8 = [] {
    // LC_CTYPE alone: it names the encoding, and the figures keep their decimal point
    // whatever the locale's LC_NUMERIC would make of them.
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }();
  return utf8;
}

class GbkToUtf8 {
 public:
  GbkToUtf8() : converter_(iconv_open("UTF-8", "GBK")) {}
  ~GbkToUtf8() {
    if (ok())
      iconv_close(converter_);
  }
  GbkToUtf8(const GbkToUtf8&) = delete;
  GbkToUtf8& operator=(const GbkToUtf8&) = delete;

  bool ok() const { return converter_ != reinterpret_cast<iconv_t>(-1); }

  // A byte that is no GBK goes out as it is, so that nothing of the message is lost.
  std::string Convert(std::string_view gbk) {
    std::string utf8;
    char* in = const_cast<char*>(gbk.data());
    std::size_t in_left = gbk.size();
    while (in_left > 0) {
      char block[1024];
      char* out = block;
      std::size_t out_left = sizeof block;
      const bool stopped =
          iconv(converter_, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1);
      utf8.append(block, out - block);
      if (stopped && errno != E2BIG) {
        utf8 += *in++;
        --in_left;
      }
    }
    return utf8;
  }

 private:
  iconv_t converter_;
};

}  // namespace

void PrintForTerminal(std::string_view text, TextOrigin origin) {
  // The arguments are in the locale's encoding already.
  if (origin == TextOrigin::gbk && TerminalIsUtf8()) {
    GbkToUtf8 converter;
    if (converter.ok()) {
      const std::string utf8 = converter.Convert(text);
      std::fwrite(utf8.data(), 1, utf8.size(), stdout);
      return;
    }
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}
