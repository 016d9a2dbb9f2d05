// Drives the system's open-file dialog from a second thread while the test's thread sits
// inside GetOpenFileNameA: finds the dialog, reads and sets its controls, presses its
// buttons. The script records what it sees; the test checks it after the dialog closed.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <functional>
#include <string>
#include <thread>

#include "support/temp_folder.h"

// Polls `done` for up to about ten seconds.
template <class Condition>
bool WaitUntil(Condition done) {
  for (int round = 0; round < 500; ++round) {
    if (done())
      return true;
    Sleep(20);
  }
  return false;
}

template <class Find>
HWND WaitForWindow(Find find) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = find()) != nullptr; });
  return found;
}

// A visible dialog-class window of `thread` for which `wanted` holds.
inline HWND FindDialogOfThread(DWORD thread, const std::function<bool(HWND)>& wanted) {
  struct Search {
    const std::function<bool(HWND)>* wanted;
    HWND found;
  } search = {&wanted, nullptr};
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM context) -> BOOL {
        auto* search = reinterpret_cast<Search*>(context);
        char class_name[16] = {};
        GetClassNameA(window, class_name, sizeof class_name);
        if (std::string(class_name) != "#32770" || !IsWindowVisible(window))
          return TRUE;
        if (!(*search->wanted)(window))
          return TRUE;
        search->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The controls of the explorer-style dialog. Wine's template has the file name as the
// combo box cmb13; older ones have the edit box edt1.
inline HWND FileNameField(HWND dialog) {
  HWND field = GetDlgItem(dialog, cmb13);
  return field != nullptr ? field : GetDlgItem(dialog, edt1);
}

inline std::string WindowText(HWND window) {
  char text[1024] = {};
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

// In UTF-8. The dialog answers in its own character set, UTF-16 for GetOpenFileNameW: the
// system does not convert this message.
inline std::string DialogFolder(HWND dialog) {
  wchar_t folder[MAX_PATH] = {};
  SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
  char utf8[4 * MAX_PATH] = {};
  WideCharToMultiByte(CP_UTF8, 0, folder, -1, utf8, sizeof utf8, nullptr, nullptr);
  return utf8;
}

// The number of entries in the dialog's list of files.
inline int ListedFiles(HWND dialog) {
  HWND view = FindWindowExA(GetDlgItem(dialog, lst2), nullptr, WC_LISTVIEWA, nullptr);
  return static_cast<int>(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
}

// Posted, not sent: a button that opens a message box would otherwise keep the driver
// waiting until someone closes the box.
inline void PressButton(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The ways a user gives up on the open-file dialog.
struct DialogClosing {
  const char* name;
  void (*close)(HWND dialog);
};
inline const DialogClosing dialog_closings[] = {
    {"Cancel", [](HWND d) { PressButton(d, IDCANCEL); }},
    {"Esc", [](HWND d) { PostMessageA(FileNameField(d), WM_KEYDOWN, VK_ESCAPE, 0); }},
    {"close box", [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }},
};

inline bool WaitUntilClosed(HWND window) {
  return WaitUntil([window] { return !IsWindow(window); });
}

class FileDialogDriver {
 public:
  using Script = std::function<void(HWND dialog)>;

  // Starts watching the calling thread for an open-file dialog, and runs `script` on
  // the dialog once it shows.
  explicit FileDialogDriver(Script script)
      : thread_([this, script = std::move(script), owner = GetCurrentThreadId()] {
          HWND dialog = WaitForWindow([owner] {
            return FindDialogOfThread(owner, [](HWND w) { return GetDlgItem(w, cmb1) != nullptr; });
          });
          if (dialog == nullptr)
            return;
          dialog_seen_ = true;
          script(dialog);
          // Whatever the script did, the test's thread must get out of the dialog.
          if (!WaitUntilClosed(dialog))
            PressButton(dialog, IDCANCEL);
        }) {}

  // Waits for the script, once the dialog has returned; true when a dialog showed.
  bool Finish() {
    if (thread_.joinable())
      thread_.join();
    return dialog_seen_;
  }

  ~FileDialogDriver() { Finish(); }
  FileDialogDriver(const FileDialogDriver&) = delete;
  FileDialogDriver& operator=(const FileDialogDriver&) = delete;

 private:
  bool dialog_seen_ = false;
  std::thread thread_;
};

// A message box that `dialog` opened, or null when none appears.
inline HWND WaitForMessageBoxOf(HWND dialog) {
  const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
  return WaitForWindow([dialog, thread] {
    return FindDialogOfThread(thread,
                              [dialog](HWND w) { return GetWindow(w, GW_OWNER) == dialog; });
  });
}

// A fresh folder under the temporary folder, holding "pick.txt" and "other.dat"; its
// name is in Chinese, so paths pass through the dialog as double-byte ANSI text.
class ChoiceFolder {
 public:
  // An ASCII name: the same bytes in UTF-8, as the dialog's settings take it, and in the
  // ANSI code page, as the test's own file calls take it.
  explicit ChoiceFolder(const std::string& name) : folder_("choice_" + name) {
    for (const char* file : {"pick.txt", "other.dat"}) {
      CloseHandle(CreateFileA(folder_.File(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    }
  }

  const std::string& path() const { return folder_.path(); }
  std::string File(const std::string& name) const { return path() + "\\" + name; }

 private:
  TempFolder folder_;
};
