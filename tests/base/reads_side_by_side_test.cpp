#include "base/reads_side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

// A read of 64 MiB in pieces, no bytes moved: each piece says how much of it arrives.
struct Case {
  const char* name;
  std::int64_t short_piece_at;  // the piece holding this offset comes short; -1: none
  std::int64_t failing_at;      // the piece holding this offset fails; -1: none
  std::int64_t expected;
};

TEST(ReadsSideBySideTest, ThePiecesAddUpToTheBytesThatArrivedWithoutAGap) {
  constexpr std::int64_t size = std::int64_t{64} << 20;
  const std::vector<Case> cases = {
      {"all arrive", -1, -1, size},
      {"the last piece ends early", size - 1, -1, -2},
      {"a middle piece ends early", size / 2, -1, -2},
      {"a piece fails", -1, size / 2, -1},
  };
  WorkerPool pool(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<std::int64_t> covered{0};
    std::atomic<std::int64_t> short_end{-1};
    const std::int64_t got =
        ReadSideBySide(size, pool, [&](std::int64_t at, std::int64_t count) -> std::int64_t {
          covered += count;
          if (c.failing_at >= at && c.failing_at < at + count)
            return -1;
          if (c.short_piece_at >= at && c.short_piece_at < at + count) {
            short_end = at + count / 2;
            return count / 2;
          }
          return count;
        });
    EXPECT_EQ(covered.load(), size);  // every byte asked for once
    // A piece that came short ends what arrived, whatever the pieces after it brought.
    EXPECT_EQ(got, c.expected == -2 ? short_end.load() : c.expected);
  }
}

TEST(ReadsSideBySideTest, ASmallReadIsOnePiece) {
  WorkerPool pool(4);
  int calls = 0;
  EXPECT_EQ(ReadSideBySide(1000, pool,
                           [&](std::int64_t at, std::int64_t count) {
                             ++calls;
                             EXPECT_EQ(at, 0);
                             return count - 1;
                           }),
            999);
  EXPECT_EQ(calls, 1);
}

}  // namespace
