// The main window: the path box, Browse, Process and the log box. It serves as the job's
// host and the file selection's host, and its destruction ends the message loop, after
// which the program ends.
//
// The window and its controls belong to the window's thread. AppendLog and ReadPathBox
// may be called from any thread: they are carried out on the window's thread while the
// caller waits.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "launch/job_launch.h"
#include "window/button_progress.h"
#include "window/file_selection.h"

// The window class, by which other programs find the window.
inline constexpr wchar_t main_window_class[] = L"TxtDedupMainWindow";

class MainWindow final : public JobLaunchHost, public FileSelectionHost {
 public:
  // `open_taskbar` gives the taskbar button's progress bar once the shell announces the
  // button; tests stand in for the shell with it.
  explicit MainWindow(ButtonProgress::Opener open_taskbar = OpenTaskbarProgress)
      : progress_(std::move(open_taskbar)) {}
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Registers the window class once per process; false when that fails.
  static bool RegisterWindowClass(HINSTANCE instance);

  // Creates the window centred on the screen, runs its creation sequence and shows it;
  // false when it could not be created.
  bool Open(HINSTANCE instance);

  // The message loop's keyboard step for a message just taken from the queue: Tab and
  // Shift+Tab move the focus, Esc closes. True when the message has been dealt with and
  // must not be dispatched again.
  bool HandleDialogKeys(MSG& message);

  HWND hwnd() const { return hwnd_; }

  // JobLaunchHost and FileSelectionHost.
  std::string ReadPathBox() override;
  void AppendLog(const std::string& message) override;
  void AppendPathLog(const std::string& text, const std::string& path,
                     const std::string& text_end) override;
  void Progress(std::int32_t done) override;
  void WriteFailed() override;
  void JobEnded() override;
  void SetPathBoxText(const std::string& text) override;
  // The open-file dialog is modal to the window, so Browse cannot open a second one.
  HWND DialogOwner() override { return hwnd_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  bool OnCreate();
  void OnWindowCreated();
  void OnSetFont(HFONT font);
  void OnCommand(int id, int notification);
  void OnCancelKey();
  LRESULT OnControlColour(HDC dc, HWND control);
  void OnWindowDestroying();
  void OnAppendLogLine(const wchar_t* line);
  void OnReadPathBox(std::string* text);
  void SendLogLine(const std::wstring& message);

  // Atomic: the job's thread reads it for every log line while the window's thread clears
  // it at WM_NCDESTROY. A job that finds it null sends nothing; the program is ending.
  std::atomic<HWND> hwnd_{nullptr};
  HWND path_box_ = nullptr;
  HWND log_box_ = nullptr;
  HFONT font_ = nullptr;
  bool created_ = false;  // the creation sequence has run
  ButtonProgress progress_;
};
