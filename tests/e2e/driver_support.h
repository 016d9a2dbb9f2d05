// Driving TxtDedup.exe from another process as a user would: start it, find its window
// and controls, put a path into the path box, click, read the log, wait for a line,
// close it. Window messages cross the process boundary; the program cannot tell them
// from a user's.
#pragma once

#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/log_lines.h"
#include "support/process_threads.h"
#include "support/process_windows.h"
#include "window/main_window.h"
#include "window/main_window_layout.h"

namespace driver {

// The program's log lines that the driver looks for, written out here rather than taken
// from the program's texts, so that a changed text shows.
inline const std::string busy_line = " -错误-正在处理上一个文件,请稍候...";
inline const std::string done_prefix = " -文件写出完成 - ";

// The last line a job logs, whichever way it ends.
inline bool IsClosingLine(const std::string& line) {
  return line.compare(0, done_prefix.size(), done_prefix) == 0 ||
         line == " -错误-文件路径不能为空" || line == " -这系个空文件" ||
         line == " -文件写出失败,请确定有磁盘权限,或请重试...";
}

inline bool UnderWine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// Under Wine on a display without a window manager, destroying a managed window waits
// two seconds for a manager that never answers, and nothing draws the frame. While this
// lives, Wine itself manages and draws TxtDedup.exe's window, as Windows would.
class UnmanagedWindowUnderWine {
 public:
  UnmanagedWindowUnderWine() {
    if (!UnderWine())
      return;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key_name, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    RegSetValueExA(key_, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  }
  ~UnmanagedWindowUnderWine() {
    if (key_ == nullptr)
      return;
    RegDeleteValueA(key_, "Managed");
    RegCloseKey(key_);
  }
  UnmanagedWindowUnderWine(const UnmanagedWindowUnderWine&) = delete;
  UnmanagedWindowUnderWine& operator=(const UnmanagedWindowUnderWine&) = delete;

 private:
  static constexpr char key_name[] = "Software\\Wine\\AppDefaults\\TxtDedup.exe\\X11 Driver";
  HKEY key_ = nullptr;
};

inline std::string CodePageFromWide(UINT code_page, const std::wstring& wide) {
  if (wide.empty())
    return {};
  const int size = WideCharToMultiByte(code_page, 0, wide.data(), int(wide.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), int(wide.size()), bytes.data(), size, nullptr,
                      nullptr);
  return bytes;
}

inline std::wstring WideFromGbk(const std::string& gbk) {
  if (gbk.empty())
    return {};
  const int size = MultiByteToWideChar(936, 0, gbk.data(), int(gbk.size()), nullptr, 0);
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(936, 0, gbk.data(), int(gbk.size()), wide.data(), size);
  return wide;
}

// GBK to UTF-8, for a terminal.
inline std::string GbkToUtf8(const std::string& gbk) {
  return CodePageFromWide(CP_UTF8, WideFromGbk(gbk));
}

// One run of the program. Ends it, if it is still running, when destroyed.
class Program {
 public:
  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (process_.hProcess != nullptr) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 1);
        // Gone before the caller removes the files it had open.
        WaitForSingleObject(process_.hProcess, 5000);
      }
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
  }

  // Starts the program, in `current_directory` when one is given (else in the driver's),
  // with `arguments` after the program's name on its command line, and waits until its main window
  // shows; false when it ends first. No time limit: on a loaded machine a start may take long, and
  // a program that hangs is the test's own timeout to catch.
  bool Start(const std::string& exe, const std::string& current_directory = {},
             const std::string& arguments = {}) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string command_line = "\"" + exe + "\"";
    if (!arguments.empty())
      command_line += " " + arguments;
    if (!CreateProcessA(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        current_directory.empty() ? nullptr : current_directory.c_str(), &startup,
                        &process_)) {
      process_ = {};
      return false;
    }
    while ((window_ = FindMainWindow()) == nullptr) {
      if (WaitForSingleObject(process_.hProcess, 20) == WAIT_OBJECT_0) {
        DWORD exit_code = 0;
        GetExitCodeProcess(process_.hProcess, &exit_code);
        std::fprintf(stderr, "%s ended with exit code %lu before its window showed\n", exe.c_str(),
                     static_cast<unsigned long>(exit_code));
        return false;
      }
    }
    return true;
  }

  HWND window() const { return window_; }
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  DWORD process_id() const { return process_.dwProcessId; }

  // Read as UTF-16, whatever the system's code page.
  std::wstring WideText(HWND control) const {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &length)) {
      return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 10000, &copied);
    text.resize(copied);
    return text;
  }
  // In GBK, as the driver's own literals are: the same in every locale.
  std::string Text(HWND control) const { return CodePageFromWide(936, WideText(control)); }
  std::string Log() const { return Text(Control(编辑框2)); }
  std::vector<std::string> LogLines() const { return SplitLines(Log()); }

  // Any window of the program, a control of one of its dialogs included.
  void SetWideText(HWND window, const std::wstring& text) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 10000, &result);
  }
  void SetText(HWND window, const std::string& gbk) { SetWideText(window, WideFromGbk(gbk)); }
  void SetPath(const std::string& path) { SetText(Control(编辑框1), path); }

  // Returns once the click's handler has returned.
  void Click(int button) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(Control(button), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 10000, &result);
  }
  // Returns at once: for a button whose handler stays in a modal dialog.
  void PostClick(int button) { PostMessageA(Control(button), BM_CLICK, 0, 0); }

  // True once the window's thread has served a message sent now: whatever it was doing
  // before it next waited for messages is done.
  bool Sync() const {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &result) != 0;
  }

  // Waits until some log line at index `from` or later satisfies `accept`; returns its
  // index, or -1 when none came in time.
  template <typename Accept>
  int WaitForLineWhere(Accept accept, std::size_t from = 0, DWORD timeout_ms = 60000) const {
    const DWORD start = GetTickCount();
    do {
      const std::vector<std::string> lines = LogLines();
      for (std::size_t i = from; i < lines.size(); ++i) {
        if (accept(lines[i]))
          return static_cast<int>(i);
      }
      if (Exited())
        return -1;
      Sleep(10);
    } while (GetTickCount() - start < timeout_ms);
    return -1;
  }
  int WaitForLine(const std::string& line, std::size_t from = 0, DWORD timeout_ms = 60000) const {
    return WaitForLineWhere([&](const std::string& candidate) { return candidate == line; }, from,
                            timeout_ms);
  }

  void Post(UINT message, WPARAM wparam = 0, LPARAM lparam = 0, HWND target = nullptr) {
    PostMessageA(target != nullptr ? target : window_, message, wparam, lparam);
  }

  bool Exited() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }

  // The program's threads now; taken before a click, it tells the job's thread apart.
  std::set<DWORD> Threads() const { return ThreadsOf(process_.dwProcessId); }

  // Waits until every thread started since `earlier` was taken has ended. A job's
  // thread ends only once the window has heard of the job's end, so a click after this
  // starts the next job, and the finished job logs nothing more.
  bool WaitForThreadsSince(const std::set<DWORD>& earlier, DWORD timeout_ms = 60000) const {
    const DWORD start = GetTickCount();
    while (!NoThreadSince(process_.dwProcessId, earlier)) {
      if (GetTickCount() - start > timeout_ms || Exited())
        return false;
      Sleep(10);
    }
    return true;
  }

  // Has the window and its controls painted what they show now: the painting is done
  // by the window's thread before this returns.
  void Repaint() const {
    RedrawWindow(window_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sync();
  }

  // The exit code, or STILL_ACTIVE when the program has not ended in time (generous:
  // the machine may be loaded).
  DWORD WaitForExit(DWORD timeout_ms = 60000) const {
    WaitForSingleObject(process_.hProcess, timeout_ms);
    DWORD exit_code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &exit_code);
    return exit_code;
  }

  // Saves what the screen shows of the window as a 24-bit BMP file.
  bool SaveScreenshot(const std::string& path) const {
    RECT rect;
    if (!GetWindowRect(window_, &rect))
      return false;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    const DWORD row_size = (width * 3 + 3) & ~3u;
    const DWORD image_size = row_size * height;
    BITMAPFILEHEADER file_header = {};
    file_header.bfType = 0x4D42;  // "BM"
    file_header.bfOffBits = sizeof file_header + sizeof info.bmiHeader;
    file_header.bfSize = file_header.bfOffBits + image_size;
    bool written = false;
    if (copied) {
      if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        written = std::fwrite(&file_header, sizeof file_header, 1, file) == 1 &&
                  std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file) == 1 &&
                  std::fwrite(bits, 1, image_size, file) == image_size;
        written = std::fclose(file) == 0 && written;
      }
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return written;
  }

 private:
  HWND FindMainWindow() const { return FindProcessWindow(process_.dwProcessId, main_window_class); }

  PROCESS_INFORMATION process_ = {};
  HWND window_ = nullptr;
};

}  // namespace driver
