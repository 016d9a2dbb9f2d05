// One large read as pieces that the pool's workers read side by side. A read from the
// system's cache is a copy, which one thread does at a fraction of the memory's speed:
// the job in partitions reads its file twice or more (once more after each start under
// another rule) and its scratch file once, and each read waited on one thread while the
// others had nothing to do.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/worker_pool.h"

// Pieces smaller than this are not worth a worker's wake-up.
inline constexpr std::int64_t smallest_read_piece = std::int64_t{8} << 20;

// Reads [0, size) through read_piece(at, count), which returns how many of its bytes
// arrived (fewer only where the data ends) or -1 on an error. Returns how many bytes from
// the start arrived without a gap, or -1 when any piece failed.
template <typename ReadPiece>
std::int64_t ReadSideBySide(std::int64_t size, WorkerPool& pool, ReadPiece read_piece) {
  const auto pieces = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(size / smallest_read_piece, 1, pool.size()));
  if (pieces == 1)
    return read_piece(0, size);
  std::vector<std::int64_t> got(static_cast<std::size_t>(pieces));
  pool.Run([&](std::int32_t w) {
    if (w < pieces) {
      const std::int64_t at = PieceBegin(size, pieces, w);
      got[w] = read_piece(at, PieceBegin(size, pieces, w + 1) - at);
    }
  });
  if (std::find(got.begin(), got.end(), std::int64_t{-1}) != got.end())
    return -1;
  std::int64_t arrived = 0;
  for (std::int32_t p = 0; p < pieces; ++p) {
    arrived += got[p];
    if (arrived < PieceBegin(size, pieces, p + 1))
      break;
  }
  return arrived;
}
