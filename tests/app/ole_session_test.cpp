#include "app/ole_session.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

namespace {

// Whether COM is still initialised on this thread: a further initialisation then only
// reports S_FALSE (and is undone at once).
bool ComStillInitialised(DWORD mode) {
  const HRESULT again = CoInitializeEx(nullptr, mode);
  if (SUCCEEDED(again))
    CoUninitialize();
  return again == S_FALSE;
}

// A thread in the multithreaded apartment cannot have OLE: the end must then leave the
// apartment's own initialisation alone.
TEST(OleSessionTest, AFailedStartIsNotUndone) {
  std::thread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_FALSE(StartOle());
    EndOle();
    EXPECT_TRUE(ComStillInitialised(COINIT_MULTITHREADED));
    CoUninitialize();
  }).join();
}

// The end sequence may run on another thread after a fatal error; only the starting
// thread may undo OLE, and only once.
TEST(OleSessionTest, OnlyTheStartingThreadEndsItOnce) {
  std::thread([] {
    ASSERT_TRUE(StartOle());
    std::thread(EndOle).join();
    EXPECT_TRUE(ComStillInitialised(COINIT_APARTMENTTHREADED));
    EndOle();
    EXPECT_FALSE(ComStillInitialised(COINIT_APARTMENTTHREADED));
    EndOle();  // nothing left to undo
  }).join();
}

}  // namespace
