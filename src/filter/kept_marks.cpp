/*
 * Combines the workers' own bitmaps of a chunk into the kept bits, shared out by mark group so
 * that no two workers write the same word; every Mark of the chunk must be done before any Merge
 * starts.
 */
#include "filter/kept_marks.h"

#include <cassert>

#include "base/worker_pool.h"

KeptMarks::KeptMarks(std::uint64_t* bits, std::int32_t workers, std::int64_t chunk_lines)
    : bits_(bits),
      workers_(workers),
      chunk_groups_((chunk_lines + mark_group_lines - 1) / mark_group_lines),
      chunk_bits_(static_cast<std::size_t>(workers) * chunk_groups_) {}

void KeptMarks::Merge(std::int32_t w, std::int64_t first, std::int64_t end) {
  assert(first % mark_group_lines == 0);
  // A chunk [128, 300) gives 3 groups and base 2, so it sets bits_[2] to bits_[4].
  const std::int64_t groups = (end - first + mark_group_lines - 1) / mark_group_lines;
  const std::int64_t base = first / mark_group_lines;
  const std::int64_t stop = PieceBegin(groups, workers_, w + 1);
  for (std::int64_t g = PieceBegin(groups, workers_, w); g < stop; ++g) {
    std::uint64_t merged = 0;
    for (std::int32_t v = 0; v < workers_; ++v) {
      std::uint64_t& bits = chunk_bits_[v * chunk_groups_ + g];
      merged |= bits;
      bits = 0;
    }
    bits_[base + g] = merged;
  }
}
