#include "lines/find_byte.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

std::size_t FindFirstByte(const char* bytes, std::size_t size, char byte, WorkerPool& pool) {
  // Small blocks are not worth a second worker.
  constexpr std::size_t least_piece = 1 << 20;
  const auto pieces =
      static_cast<std::int32_t>(std::clamp<std::size_t>(size / least_piece, 1, pool.size()));
  std::vector<std::size_t> found(pieces, size);
  pool.Run([&](std::int32_t w) {
    if (w >= pieces)
      return;
    const auto begin = static_cast<std::size_t>(PieceBegin(size, pieces, w));
    const auto end = static_cast<std::size_t>(PieceBegin(size, pieces, w + 1));
    if (end == begin)  // memchr must not be given a null pointer, even for 0 bytes
      return;
    if (const void* hit = std::memchr(bytes + begin, byte, end - begin))
      found[w] = static_cast<const char*>(hit) - bytes;
  });
  return *std::min_element(found.begin(), found.end());
}
