// Choosing the input file: the Browse button's open-file dialog and files dropped on
// the main window. Both only put a path into the path box; neither starts a job, and
// while one runs they only change what the next job reads. Everything here runs on the
// window's thread.
#pragma once

#include <windows.h>

#include <string>

// What choosing a file needs of the main window.
class FileSelectionHost {
 public:
  // A path in UTF-8, as every path inside the program.
  virtual void SetPathBoxText(const std::string& text) = 0;
  virtual void AppendLog(const std::string& message) = 0;

  // The window that owns the open-file dialog and is disabled while it is open; with
  // none the dialog stands alone and the main window stays clickable.
  virtual HWND DialogOwner() { return nullptr; }

 protected:
  ~FileSelectionHost() = default;
};

// The folder that holds the program file in UTF-8, without a trailing backslash; start-up sets
// it before the main window opens, and every Browse opens there.
extern std::string program_directory;

// The click handler of the Browse button: the path box gets the confirmed file's full
// path, whatever its name; cancel and failure change nothing and log nothing.
void OnBrowseClicked(FileSelectionHost& host);

// Creation of the main window: registers it as the drop target (false when already
// registered or refused), then turns on the acceptance of dropped files.
bool RegisterDropTarget(HWND window, FileSelectionHost& host);
void AcceptDroppedFiles();

// Destruction of the main window: revokes a registration that succeeded.
void RevokeDropTarget();

// The file-drop event: a Text whose last four bytes are exactly ".txt" replaces the path
// box's text; any other is refused with one log line. Case matters, and nothing checks
// that the path names a file. Two or more files come as one Text ending in "\r\n", so
// they are always refused.
void OnFileDropped(FileSelectionHost& host, const std::string& text);
