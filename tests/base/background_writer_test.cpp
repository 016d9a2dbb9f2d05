#include "base/background_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <numeric>
#include <thread>
#include <vector>

#include "base/thread_start_hook.h"

namespace {

std::atomic<std::thread::id> hooked_thread;

void RecordHookedThread() {
  hooked_thread.store(std::this_thread::get_id());
}

// The tasks run one after the other in the order handed, all on one thread that ran the
// start hook first, and the end lets those still queued run: the first one holds the
// rest back until the owner is about to end the writer.
TEST(BackgroundWriterTest, RunsTasksInOrderOnOneHookedThreadUpToItsEnd) {
  hooked_thread.store(std::thread::id());
  SetThreadStartHook(RecordHookedThread);
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::promise<void> gate;
  {
    BackgroundWriter writer;
    std::shared_future<void> opened = gate.get_future().share();
    for (int k = 0; k < 50; ++k) {
      writer.Hand([&, k, opened] {
        if (k == 0)
          opened.wait();
        order.push_back(k);
        threads.push_back(std::this_thread::get_id());
        return true;
      });
    }
    gate.set_value();
  }
  SetThreadStartHook(nullptr);
  std::vector<int> expected(50);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
  ASSERT_EQ(threads.size(), 50u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(threads[0], hooked_thread.load());
  EXPECT_EQ(std::count(threads.begin(), threads.end(), threads[0]), 50);
}

// Hand returns while its task still runs (the task waits for the owner, who would never
// come if Hand ran it), and Wait returns only after it.
TEST(BackgroundWriterTest, HandReturnsAtOnceAndWaitWaitsForTheTask) {
  BackgroundWriter writer;
  std::promise<void> gate;
  std::future<void> opened = gate.get_future();
  bool done = false;
  writer.Hand([&] {
    opened.wait();
    done = true;
    return true;
  });
  gate.set_value();
  EXPECT_TRUE(writer.Wait());
  EXPECT_TRUE(done);
}

// The two-buffer hand-over as its users have it: each buffer is filled again only after
// the Wait that followed its last task, and each task reads the buffer it was handed.
TEST(BackgroundWriterTest, TwoBuffersFilledWhileTheOtherIsWritten) {
  BackgroundWriter writer;
  std::vector<int> buffers[2];
  std::vector<int> written;
  std::vector<int> expected;
  for (int k = 0; k < 200; ++k) {
    std::vector<int>& buffer = buffers[k % 2];
    buffer.assign(1000 + k, k);
    expected.insert(expected.end(), buffer.begin(), buffer.end());
    ASSERT_TRUE(writer.Wait());
    writer.Hand([&buffer, &written] {
      written.insert(written.end(), buffer.begin(), buffer.end());
      return true;
    });
  }
  EXPECT_TRUE(writer.Wait());
  EXPECT_EQ(written, expected);
}

// A failed task is reported by Wait, and from it on nothing more is written: neither the
// tasks queued behind it nor those handed later.
TEST(BackgroundWriterTest, AFailedTaskEndsTheWriting) {
  struct Case {
    const char* name;
    std::vector<bool> results;  // of the tasks handed, in order
    int ran;                    // of them
  };
  const Case cases[] = {
      {"nothing handed", {}, 0},
      {"every task succeeds", {true, true, true}, 3},
      {"the first fails", {false, true, true}, 1},
      {"one in the middle fails", {true, false, true}, 2},
      {"the last fails", {true, true, false}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundWriter writer;
    int ran = 0;
    for (const bool result : c.results) {
      writer.Hand([&ran, result] {
        ++ran;
        return result;
      });
    }
    const bool every_one = std::count(c.results.begin(), c.results.end(), false) == 0;
    EXPECT_EQ(writer.Wait(), every_one);
    EXPECT_EQ(ran, c.ran);
    writer.Hand([&ran] {
      ++ran;
      return true;
    });
    EXPECT_EQ(writer.Wait(), every_one);
    EXPECT_EQ(ran, c.ran + (every_one ? 1 : 0));
  }
}

// The owner hears of each task's end while later ones are still to run, failed ones too,
// and a wait for fewer than are left when none is returns at once.
TEST(BackgroundWriterTest, WaitUntilFewerReturnsAsEachTaskEnds) {
  BackgroundWriter writer;
  EXPECT_EQ(writer.WaitUntilFewer(1), 0);
  constexpr int tasks = 4;
  std::promise<void> gates[tasks];
  for (int k = 0; k < tasks; ++k) {
    writer.Hand([opened = gates[k].get_future().share(), k] {
      opened.wait();
      return k != tasks - 1;
    });
  }
  for (int k = 0; k < tasks; ++k) {
    gates[k].set_value();
    EXPECT_EQ(writer.WaitUntilFewer(tasks - k), tasks - k - 1);
  }
  EXPECT_FALSE(writer.Wait());
}

}  // namespace
