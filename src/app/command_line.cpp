#include "app/command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>

#include "base/wide_text.h"

namespace {

struct LocalFreeDeleter {
  void operator()(LPWSTR* arguments) const { LocalFree(arguments); }
};

}  // namespace

std::string FirstArgumentPath() {
  int count = 0;
  // The system's own splitting, so quotes and backslashes mean what Explorer meant.
  const std::unique_ptr<LPWSTR, LocalFreeDeleter> arguments(
      CommandLineToArgvW(GetCommandLineW(), &count));
  if (arguments == nullptr || count < 2 || arguments.get()[1][0] == L'\0')
    return {};
  return Utf8FromWide(FullPath(arguments.get()[1]));
}
