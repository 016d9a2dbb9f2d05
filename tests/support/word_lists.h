// Test helper: lists of words that repeat, some longer than a block of the job in
// partitions at its smallest.
#pragma once

#include <cstdint>
#include <string>

#include "support/split_mix_random.h"

inline std::string Words(int count, const std::string& line_end, std::uint64_t seed) {
  Random random(seed);
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t n = random.Below(count / 3 + 1);
    text += (n % 7 == 0 ? std::string(40, 'w') : "w") + std::to_string(n) + line_end;
  }
  return text;
}
