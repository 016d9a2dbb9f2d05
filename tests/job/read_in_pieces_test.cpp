#include "job/read_in_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "base/byte_buffer.h"
#include "base/worker_pool.h"

namespace {

constexpr std::int64_t mib = 1 << 20;
// What a case's buffer keeps besides a number of bytes: nothing, or the bytes up to
// where the short piece stopped.
constexpr std::int64_t emptied = -1, up_to_the_short_piece = -2;

std::string FileBytes(std::int64_t size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (std::int64_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

// Files of `buffer_size` bytes read by a fake reader over `file` (shorter when the file
// shrank after its size was taken). Pieces are the workers' shares, one per worker at
// most, of at least 4 MiB each; the reader is called for blocks of a piece of at most
// 16 MiB, in order.
TEST(ReadInPiecesTest, PiecesToBytes) {
  const struct {
    const char* name;
    std::int64_t buffer_size;
    std::int64_t file_size;
    std::int32_t workers;
    int failing_piece;  // returns -1; or -1 for none
    int short_piece;    // returns half its bytes, as an interrupted read; or -1
    int pieces;
    std::int64_t kept;  // bytes the buffer keeps, or one of the two above
  } cases[] = {
      {"one byte", 1, 1, 7, -1, -1, 1, 1},
      {"under two pieces' worth: one reader", 8 * mib - 1, 8 * mib - 1, 7, -1, -1, 1, 8 * mib - 1},
      {"two pieces' worth, two workers", 8 * mib, 8 * mib, 2, -1, -1, 2, 8 * mib},
      {"enough for seven, two workers", 30 * mib + 5, 30 * mib + 5, 2, -1, -1, 2, 30 * mib + 5},
      {"seven pieces", 30 * mib + 5, 30 * mib + 5, 7, -1, -1, 7, 30 * mib + 5},
      {"one worker", 30 * mib + 5, 30 * mib + 5, 1, -1, -1, 1, 30 * mib + 5},
      {"the file shrank into the third piece", 30 * mib + 5, 10 * mib, 7, -1, -1, 7, 10 * mib},
      {"the file is gone", 30 * mib + 5, 0, 7, -1, -1, 7, 0},
      {"a middle piece came short", 30 * mib + 5, 30 * mib + 5, 7, -1, 3, 7, up_to_the_short_piece},
      {"the last piece fails", 30 * mib + 5, 30 * mib + 5, 7, 6, -1, 7, emptied},
      {"the first piece fails", 30 * mib + 5, 30 * mib + 5, 2, 0, -1, 2, emptied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = FileBytes(c.file_size);
    ByteBuffer buffer = ByteBuffer::TryAllocate(static_cast<std::size_t>(c.buffer_size));
    ASSERT_FALSE(buffer.empty());
    std::memset(buffer.data(), '?', buffer.size());
    WorkerPool pool(c.workers);
    std::mutex mutex;
    std::set<std::pair<std::int64_t, std::int64_t>> calls;  // offset, size
    std::set<std::int32_t> workers;
    std::int64_t short_end = -1;
    ReadInPieces(buffer, pool,
                 [&](std::int32_t worker, std::int64_t offset, char* bytes,
                     std::int64_t size) -> std::int64_t {
                   {
                     std::lock_guard<std::mutex> lock(mutex);
                     workers.insert(worker);
                     calls.insert({offset, size});
                   }
                   const int piece = worker;  // one piece per worker, in order
                   if (piece == c.failing_piece)
                     return -1;
                   std::int64_t arrived = std::clamp<std::int64_t>(
                       static_cast<std::int64_t>(file.size()) - offset, 0, size);
                   if (piece == c.short_piece) {
                     arrived = size / 2;
                     short_end = offset + arrived;
                   }
                   std::memcpy(bytes, file.data() + offset, static_cast<std::size_t>(arrived));
                   return arrived;
                 });
    EXPECT_EQ(static_cast<int>(workers.size()), c.pieces);
    // The blocks cover the buffer once, in order, each read into its own place; with the
    // failing or short piece the rest of its blocks may be left out.
    std::int64_t next = 0;
    for (const auto& [offset, size] : calls) {
      EXPECT_EQ(offset, next);
      EXPECT_LE(size, 16 * mib);
      next = offset + size;
    }
    if (c.failing_piece < 0 && c.short_piece < 0)
      EXPECT_EQ(next, c.buffer_size);
    const std::int64_t kept = c.kept == up_to_the_short_piece ? short_end : c.kept;
    if (kept == emptied) {
      EXPECT_TRUE(buffer.empty());
      continue;
    }
    ASSERT_EQ(static_cast<std::int64_t>(buffer.size()), kept);
    if (kept > 0)  // an emptied buffer has no data to compare
      EXPECT_EQ(std::memcmp(buffer.data(), file.data(), static_cast<std::size_t>(kept)), 0);
  }
}

}  // namespace
