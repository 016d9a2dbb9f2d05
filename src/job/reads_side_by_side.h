// One large read as pieces that the pool's workers read side by side. A read from the
// system's cache is a copy, which one thread does at a fraction of the memory's speed:
// the job in partitions reads its file twice and its scratch file once, and each read
// waited on one thread while the others had nothing to do.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/worker_pool.h"

// Pieces smaller than this are not worth a worker's wake-up.
inline constexpr std::int64_t smallest_read_piece = std::int64_t{8} << 20;

// Reads [0, size) through read_piece(at, count), which returns how many of its bytes
// arrived (fewer only where the data ends) or -1 on an error. Returns how many bytes from
// the start arrived without a gap, or -1 when any piece failed.
template <typename ReadPiece>
std::int64_t ReadSideBySide(std::int64_t size, WorkerPool& pool, ReadPiece read_piece) {
  const std::int32_t pieces = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(size / smallest_read_piece, 1, pool.size()));
  if (pieces == 1)
    return read_piece(0, size);
  std::int64_t got[64];
  const std::int32_t used = std::min<std::int32_t>(pieces, 64);
  pool.Run([&](std::int32_t w) {
    for (std::int32_t p = w; p < used; p += pool.size()) {
      const std::int64_t at = PieceBegin(size, used, p);
      got[p] = read_piece(at, PieceBegin(size, used, p + 1) - at);
    }
  });
  std::int64_t arrived = 0;
  for (std::int32_t p = 0; p < used; ++p) {
    if (got[p] < 0)
      return -1;
  }
  for (std::int32_t p = 0; p < used; ++p) {
    arrived += got[p];
    if (arrived < PieceBegin(size, used, p + 1))
      break;
  }
  return arrived;
}
