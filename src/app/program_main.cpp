#include "app/program_main.h"

#include <windows.h>

#include <string>

#include "app/command_line.h"
#include "app/end_program.h"
#include "app/fatal_error.h"
#include "app/globals.h"
#include "app/ole_session.h"
#include "base/wide_text.h"
#include "cipher/startup_decipher.h"
#include "texts/program_texts.h"
#include "window/file_selection.h"
#include "window/progress_display.h"

std::unique_ptr<MainWindow> main_window;

namespace {

// The folder of the program file, whatever the current directory was at start: it
// becomes the current directory and the folder the first Browse opens in.
void UseProgramDirectory() {
  std::wstring file(32768, L'\0');
  file.resize(GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size())));
  const std::size_t cut = file.rfind(L'\\');
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : file.substr(0, cut);
  program_directory = Utf8FromWide(folder);
  // With the backslash, a program at a drive's root names the root, not the drive's
  // current directory.
  SetCurrentDirectoryW((folder + L"\\").c_str());
}

}  // namespace

int ProgramMain() {
  // 1. Prepare the process. The argument is read before the current directory changes.
  InstallOutOfMemoryHandler();
  const std::string first_argument = FirstArgumentPath();
  StartOle();  // without it there is no drop target, and the rest still works
  UseProgramDirectory();
  SetProgressDisplay(ShowProgressInControl);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!MainWindow::RegisterWindowClass(instance))
    FatalError(texts::window_failed);

  // 2. The globals the window's creation and every job expect in place.
  AllocateGlobals();

  // 3. What the program frees at its end, unless a job still holds it then.
  RegisterExitCleanup(ExitCleanup);

  // 4. The window's creation sequence runs in here.
  main_window = std::make_unique<MainWindow>();
  if (!main_window->Open(instance))
    FatalError(texts::window_failed);
  // As Browse would: the path only, checked by nothing until Process.
  if (!first_argument.empty())
    main_window->SetPathBoxText(first_argument);

  // 5. Until the window's destruction ends the loop; the caller then ends the program.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (main_window->HandleDialogKeys(message))
      continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
