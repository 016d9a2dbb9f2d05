/*
 * One system call converts the whole text into a buffer of the largest possible length, which is
 * then cut to the count returned.
 */
#include "gbk_to_utf16.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

std::u16string GbkToUtf16(std::string_view gbk) {
  // MultiByteToWideChar fails on a length of zero, which would end the program below.
  if (gbk.empty())
    return {};
  const int size = static_cast<int>(gbk.size());
  std::u16string text(gbk.size(), u'\0');  // at most one unit a byte
  const int units = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, gbk.data(), size,
                                        reinterpret_cast<wchar_t*>(text.data()), size);
  if (units == 0) {
    std::fprintf(stderr, "txtdedup-corpus: not GBK\n");
    std::exit(1);
  }
  text.resize(units);
  return text;
}
