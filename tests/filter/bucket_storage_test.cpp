#include "filter/bucket_storage.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Arrays handed out at once never overlap, every new one is zeroed, and releasing in
// any order (which frees whole slabs) leaves the others intact.
TEST(BucketStorageTest, ArraysStayApartThroughRandomGrowthAndRelease) {
  std::mt19937 random(3);
  struct Held {
    std::uint32_t* array;
    std::int32_t capacity;
    std::uint32_t mark;
  };
  std::vector<Held> held;
  BucketArena arena;
  const std::int32_t capacities[] = {20, 70, 120, 170, 5020, 20020};
  for (std::uint32_t round = 1; round <= 20000; ++round) {
    if (!held.empty() && random() % 3 == 0) {
      std::swap(held[random() % held.size()], held.back());
      const Held& last = held.back();
      for (std::int32_t k = 0; k < last.capacity; ++k)
        ASSERT_EQ(last.array[k], last.mark + k);
      ReleaseBucketArray(last.array);
      held.pop_back();
      continue;
    }
    const std::int32_t capacity = capacities[random() % 6];
    std::uint32_t* array = arena.Allocate(capacity);
    for (std::int32_t k = 0; k < capacity; ++k) {
      ASSERT_EQ(array[k], 0u);
      array[k] = round * 100000 + k;
    }
    held.push_back({array, capacity, round * 100000});
  }
  for (const Held& h : held) {
    for (std::int32_t k = 0; k < h.capacity; ++k)
      ASSERT_EQ(h.array[k], h.mark + k);
    ReleaseBucketArray(h.array);
  }
  ReleaseBucketArray(nullptr);
}

// A large array grows where it stands while its room lasts, keeping its entries and
// zeroing the new ones; a small one never does, so the table copies it.
TEST(BucketStorageTest, LargeArraysGrowInPlace) {
  BucketArena arena;
  std::uint32_t* small = arena.Allocate(70);
  EXPECT_FALSE(GrowInPlace(small, 70, 120));
  std::uint32_t* large = arena.Allocate(5020);
  for (std::int32_t k = 0; k < 5020; ++k)
    large[k] = k + 1;
  std::int32_t capacity = 5020;
  while (GrowInPlace(large, capacity, capacity + 50))
    capacity += 50;
  EXPECT_GE(capacity, 7000);
  for (std::int32_t k = 0; k < capacity; ++k)
    ASSERT_EQ(large[k], k < 5020 ? std::uint32_t(k + 1) : 0u) << k;
  ReleaseBucketArray(small);
  ReleaseBucketArray(large);
}

// Threads hand out from arenas of their own and release each other's arrays, as the
// workers of a pass do with buckets grown in an earlier pass.
TEST(BucketStorageTest, ArraysReleasedOnOtherThreadsStayApart) {
  constexpr int threads = 4, arrays = 3000;
  std::vector<std::vector<std::uint32_t*>> handed(threads);
  auto fill = [&](int t) {
    BucketArena arena;
    for (int k = 0; k < arrays; ++k) {
      std::uint32_t* array = arena.Allocate(k % 2 == 0 ? 20 : 170);
      array[0] = t * arrays + k;
      handed[t].push_back(array);
    }
  };
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back(fill, t);
  for (std::thread& worker : workers)
    worker.join();
  workers.clear();
  // Each thread checks and releases the arrays of the next one.
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const int owner = (t + 1) % threads;
      for (int k = 0; k < arrays; ++k) {
        EXPECT_EQ(handed[owner][k][0], std::uint32_t(owner * arrays + k));
        ReleaseBucketArray(handed[owner][k]);
      }
    });
  }
  for (std::thread& worker : workers)
    worker.join();
}

}  // namespace
