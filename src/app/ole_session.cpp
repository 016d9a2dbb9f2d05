#include "app/ole_session.h"

#include <windows.h>

#include <ole2.h>

#include <atomic>

namespace {

// The thread whose OleInitialize succeeded and still needs undoing; 0 for none.
std::atomic<DWORD> ole_thread{0};

}  // namespace

bool StartOle() {
  if (FAILED(OleInitialize(nullptr)))
    return false;
  ole_thread.store(GetCurrentThreadId());
  return true;
}

void EndOle() {
  DWORD thread = GetCurrentThreadId();
  if (ole_thread.compare_exchange_strong(thread, 0))
    OleUninitialize();
}
