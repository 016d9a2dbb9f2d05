// Marking the lines a pass keeps in its kept list's bits.
//
// Workers decide lines in any order, so while a chunk of lines is being decided each
// worker marks its lines in a bitmap of its own (one shared bitmap would have every
// worker writing to the same cache lines); the chunk's bitmaps are then merged.
#pragma once

#include <cstdint>
#include <vector>

#include "filter/line_list.h"

class KeptMarks {
 public:
  // Into `bits`, one a line; for `workers` workers and chunks of `chunk_lines` lines, a
  // multiple of mark_group_lines unless one chunk holds all lines.
  KeptMarks(std::uint64_t* bits, std::int32_t workers, std::int64_t chunk_lines);

  // Worker `w` keeps line `first + index` of the chunk that begins at line `first`.
  void Mark(std::int32_t w, std::int64_t index) {
    chunk_bits_[w * chunk_groups_ + (index >> 6)] |= std::uint64_t{1} << (index & 63);
  }

  // Worker `w`'s share of merging the chunk [first, end) into the bits; leaves the
  // chunk bitmaps clear for the next chunk. `first` is a multiple of mark_group_lines
  // (asserted): the merge writes whole mark groups, each by one worker, and one shared by
  // two chunks would lose the first one's marks.
  void Merge(std::int32_t w, std::int64_t first, std::int64_t end);

 private:
  std::uint64_t* const bits_;
  const std::int32_t workers_;
  const std::int64_t chunk_groups_;
  std::vector<std::uint64_t> chunk_bits_;  // per worker, the current chunk's lines
};
