#include "filter/line_list.h"

#include <algorithm>

#include "base/worker_pool.h"

std::uint64_t* KeptList::Reset(const LineList& lines, std::int64_t most_lines) {
  storage_ = lines.storage();
  // Cleared first, so that the memory of the previous list can serve again.
  bits_ = ReservedArray<std::uint64_t>();
  words_ = 0;
  std::vector<std::int32_t>().swap(kept_before_);
  // Reserved, not committed: memory comes only as lines do, already cleared. No large
  // pages: the bits are visited in order, and the last large page would be resident whole.
  bits_ = ReservedArray<std::uint64_t>((static_cast<std::size_t>(most_lines) + 63) / 64);
  Extend(lines.Count());
  count_ = 0;
  return bits_.data();
}

void KeptList::Extend(std::int64_t lines) {
  const std::int64_t words = (lines + 63) / 64;
  if (words > words_) {
    bits_.Grow(static_cast<std::size_t>(words));  // fresh memory, so already cleared
    words_ = words;
  }
}

void KeptList::Seal(WorkerPool& pool) {
  const std::int64_t words = Words();
  const std::int32_t workers = pool.size();
  kept_before_.resize(words + 1);
  std::vector<std::int32_t> piece_kept(workers + 1);
  pool.Run([&](std::int32_t w) {
    std::int32_t kept = 0;
    for (std::int64_t k = PieceBegin(words, workers, w); k < PieceBegin(words, workers, w + 1);
         ++k) {
      kept_before_[k] = kept;
      kept += SetBits(bits_[k]);
    }
    piece_kept[w + 1] = kept;
  });
  for (std::int32_t w = 0; w < workers; ++w)
    piece_kept[w + 1] += piece_kept[w];
  pool.Run([&](std::int32_t w) {
    for (std::int64_t k = PieceBegin(words, workers, w); k < PieceBegin(words, workers, w + 1); ++k)
      kept_before_[k] += piece_kept[w];
  });
  kept_before_[words] = piece_kept[workers];
  count_ = piece_kept[workers];
}

std::string_view KeptList::Line(std::int32_t number) const {
  // The last word with fewer kept lines before it than `number`.
  const auto word = std::upper_bound(kept_before_.begin(), kept_before_.end(), number - 1) -
                    kept_before_.begin() - 1;
  std::uint64_t bits = bits_[word];
  for (std::int32_t skip = number - 1 - kept_before_[word]; skip > 0; --skip)
    bits &= bits - 1;
  return storage_->Line(static_cast<std::int32_t>(word * 64 + LowestBit(bits) + 1));
}
