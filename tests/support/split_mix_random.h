// Test and benchmark helper: splitmix64, small, fast, and the same sequence on every
// platform, so that generated files are the same everywhere.
#pragma once

#include <cstdint>

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }
  // In [0, 1), from the top 53 bits.
  double Unit() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  std::uint64_t state_;
};
