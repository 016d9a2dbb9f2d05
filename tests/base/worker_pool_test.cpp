#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/thread_start_hook.h"

namespace {

std::mutex hooked_mutex;
std::set<std::thread::id> hooked_threads;

void RecordHookedThread() {
  std::lock_guard<std::mutex> lock(hooked_mutex);
  hooked_threads.insert(std::this_thread::get_id());
}

// Sets the start hook for one test and takes it away again.
class WorkerPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hooked_threads.clear();
    SetThreadStartHook(RecordHookedThread);
  }
  void TearDown() override { SetThreadStartHook(nullptr); }
};

// Each Run calls every worker number once, worker 0 on the caller's thread, the others on
// threads of their own that ran the hook first; a pool of one starts no thread at all.
TEST_F(WorkerPoolTest, EveryWorkerRunsOncePerTask) {
  for (const std::int32_t size : {1, 2, 7}) {
    SCOPED_TRACE(size);
    hooked_threads.clear();
    WorkerPool pool(size);
    ASSERT_EQ(pool.size(), size);
    std::set<std::thread::id> helpers;
    for (int task = 0; task < 50; ++task) {
      std::vector<std::atomic<int>> runs(size);
      std::vector<std::thread::id> threads(size);
      pool.Run([&](std::int32_t worker) {
        runs[worker].fetch_add(1);
        threads[worker] = std::this_thread::get_id();
      });
      for (std::int32_t worker = 0; worker < size; ++worker)
        EXPECT_EQ(runs[worker].load(), 1) << "worker " << worker << ", task " << task;
      EXPECT_EQ(threads[0], std::this_thread::get_id());
      helpers.insert(threads.begin() + 1, threads.end());
    }
    EXPECT_EQ(helpers.size(), static_cast<std::size_t>(size - 1));
    std::lock_guard<std::mutex> lock(hooked_mutex);
    EXPECT_EQ(hooked_threads, helpers);
  }
}

// What a task writes is there when Run returns, without the task synchronising itself.
TEST_F(WorkerPoolTest, RunHandsTheTasksWritesBack) {
  WorkerPool pool(7);
  std::vector<std::int64_t> sums(pool.size());
  for (std::int64_t round = 1; round <= 20; ++round) {
    pool.Run([&](std::int32_t worker) { sums[worker] += round * (worker + 1); });
  }
  for (std::int32_t worker = 0; worker < pool.size(); ++worker)
    EXPECT_EQ(sums[worker], 210 * (worker + 1));
}

// The pieces of [0, count) cover it once, in order, and differ by at most one.
TEST(PieceBeginTest, PiecesCoverTheRangeOnce) {
  for (const std::int64_t count : {0, 1, 6, 7, 64, 1000003}) {
    for (const std::int32_t parts : {1, 2, 7}) {
      SCOPED_TRACE(testing::Message() << count << " in " << parts);
      EXPECT_EQ(PieceBegin(count, parts, 0), 0);
      EXPECT_EQ(PieceBegin(count, parts, parts), count);
      for (std::int32_t part = 0; part < parts; ++part) {
        const std::int64_t size =
            PieceBegin(count, parts, part + 1) - PieceBegin(count, parts, part);
        EXPECT_GE(size, count / parts);
        EXPECT_LE(size, count / parts + 1);
      }
    }
  }
}

// Every task reaches every worker exactly once, sees what the caller wrote before it, and
// the caller sees what every worker wrote, whether the threads caught each task while
// watching for it (a long spin) or were woken from sleep (none), and when the caller
// finishes its own part first and must wait for the others.
TEST(WorkerPoolSpinTest, EveryWorkerRunsEveryTaskOnceAndResultsAreSeen) {
  using std::chrono::microseconds;
  for (const std::int32_t workers : {1, 2, 7}) {
    for (const microseconds spin :
         {microseconds(0), WorkerPool::default_spin, microseconds(50000)}) {
      SCOPED_TRACE(testing::Message() << workers << " workers, spin " << spin.count() << " us");
      WorkerPool pool(workers, spin);
      ASSERT_EQ(pool.size(), workers);
      std::vector<std::int64_t> runs(workers), sums(workers);
      std::int64_t handed = 0;
      for (std::int64_t round = 1; round <= 3000; ++round) {
        handed = round;
        pool.Run([&](std::int32_t w) {
          ++runs[w];
          // Worker 0 returns at once; the others take a little while.
          for (std::int64_t k = 0; k < (w == 0 ? 0 : round % 7 * 200); ++k)
            sums[w] += handed + k % 3;
        });
        for (std::int32_t w = 0; w < workers; ++w)
          ASSERT_EQ(runs[w], round) << "worker " << w;
      }
      for (std::int32_t w = 1; w < workers; ++w)
        EXPECT_EQ(sums[w], sums[1]);
    }
  }
}

}  // namespace
