/*
 * One iconv call converts the whole text into a byte buffer, whose byte pairs are then joined into
 * code units; the converter is opened on the first call and kept for later ones.
 */
#include "gbk_to_utf16.h"

#include <iconv.h>

#include <cstdio>
#include <cstdlib>

std::u16string GbkToUtf16(std::string_view gbk) {
  static const iconv_t converter = iconv_open("UTF-16LE", "GB18030");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "txtdedup-corpus: iconv cannot convert from GB18030\n");
    std::exit(1);
  }
  std::string units(gbk.size() * 2, '\0');  // at most one unit a byte
  char* in = const_cast<char*>(gbk.data());
  std::size_t in_left = gbk.size();
  char* out = units.data();
  std::size_t out_left = units.size();
  if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
    std::fprintf(stderr, "txtdedup-corpus: not GBK at byte %zu\n", gbk.size() - in_left);
    std::exit(1);
  }
  std::u16string text((units.size() - out_left) / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Low byte first, as UTF-16LE stores it whatever the host's byte order: the bytes 2D 4E give
    // 0x4E2D.
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(units[2 * i]) |
                                    static_cast<unsigned char>(units[2 * i + 1]) << 8);
  }
  return text;
}
