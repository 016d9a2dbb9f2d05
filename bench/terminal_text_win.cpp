/*
 * Text goes to a console as UTF-16, to redirected output as UTF-8 when the console's output code
 * page is UTF-8, and otherwise unchanged. Both conversions start by widening the text from the
 * code page that its origin selects.
 */
#include "terminal_text.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Widen(std::string_view text, UINT code_page) {
  if (text.empty())
    return {};
  const int size = static_cast<int>(text.size());
  // The call without a buffer only returns the length needed, and the second one fills it. Since
  // the input's length is given, no terminator is counted or written.
  std::wstring wide(MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string Narrow(const std::wstring& wide, UINT code_page) {
  if (wide.empty())
    return {};
  const int size = static_cast<int>(wide.size());
  std::string text(
      WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), size, text.data(), static_cast<int>(text.size()),
                      nullptr, nullptr);
  return text;
}

}  // namespace

void PrintForTerminal(std::string_view text, TextOrigin origin) {
  const UINT code_page = origin == TextOrigin::gbk ? 936 : CP_ACP;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // Succeeds only on a console handle, so output to a file or pipe goes on to the byte writes
  // below.
  if (GetConsoleMode(out, &mode)) {
    // A console takes UTF-16 whatever its code page; the C runtime's buffer goes first.
    // (Wine's console in a terminal turns it into the terminal's UTF-8.)
    const std::wstring wide = Widen(text, code_page);
    std::fflush(stdout);
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  if (GetConsoleOutputCP() == CP_UTF8) {  // redirected, from a UTF-8 console
    const std::string utf8 = Narrow(Widen(text, code_page), CP_UTF8);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}
