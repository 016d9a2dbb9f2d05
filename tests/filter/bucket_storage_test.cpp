#include "filter/bucket_storage.h"

#include <gtest/gtest.h>

#include <random>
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
    std::uint32_t* array = AllocateBucketArray(capacity);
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

}  // namespace
