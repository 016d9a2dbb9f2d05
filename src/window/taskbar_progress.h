// The progress bar on a window's taskbar button (Windows 7 and later): the two calls of
// the shell's ITaskbarList3 that the program uses, behind an interface of its own so
// that tests can stand in for the shell. Window's thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

class TaskbarProgress {
 public:
  // TBPF_NOPROGRESS, TBPF_NORMAL, TBPF_ERROR.
  enum class State { none, normal, error };

  virtual ~TaskbarProgress() = default;

  virtual void SetState(State state) = 0;
  virtual void SetValue(std::uint64_t done, std::uint64_t total) = 0;
};

// The shell's progress bar for `window`'s button, or null where the system has none
// (before Windows 7, COM not initialised, no taskbar). Asked for each time the shell
// announces the button with the "TaskbarButtonCreated" message. What the calls return
// is not looked at: a bar that cannot be shown changes nothing else.
std::unique_ptr<TaskbarProgress> OpenTaskbarProgress(HWND window);
