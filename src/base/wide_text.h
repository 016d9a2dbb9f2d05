// Texts and paths at the edge of the Windows calls, which take UTF-16: paths are UTF-8
// inside the program, its own texts GBK (code page 936). Windows only; any thread.
#pragma once

#include <string>
#include <string_view>

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

// The program's own texts: GBK bytes to UTF-16 through code page 936's table, which every
// Windows has, so they show the same whatever the system's code page.
std::wstring WideFromGbk(std::string_view gbk);

// `path` made full against the current folder, as the system resolves it; as given when
// the system cannot.
std::wstring FullPath(const std::wstring& path);
