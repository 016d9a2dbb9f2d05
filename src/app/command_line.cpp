#include "app/command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>

namespace {

struct LocalFreeDeleter {
  void operator()(LPWSTR* arguments) const { LocalFree(arguments); }
};

std::wstring FullPath(const wchar_t* path) {
  const DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (size == 0)
    return path;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(path, size, full.data(), nullptr));
  return full;
}

std::string ToAnsi(const std::wstring& wide) {
  if (wide.empty())
    return {};
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string ansi(size, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), size,
                      nullptr, nullptr);
  return ansi;
}

}  // namespace

std::string FirstArgumentPath() {
  int count = 0;
  // The system's own splitting, so quotes and backslashes mean what Explorer meant.
  const std::unique_ptr<LPWSTR, LocalFreeDeleter> arguments(
      CommandLineToArgvW(GetCommandLineW(), &count));
  if (arguments == nullptr || count < 2 || arguments.get()[1][0] == L'\0')
    return {};
  return ToAnsi(FullPath(arguments.get()[1]));
}
