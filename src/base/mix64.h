// SplitMix64's finaliser: every bit of the result depends on every bit of x. For seeds and
// keys drawn from inputs that differ in a few bits (a clock, an address, a count).
#pragma once

#include <cstdint>

inline std::uint64_t Mix64(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}
