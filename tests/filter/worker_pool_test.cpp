#include "filter/worker_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

// Every task reaches every worker exactly once, sees what the caller wrote before it, and
// the caller sees what every worker wrote, whether the threads caught each task while
// watching for it (a long spin) or were woken from sleep (none), and when the caller
// finishes its own part first and must wait for the others.
TEST(WorkerPoolTest, EveryWorkerRunsEveryTaskOnceAndResultsAreSeen) {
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
