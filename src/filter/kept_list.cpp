#include "filter/kept_list.h"

#include <algorithm>

#include "base/worker_pool.h"

std::uint64_t* KeptList::Reset(const LineList& lines, std::int64_t most_lines) {
  storage_ = lines.storage();
  // Cleared first, so that the memory of the previous list can serve again.
  bits_ = ReservedArray<std::uint64_t>();
  mark_groups_ = 0;
  std::vector<std::int64_t>().swap(kept_before_);
  // Reserved, not committed: memory comes only as lines do, already cleared. No large
  // pages: the bits are visited in order, and the last large page would be resident whole.
  bits_ = ReservedArray<std::uint64_t>(
      static_cast<std::size_t>((most_lines + mark_group_lines - 1) / mark_group_lines));
  Extend(lines.Count());
  count_ = 0;
  return bits_.data();
}

void KeptList::Extend(std::int64_t lines) {
  const std::int64_t groups = (lines + mark_group_lines - 1) / mark_group_lines;
  if (groups > mark_groups_) {
    bits_.Grow(static_cast<std::size_t>(groups));  // fresh memory, so already cleared
    mark_groups_ = groups;
  }
}

void KeptList::Seal(WorkerPool& pool) {
  const std::int64_t groups = MarkGroups();
  const std::int32_t workers = pool.size();
  kept_before_.resize(groups + 1);
  std::vector<std::int64_t> piece_kept(workers + 1);
  pool.Run([&](std::int32_t w) {
    std::int64_t kept = 0;
    for (std::int64_t g = PieceBegin(groups, workers, w); g < PieceBegin(groups, workers, w + 1);
         ++g) {
      kept_before_[g] = kept;
      kept += SetBits(bits_[g]);
    }
    piece_kept[w + 1] = kept;
  });
  for (std::int32_t w = 0; w < workers; ++w)
    piece_kept[w + 1] += piece_kept[w];
  pool.Run([&](std::int32_t w) {
    for (std::int64_t g = PieceBegin(groups, workers, w); g < PieceBegin(groups, workers, w + 1);
         ++g)
      kept_before_[g] += piece_kept[w];
  });
  kept_before_[groups] = piece_kept[workers];
  count_ = piece_kept[workers];
}

std::string_view KeptList::Line(std::int64_t number) const {
  // The last mark group with fewer kept lines before it than `number`.
  const auto group = std::upper_bound(kept_before_.begin(), kept_before_.end(), number - 1) -
                     kept_before_.begin() - 1;
  std::uint64_t bits = bits_[group];
  for (std::int64_t skip = number - 1 - kept_before_[group]; skip > 0; --skip)
    bits &= bits - 1;
  return storage_->Line(group * mark_group_lines + LowestBit(bits) + 1);
}
