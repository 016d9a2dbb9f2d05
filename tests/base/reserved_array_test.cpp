#include "base/reserved_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

namespace {

// Growth across and within commit steps, to the whole room: the elements already there
// keep their values and their place, and the new ones read as zero.
TEST(ReservedArrayTest, GrowsInPlaceKeepingWhatIsThereAndZeroFilled) {
  constexpr std::size_t most = 3'000'001;  // not a whole number of steps
  ReservedArray<std::uint32_t> array(most);
  const std::uint32_t* const address = array.data();
  ASSERT_NE(address, nullptr);
  std::size_t filled = 0;
  for (const std::size_t count :
       {std::size_t{1}, std::size_t{2}, std::size_t{1000}, std::size_t{524'288},
        std::size_t{524'289}, std::size_t{2'000'000}, most}) {
    SCOPED_TRACE(count);
    array.Grow(count);
    EXPECT_EQ(array.data(), address);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < filled; ++i)
      wrong += array[i] != i * 7 + 1 ? 1 : 0;
    for (std::size_t i = filled; i < count; ++i)
      wrong += array[i] != 0 ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
    for (std::size_t i = filled; i < count; ++i)
      array[i] = static_cast<std::uint32_t>(i * 7 + 1);
    filled = count;
  }
}

// The last growth commits no whole step past what the block holds, so the large page
// there is not made resident whole; a later growth still works as any does.
TEST(ReservedArrayTest, GrowthToTheFinalSizeStopsShortOfAWholeStep) {
  constexpr std::size_t step = ReservedMemory::commit_step;
  ReservedMemory memory(4 * step);
  auto* const bytes = static_cast<unsigned char*>(memory.data());
  memory.Grow(1);
  const std::size_t final_size = memory.committed() + 100'000;
  memory.GrowToFinalSize(final_size);
  EXPECT_GE(memory.committed(), final_size);
  EXPECT_LT(memory.committed(), 2 * step);
  std::fill_n(bytes, final_size, 7);
  const std::size_t committed = memory.committed();
  memory.Grow(3 * step);
  EXPECT_EQ(std::count(bytes, bytes + final_size, 7), static_cast<std::ptrdiff_t>(final_size));
  EXPECT_EQ(std::count(bytes + committed, bytes + 3 * step, 0),
            static_cast<std::ptrdiff_t>(3 * step - committed));
}

TEST(ReservedArrayTest, MovesTheBlockAndLeavesTheSourceEmpty) {
  ReservedArray<std::uint64_t> array(1000);
  array.Grow(10);
  array[9] = 42;
  const std::uint64_t* const address = array.data();

  ReservedArray<std::uint64_t> moved(std::move(array));
  EXPECT_EQ(array.data(), nullptr);
  EXPECT_EQ(moved.data(), address);
  EXPECT_EQ(moved[9], 42u);

  ReservedArray<std::uint64_t> assigned(500);
  assigned.Grow(500);
  assigned = std::move(moved);
  EXPECT_EQ(moved.data(), nullptr);
  EXPECT_EQ(assigned.data(), address);
  EXPECT_EQ(assigned[9], 42u);
  assigned.Grow(1000);  // the room moved along with the block
  EXPECT_EQ(assigned[999], 0u);

  ReservedArray<std::uint64_t> empty;
  EXPECT_EQ(empty.data(), nullptr);
}

struct HandlerCalled {};

// A room no system grants is refused as a failed `new` is: through the new handler, or
// with std::bad_alloc when there is none.
TEST(ReservedArrayTest, RefusedRoomGoesToTheNewHandler) {
  const std::size_t too_many[] = {
      std::size_t{1} << 59,              // 4 EiB: beyond any address space
      static_cast<std::size_t>(-1) / 4,  // bytes that do not fit a size
  };
  for (const std::size_t count : too_many) {
    SCOPED_TRACE(count);
    const std::new_handler before = std::set_new_handler([] { throw HandlerCalled(); });
    EXPECT_THROW(ReservedArray<std::uint64_t> array(count), HandlerCalled);
    std::set_new_handler(nullptr);
    EXPECT_THROW(ReservedArray<std::uint64_t> array(count), std::bad_alloc);
    std::set_new_handler(before);
  }
}

}  // namespace
