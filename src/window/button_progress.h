// A job's progress on the main window's taskbar button, from the first read to the end.
//
// The job's thread never waits for the window here: it stores the latest figure in an
// atomic and posts at most one message until the window's thread has taken it up. The
// window's thread shows the latest figure at most ten times a second (a timer holds back
// one that comes sooner), clears the bar when the job has ended, or turns it red for a
// failed write and leaves it so until the next job shows progress. A job that shows
// none (a refusal) makes no call at all, and without a taskbar button nothing happens.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "window/taskbar_progress.h"

class ButtonProgress {
 public:
  using Opener = std::function<std::unique_ptr<TaskbarProgress>(HWND)>;

  explicit ButtonProgress(Opener open) : open_(std::move(open)) {}
  ButtonProgress(const ButtonProgress&) = delete;
  ButtonProgress& operator=(const ButtonProgress&) = delete;

  // Window's thread, before any job: the window, the private message it hands to
  // OnPosted and the id of the timer it hands to OnTimer.
  void Attach(HWND window, UINT message, UINT_PTR timer);

  // Job's thread.
  void Post(std::int32_t done);
  void PostWriteFailed();

  // Window's thread.
  void OnTaskbarButtonCreated();
  void OnPosted();
  void OnTimer();
  void OnJobEnded();  // after the job's last figure and log line

 private:
  void ShowLatest();

  Opener open_;
  HWND window_ = nullptr;
  UINT message_ = 0;
  UINT_PTR timer_ = 0;

  // Shared with the job's thread.
  std::atomic<std::int32_t> latest_{-1};  // -1: no figure since the last job ended
  std::atomic<bool> posted_{false};       // a message or the timer will show the latest
  std::atomic<bool> write_failed_{false};

  // Window's thread only.
  std::unique_ptr<TaskbarProgress> taskbar_;
  bool showing_ = false;  // the bar is in the normal state for this job
  DWORD shown_at_ = 0;    // GetTickCount of the last figure shown
};
