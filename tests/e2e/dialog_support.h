// Driving the open-file dialog that TxtDedup.exe shows for Browse, from the driver's
// process: open it with a posted click, find it by its owner, read its folder, and wait
// until the click's handler is over. Finding controls and pressing buttons is shared
// with the in-process dialog tests.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <string>

#include "driver_support.h"
#include "window/file_dialog_driver.h"

namespace driver {

// The open-file dialog owned by the program's main window, or null when none shows in
// time. The click is posted: its handler returns only once the dialog has closed.
inline HWND OpenBrowseDialog(Program& program) {
  const HWND owner = program.window();
  const DWORD thread = GetWindowThreadProcessId(owner, nullptr);
  program.PostClick(按钮1);
  return WaitForWindow([owner, thread] {
    return FindDialogOfThread(thread, [owner](HWND w) {
      return GetWindow(w, GW_OWNER) == owner && GetDlgItem(w, cmb1) != nullptr;
    });
  });
}

// The folder the dialog shows, in GBK as the driver's literals are. CDM_GETFOLDERPATH
// writes into the dialog's own process, so the buffer is lent there and read back; the
// dialog answers in UTF-16, as it was opened with the wide call.
inline std::string ShownFolder(HWND dialog) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(dialog, &process_id);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ, FALSE, process_id);
  if (process == nullptr)
    return "<no access>";
  std::string folder = "<no answer>";
  void* remote =
      VirtualAllocEx(process, nullptr, MAX_PATH * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE);
  DWORD_PTR length = 0;
  if (remote != nullptr &&
      SendMessageTimeoutA(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(remote),
                          SMTO_ABORTIFHUNG, 10000, &length) &&
      static_cast<LONG_PTR>(length) > 0) {
    wchar_t local[MAX_PATH] = {};
    if (ReadProcessMemory(process, remote, local, sizeof local - sizeof(wchar_t), nullptr))
      folder = driver::CodePageFromWide(936, local);
  }
  if (remote != nullptr)
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return folder;
}

// The path the name field offers. A system may split an initial full path into the
// folder it opens and the bare name; put together, they are the same path.
inline std::string OfferedPath(const Program& program, HWND dialog) {
  const std::string name = program.Text(FileNameField(dialog));
  if (name.empty() || name.find('\\') != std::string::npos)
    return name;
  return ShownFolder(dialog) + "\\" + name;
}

// True once the dialog has closed and the Browse handler has returned.
inline bool WaitUntilBrowseEnds(const Program& program, HWND dialog) {
  return WaitUntilClosed(dialog) && WaitUntil([&] { return IsWindowEnabled(program.window()); }) &&
         program.Sync();
}

}  // namespace driver
