// The scan of a bucket's checksums, four at a time where the processor has SSE2 (every
// x86-64 one), and a prefetch hint.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "base/sse2.h"

#if defined(__GNUC__)
#define TXTDEDUP_PREFETCH(address) __builtin_prefetch(address)
#elif defined(TXTDEDUP_SSE2)
#include <xmmintrin.h>
#define TXTDEDUP_PREFETCH(address) _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0)
#else
#define TXTDEDUP_PREFETCH(address) ((void)(address))
#endif

// Position of the first of `count` checksums at or after `from` that equals `checksum`,
// or `count` when there is none.
inline std::int32_t FindChecksum(const std::uint32_t* checksums, std::int32_t from,
                                 std::int32_t count, std::uint32_t checksum) {
  std::int32_t k = from;
#ifdef TXTDEDUP_SSE2
  // Four entries at a time; the tail, and so every read, stays below the count.
  const __m128i wanted = _mm_set1_epi32(static_cast<int>(checksum));
  for (; k + 4 <= count; k += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(checksums + k));
    const int hits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, wanted)));
    if (hits != 0)
      return k + LowestBit(static_cast<unsigned>(hits));
  }
#endif
  for (; k < count; ++k) {
    if (checksums[k] == checksum)
      return k;
  }
  return count;
}
