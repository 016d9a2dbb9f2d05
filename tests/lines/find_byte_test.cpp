#include "lines/find_byte.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first copy wins wherever the pieces of the search fall: in the first piece, at a
// piece's first or last byte, in the last, or nowhere.
TEST(FindByteTest, FindsTheFirstCopyWhereverThePiecesFall) {
  constexpr std::size_t size = 7 << 20;
  std::string text(size, 'a');
  const std::size_t piece = size / 7;  // with 7 workers
  struct Case {
    std::size_t first;
    std::size_t second;  // a later copy, or size for none
  };
  const Case cases[] = {
      {0, size},        {piece - 1, piece}, {piece, 3 * piece}, {5 * piece + 3, 6 * piece},
      {size - 1, size}, {size, size},
  };
  for (const std::int32_t workers : {1, 2, 7}) {
    WorkerPool pool(workers);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << workers << " workers, first at " << c.first);
      std::string copy = text;
      if (c.first < size)
        copy[c.first] = '\0';
      if (c.second < size)
        copy[c.second] = '\0';
      EXPECT_EQ(FindFirstByte(copy.data(), copy.size(), '\0', pool), c.first);
    }
    EXPECT_EQ(FindFirstByte(nullptr, 0, '\0', pool), 0u);
  }
}

}  // namespace
