#include "launch/thread_object.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<int> runs{0};
std::atomic<DWORD> received_parameter{0};

DWORD WINAPI CountRun(LPVOID parameter) {
  received_parameter = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(parameter));
  ++runs;
  return 42;
}

DWORD WINAPI ExitThroughObject(LPVOID) {
  ThreadObject().Exit(7);
}

// Set once WaitForever is past its start: a thread terminated during its start can leave
// a lock of the system taken, and then the next thread never starts.
HANDLE waiting = CreateEventA(nullptr, TRUE, FALSE, nullptr);

DWORD WINAPI WaitForever(LPVOID) {
  SetEvent(waiting);
  Sleep(INFINITE);
  return 0;
}

bool Ended(HANDLE thread, DWORD milliseconds = 5000) {
  return WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
}

class ThreadObjectTest : public testing::Test {
 protected:
  void SetUp() override { runs = 0; }
  ThreadObject threads;
};

TEST_F(ThreadObjectTest, RunsAtOnceByDefaultAndPassesTheParameter) {
  DWORD thread_id = 0;
  HANDLE thread = threads.Create(CountRun, 0xFFFFFFF0u, true, &thread_id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread_id, GetThreadId(thread));
  ASSERT_TRUE(Ended(thread));
  EXPECT_EQ(runs, 1);
  // A 32-bit value, not sign-extended on the way.
  EXPECT_EQ(received_parameter, 0xFFFFFFF0u);
  EXPECT_TRUE(threads.Close(thread));

  HANDLE with_defaults = threads.Create(CountRun);
  ASSERT_NE(with_defaults, nullptr);
  ASSERT_TRUE(Ended(with_defaults));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(received_parameter, 0u);
  threads.Close(with_defaults);
}

TEST_F(ThreadObjectTest, CreatedSuspendedRunsOnlyAfterResume) {
  HANDLE thread = threads.Create(CountRun, 0, false);
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(Ended(thread, 100));
  EXPECT_EQ(runs, 0);
  DWORD exit_code = 0;
  ASSERT_TRUE(threads.GetExitCode(thread, &exit_code));
  EXPECT_EQ(exit_code, STILL_ACTIVE);

  // Suspend counts stack: each Resume reports the count before it.
  EXPECT_EQ(threads.Suspend(thread), 1u);
  EXPECT_EQ(threads.Resume(thread), 2u);
  EXPECT_EQ(threads.Resume(thread), 1u);
  ASSERT_TRUE(Ended(thread));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(threads.Resume(thread), 0u);  // an ended thread has nothing to resume
  threads.Close(thread);
}

TEST_F(ThreadObjectTest, ExitCodeIsReadBackForReturnAndExit) {
  HANDLE returned = threads.Create(CountRun);
  HANDLE exited = threads.Create(ExitThroughObject);
  ASSERT_TRUE(Ended(returned));
  ASSERT_TRUE(Ended(exited));
  DWORD exit_code = 0;
  EXPECT_TRUE(threads.GetExitCode(returned, &exit_code));
  EXPECT_EQ(exit_code, 42u);
  EXPECT_TRUE(threads.GetExitCode(exited, &exit_code));
  EXPECT_EQ(exit_code, 7u);
  threads.Close(returned);
  threads.Close(exited);
  EXPECT_FALSE(threads.GetExitCode(nullptr, &exit_code));
}

TEST_F(ThreadObjectTest, SetPriorityDefaultsToHighest) {
  HANDLE thread = threads.Create(CountRun, 0, false);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(threads.GetPriority(thread), THREAD_PRIORITY_NORMAL);
  EXPECT_NE(threads.SetPriority(thread), 0);
  EXPECT_EQ(threads.GetPriority(thread), THREAD_PRIORITY_HIGHEST);
  EXPECT_NE(threads.SetPriority(thread, THREAD_PRIORITY_LOWEST), 0);
  EXPECT_EQ(threads.GetPriority(thread), THREAD_PRIORITY_LOWEST);
  // Ended normally, not terminated: it never ran, and a thread terminated before or
  // during its start can keep the next thread from starting.
  threads.Resume(thread);
  ASSERT_TRUE(Ended(thread));
  threads.Close(thread);
}

TEST_F(ThreadObjectTest, TerminateEndsTheThreadAndClosesItsHandle) {
  ResetEvent(waiting);
  HANDLE thread = threads.Create(WaitForever);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(waiting, 5000), WAIT_OBJECT_0);
  HANDLE watcher = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &watcher, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_TRUE(threads.Terminate(thread, 9));
  ASSERT_TRUE(Ended(watcher));
  DWORD exit_code = 0;
  EXPECT_TRUE(threads.GetExitCode(watcher, &exit_code));
  EXPECT_EQ(exit_code, 9u);
  // The handle Terminate was given is closed already.
  EXPECT_FALSE(threads.Close(thread));
  threads.Close(watcher);
}

TEST_F(ThreadObjectTest, CopyWorksLikeTheOriginalAndDestroyLeavesThreadsAlone) {
  HANDLE thread = threads.Create(CountRun, 0, false);
  ASSERT_NE(thread, nullptr);
  std::unique_ptr<ThreadObject> copy = threads.Copy();
  ASSERT_NE(copy, nullptr);
  copy->Destroy();
  copy.reset();
  EXPECT_EQ(threads.Resume(thread), 1u);
  ASSERT_TRUE(Ended(thread));
  EXPECT_EQ(runs, 1);
  threads.Close(thread);
}

}  // namespace
