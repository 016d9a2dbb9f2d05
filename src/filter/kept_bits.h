// The kept lines of a whole text as one bit a line, set side by side by whoever decides
// them, for a job whose lines are decided apart from their text (the job in partitions
// marks each batch's kept lines by their numbers in the text). The bits have KeptList's
// layout: line n is bit (n - 1) % 64 of mark group (n - 1) / 64.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "filter/kept_list.h"

class KeptBits {
 public:
  KeptBits() = default;
  // Every line of `lines` not kept.
  explicit KeptBits(std::int64_t lines)
      : bits_(new std::atomic<std::uint64_t>[static_cast<std::size_t>(
            (lines + mark_group_lines - 1) / mark_group_lines)]()) {}

  // Any thread, for any line (1-based): a mark is atomic, as lines of one mark group may
  // be decided on different threads.
  void Keep(std::int64_t line) {
    bits_[Group(line)].fetch_or(std::uint64_t{1} << Bit(line), std::memory_order_relaxed);
  }
  // Once the marks are handed over (the end of the pool's run that made them).
  bool Kept(std::int64_t line) const {
    return (bits_[Group(line)].load(std::memory_order_relaxed) >> Bit(line) & 1) != 0;
  }

  // What the bits take.
  static std::int64_t Bytes(std::int64_t lines) {
    return (lines + mark_group_lines - 1) / mark_group_lines *
           static_cast<std::int64_t>(sizeof(std::uint64_t));
  }

 private:
  static std::size_t Group(std::int64_t line) {
    return static_cast<std::size_t>((line - 1) / mark_group_lines);
  }
  static int Bit(std::int64_t line) { return static_cast<int>((line - 1) % mark_group_lines); }

  std::unique_ptr<std::atomic<std::uint64_t>[]> bits_;
};
