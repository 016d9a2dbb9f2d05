// Bit counting that compiles to one instruction with GCC, Clang and MSVC.
#pragma once

#include <cstdint>

#ifdef _MSC_VER
#include <intrin.h>
#endif

// The position of the lowest set bit of a non-zero value.
inline int LowestBit(std::uint64_t bits) {
#ifdef _MSC_VER
  unsigned long position;
  _BitScanForward64(&position, bits);
  return static_cast<int>(position);
#else
  return __builtin_ctzll(bits);
#endif
}

inline int SetBits(std::uint64_t bits) {
#ifdef _MSC_VER
  return static_cast<int>(__popcnt64(bits));
#else
  return __builtin_popcountll(bits);
#endif
}
