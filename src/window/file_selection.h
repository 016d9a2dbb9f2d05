// Choosing the input file: the Browse button's open-file dialog and files dropped on
// the main window. Both only put a path into the path box; neither starts a job.
// Everything here runs on the window's thread.
#pragma once

#include <windows.h>

#include <string>

// What choosing a file needs of the main window.
class FileSelectionHost {
 public:
  virtual void SetPathBoxText(const std::string& text) = 0;
  virtual void AppendLog(const std::string& message) = 0;

 protected:
  ~FileSelectionHost() = default;
};

// The folder that holds the program file, without a trailing backslash; start-up sets
// it before the main window opens, and the first Browse opens there.
extern std::string program_directory;

// The click handler of the Browse button.
void OnBrowseClicked(FileSelectionHost& host);

// Creation of the main window: registers it as the drop target (false when already
// registered or refused), then turns on the acceptance of dropped files.
bool RegisterDropTarget(HWND window, FileSelectionHost& host);
void AcceptDroppedFiles();

// Destruction of the main window: revokes a registration that succeeded.
void RevokeDropTarget();
