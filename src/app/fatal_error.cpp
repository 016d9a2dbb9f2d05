#include "app/fatal_error.h"

#include <windows.h>

#include <atomic>
#include <iterator>
#include <new>

#include "app/end_program.h"
#include "texts/program_texts.h"
#include "window/main_window.h"

namespace {

// The thread that shows the box of the first fatal error; 0 before one.
std::atomic<DWORD> box_thread{0};

// The main window, found among this process's top-level windows by its class: any thread
// may look at any moment without sharing state with the window's thread, and a window
// already destroyed is not found. Null before the window exists and after it is gone.
HWND FindMainWindow() {
  const DWORD process = GetCurrentProcessId();
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, main_window_class, nullptr)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process)
      return window;
  }
  return nullptr;
}

// A second fatal error while the first one's box is up. On the main thread its messages
// must still be served, or the main window would hang under the box; the process ends
// from the box's thread, or here once the main window's destruction ends the loop.
[[noreturn]] void AwaitTheEnd() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0)
    DispatchMessageW(&message);
  EndProgram(-1);
}

// A GBK text as UTF-16 without allocating: the box may be shown for a failed allocation.
struct BoxText {
  explicit BoxText(const char* gbk) {
    if (MultiByteToWideChar(936, 0, gbk, -1, text, std::size(text)) == 0)
      text[0] = L'\0';
  }
  wchar_t text[256];  // more than the longest fatal text
};

}  // namespace

void FatalError(const char* message) {
  // Emptied first: a close of the main window while the box is up must not free either.
  ClearExitCleanup();
  DWORD earlier = 0;
  if (!box_thread.compare_exchange_strong(earlier, GetCurrentThreadId())) {
    // Met again inside its own box's loop: that box can no longer be answered.
    if (earlier == GetCurrentThreadId())
      ExitProcess(static_cast<UINT>(-1));
    AwaitTheEnd();
  }
  // Owned, the box stands over the main window and keeps it from being used meanwhile,
  // whichever thread shows it. Without a window it is modal to this thread's windows.
  const HWND owner = FindMainWindow();
  MessageBoxW(owner, BoxText(message).text, BoxText(texts::fatal_title).text,
              MB_OK | MB_ICONERROR | (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL));
  EndProgram(-1);
}

bool FatalErrorRaised() {
  return box_thread.load() != 0;
}

void InstallOutOfMemoryHandler() {
  std::set_new_handler([] { FatalError(texts::out_of_memory); });
}
