// Where a text's line starts pass each multiple of 4 GiB. The starts keep only their low
// 32 bits, 4 bytes a line where whole positions would take 8, and the position a start
// stands for is its low bits plus 4 GiB for every wrap at or before its index. A text
// under 4 GiB has no wraps, so its starts are read as they stand.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

class StartWraps {
 public:
  static constexpr int low_bits = 32;

  StartWraps() = default;
  // Room for every wrap of a text whose starts stand below `position_end`, none of them
  // reached yet. Made once, before the first start: the wraps never move.
  explicit StartWraps(std::size_t position_end)
      : count_(static_cast<std::int32_t>((position_end > 0 ? position_end - 1 : 0) >> low_bits)) {
    if (count_ > 0)
      first_index_.reset(new std::atomic<std::int64_t>[count_]);
    for (std::int32_t k = 0; k < count_; ++k)
      first_index_[k].store(not_reached, std::memory_order_relaxed);
  }

  std::int32_t Count() const { return count_; }

  // The first start at or past (k + 1) * 4 GiB is the one at `index`. Set once, before
  // any start from `index` on is written.
  void Reach(std::int32_t k, std::int64_t index) {
    first_index_[k].store(index, std::memory_order_relaxed);
  }

  // What the start at `index` adds to its low bits. Another thread may be setting a wrap
  // of a later start meanwhile: the atomic keeps that read defined, and either value it
  // gives lies past `index`.
  std::size_t High(std::int64_t index) const {
    std::size_t high = 0;
    for (std::int32_t k = 0; k < count_ && index >= first_index_[k].load(std::memory_order_relaxed);
         ++k)
      high += std::size_t{1} << low_bits;
    return high;
  }

 private:
  static constexpr std::int64_t not_reached = std::numeric_limits<std::int64_t>::max();

  std::unique_ptr<std::atomic<std::int64_t>[]> first_index_;
  std::int32_t count_ = 0;
};
