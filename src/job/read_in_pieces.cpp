#include "job/read_in_pieces.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/byte_buffer.h"
#include "base/worker_pool.h"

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

void ReadInPieces(
    ByteBuffer& buffer, WorkerPool& pool,
    const std::function<std::int64_t(std::int32_t, std::int64_t, char*, std::int64_t)>& read_piece,
    const ProgressCallback& progress) {
  // Small files are not worth a second worker.
  constexpr std::int64_t least_piece = 4 << 20;
  // A piece is read in blocks of at most this size, so that a long read (a slow disk, one
  // worker) reports its progress on the way.
  constexpr std::int64_t block_bytes = 16 << 20;
  const auto size = static_cast<std::int64_t>(buffer.size());
  const auto pieces =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(size / least_piece, 1, pool.size()));
  std::vector<std::int64_t> arrived(pieces);
  std::atomic<std::int64_t> all_arrived{0};
  if (progress)
    progress(0, size);
  pool.Run([&](std::int32_t w) {
    if (w >= pieces)
      return;
    const std::int64_t end = PieceBegin(size, pieces, w + 1);
    for (std::int64_t at = PieceBegin(size, pieces, w); at < end;) {
      const std::int64_t wanted = std::min(block_bytes, end - at);
      TouchPages(buffer.data() + at, wanted);
      const std::int64_t got = read_piece(w, at, buffer.data() + at, wanted);
      if (got < 0) {
        arrived[w] = -1;
        return;
      }
      arrived[w] += got;
      at += got;
      const std::int64_t so_far = all_arrived.fetch_add(got) + got;
      // Worker 0 is the calling thread, the one thread the callback may be called on; it
      // reads as fast as the others, so its blocks come as often as theirs.
      if (w == 0 && progress)
        progress(so_far, size);
      if (got < wanted)
        return;  // the file ended early
    }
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
