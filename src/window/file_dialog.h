// The open-file dialog component behind the Browse button: the settings it keeps between
// uses, and one showing of the system's dialog (GetOpenFileNameW). Runs on the window's
// thread; while the dialog is open its own loop serves that thread's messages, so log
// lines sent by a running job still appear.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <cstddef>
#include <string>

// Settings kept between uses, in UTF-8; an empty Text leaves its part of the request out.
struct OpenFileDialog {
  std::string filter = "*.txt|*.*";  // "shown|pattern" pairs joined by '|'
  std::string default_extension = "txt";
  std::string initial_directory;
  std::string file_name;  // the last confirmed choice, offered as the next initial name
  std::string title;      // empty: the system's own title
};

// Only an existing file in an existing folder can be confirmed; no read-only check box.
inline constexpr DWORD open_dialog_options =
    OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

// The buffer that carries the initial name in and the chosen path out, in UTF-16 units:
// room for the longest path Windows has.
inline constexpr std::size_t dialog_path_size = 32768;

// The filter as the system's list of NUL-separated pairs ended by an empty pair: blanks
// at the end removed, "||" appended unless already there, every '|' made a NUL. Empty
// when nothing but blanks is left.
//   "*.txt|*.*"    -> "*.txt\0*.*\0\0" (one entry shown as "*.txt" that lists every file)
//   "*.txt|*.*||"  -> "*.txt\0*.*\0\0"
//   "   "          -> ""
std::string PrepareDialogFilter(const std::string& filter);

// The GetOpenFileNameW request built from the settings. It holds its own copies of the
// texts and points into them, so it can be neither copied nor moved.
class OpenFileRequest {
 public:
  OpenFileRequest(const OpenFileDialog& dialog, HWND owner);
  OpenFileRequest(const OpenFileRequest&) = delete;
  OpenFileRequest& operator=(const OpenFileRequest&) = delete;

  OPENFILENAMEW& Request() { return request_; }

  // What the path buffer holds, in UTF-8: the initial name before the dialog, the choice
  // after it.
  std::string Path() const;

 private:
  std::wstring filter_list_;
  std::wstring default_extension_;
  std::wstring initial_directory_;
  std::wstring title_;
  std::wstring path_;  // dialog_path_size units, NUL-ended
  OPENFILENAMEW request_ = {};
};

// Shows the dialog, owned by `owner` (which it disables meanwhile) when that is given.
// True when the user confirmed a file, whose full path is then in dialog.file_name;
// false on cancel or failure, with the settings unchanged.
bool ShowOpenDialog(OpenFileDialog& dialog, HWND owner = nullptr);
