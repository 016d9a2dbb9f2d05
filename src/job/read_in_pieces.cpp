#include "job/read_in_pieces.h"

#include <algorithm>
#include <vector>

namespace {

// Writes a zero into every page of fresh memory, so that the system maps each page in at
// its first write. A read into a page that has not been written yet may fault twice:
// once mapping the shared zero page for a probe that reads it, and once more, with a
// flush of every processor's address cache, when the data is written.
void TouchPages(char* bytes, std::int64_t size) {
  constexpr std::int64_t page = 4096;
  for (std::int64_t at = 0; at < size; at += page)
    bytes[at] = 0;
}

}  // namespace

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
    TouchPages(buffer.data() + begin, PieceBegin(size, pieces, w + 1) - begin);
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
