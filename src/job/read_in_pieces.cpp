#include "job/read_in_pieces.h"

#include <algorithm>
#include <vector>

#include "base/byte_buffer.h"
#include "base/worker_pool.h"

void ReadInPieces(ByteBuffer& buffer, WorkerPool& pool,
                  const std::function<std::int64_t(std::int32_t, std::int64_t, char*,
                                                   std::int64_t)>& read_piece) {
  // Small files are not worth a second worker.
  constexpr std::int64_t least_piece = 4 << 20;
  const auto size = static_cast<std::int64_t>(buffer.size());
  const auto pieces =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(size / least_piece, 1, pool.size()));
  std::vector<std::int64_t> arrived(pieces);
  pool.Run([&](std::int32_t w) {
    if (w >= pieces)
      return;
    const std::int64_t begin = PieceBegin(size, pieces, w);
    arrived[w] =
        read_piece(w, begin, buffer.data() + begin, PieceBegin(size, pieces, w + 1) - begin);
  });
  std::int64_t filled = 0;
  for (std::int32_t w = 0; w < pieces; ++w) {
    if (arrived[w] < 0) {
      buffer = ByteBuffer();
      return;
    }
  }
  for (std::int32_t w = 0; w < pieces; ++w) {
    filled += arrived[w];
    if (arrived[w] < PieceBegin(size, pieces, w + 1) - PieceBegin(size, pieces, w))
      break;
  }
  buffer.Shrink(static_cast<std::size_t>(filled));
}
