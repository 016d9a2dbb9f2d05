// The scan of a bucket's checksums, eight at a time where the processor has SSE2 (every
// x86-64 one), and a prefetch hint.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "base/sse2.h"
#include "filter/bucket_table.h"

#if defined(__GNUC__)
#define TXTDEDUP_PREFETCH(address) __builtin_prefetch(address)
#elif defined(TXTDEDUP_SSE2)
#include <xmmintrin.h>
#define TXTDEDUP_PREFETCH(address) _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0)
#else
#define TXTDEDUP_PREFETCH(address) ((void)(address))
#endif

// Position of the first of `count` keys at or after `from` that equals `key` (a
// bucket's checksums, see BucketKey), or `count` when there is none.
inline std::int32_t FindChecksum(const BucketKey* keys, std::int32_t from, std::int32_t count,
                                 BucketKey key) {
  std::int32_t k = from;
#ifdef TXTDEDUP_SSE2
  // Eight entries at a time; the tail, and so every read, stays below the count.
  const __m128i wanted = _mm_set1_epi16(static_cast<short>(key));
  for (; k + 8 <= count; k += 8) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + k));
    // Two bits of the mask for each key that matches.
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi16(eight, wanted));
    if (hits != 0)
      return k + LowestBit(static_cast<unsigned>(hits)) / 2;
  }
#endif
  for (; k < count; ++k) {
    if (keys[k] == key)
      return k;
  }
  return count;
}
