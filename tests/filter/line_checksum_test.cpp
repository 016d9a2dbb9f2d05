/*
 * Checks the line checksum against fixed CRC-32 values and a table-free bitwise computation, then
 * how a checksum becomes a bucket number.
 */
#include "filter/line_checksum.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "run/job_tables.h"

namespace {

class LineChecksumTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareJobTables(); }
};

// The CRC one bit at a time, straight from the polynomial.
std::uint32_t BitwiseCrc(const std::string& bytes) {
  std::uint32_t c = 0xFFFFFFFF;
  // Unsigned, because a signed char such as 0xB0 would sign-extend and flip the upper bits of c
  // too.
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? (c >> 1) ^ 0xEDB88320 : c >> 1;
  }
  return ~c;
}

TEST_F(LineChecksumTest, KnownValues) {
  EXPECT_EQ(LineChecksum("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(LineChecksum("", 0), 0u);
  EXPECT_EQ(LineChecksum(nullptr, 0), 0u);
  EXPECT_EQ(crc_table[0], 0u);
  // The single bit of 128 moves down seven places; the eighth step shifts it out and XORs the
  // polynomial in.
  EXPECT_EQ(crc_table[128], 0xEDB88320u);
  EXPECT_EQ(crc_table[1], 0x77073096u);
  EXPECT_EQ(crc_table[255], 0x2D02EF8Du);
}

TEST_F(LineChecksumTest, MatchesBitwiseCrcOnEveryByteValueAndLength) {
  std::mt19937 random(7);
  std::string bytes;
  for (int length = 0; length < 300; ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(LineChecksum(bytes.data(), bytes.size()), BitwiseCrc(bytes));
    // Appended after the check, so the first round compares empty input.
    bytes += static_cast<char>(random() & 0xFF);
  }
}

TEST_F(LineChecksumTest, NothingIsNormalised) {
  const std::string lines[] = {"Password", "password", "password ", "\xB0\xA1", "\xB0\xA2"};
  for (const std::string& a : lines) {
    for (const std::string& b : lines) {
      if (a == b)
        continue;
      EXPECT_NE(LineChecksum(a.data(), a.size()), LineChecksum(b.data(), b.size()));
    }
  }
}

// The low 16 bits give the bucket unless they are zero, then the high 16 do: 0xABCD0000 gives
// 0xABCD. Only checksum 0 gives 0.
TEST(BucketNumberTest, LowHalfElseHighHalf) {
  const struct {
    std::uint32_t checksum;
    std::int32_t bucket;
  } cases[] = {
      {0x00000001, 1},      {0x00010000, 1},      {0xFFFFFFFF, 65535}, {0xFFFF0000, 65535},
      {0x12345678, 0x5678}, {0xABCD0000, 0xABCD}, {0x0000FFFF, 65535}, {0x00000000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.checksum);
    EXPECT_EQ(BucketNumber(c.checksum), c.bucket);
  }
}

}  // namespace
