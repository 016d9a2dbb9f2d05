/*
 * Sizes one bitmap per worker and ORs them together by ranges of words, so that all workers can
 * run Merge at once, after the chunk's last Mark.
 */
#include "filter/kept_marks.h"

#include <cassert>

#include "base/worker_pool.h"

KeptMarks::KeptMarks(std::uint64_t* bits, std::int32_t workers, std::int64_t chunk_lines)
    : bits_(bits),
      workers_(workers),
      chunk_words_((chunk_lines + 63) / 64),
      chunk_bits_(static_cast<std::size_t>(workers) * chunk_words_) {}

void KeptMarks::Merge(std::int32_t w, std::int64_t first, std::int64_t end) {
  assert(first % kept_marks_word_lines == 0);
  const std::int64_t words = (end - first + 63) / 64;
  const std::int64_t base = first / 64;
  const std::int64_t stop = PieceBegin(words, workers_, w + 1);
  for (std::int64_t k = PieceBegin(words, workers_, w); k < stop; ++k) {
    std::uint64_t word = 0;
    for (std::int32_t v = 0; v < workers_; ++v) {
      std::uint64_t& bits = chunk_bits_[v * chunk_words_ + k];
      word |= bits;
      // Mark only sets bits, so one left here would keep a line of the next chunk.
      bits = 0;
    }
    bits_[base + k] = word;
  }
}
