#include "base/mix64.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// SplitMix64 from the seed 0 mixes k times its increment for its k-th number; the first
// three of that sequence are the reference implementation's.
TEST(Mix64Test, GivesSplitMix64sFirstNumbersFromSeedZero) {
  constexpr std::uint64_t increment = 0x9E3779B97F4A7C15ull;
  const std::uint64_t expected[] = {0xE220A8397B1DCDAFull, 0x6E789E6AA1B965F4ull,
                                    0x06C45D188009454Full};
  for (std::uint64_t k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Mix64(k * increment), expected[k - 1]);
  }
}

}  // namespace
