// Finding the first copy of a byte in a large block, with every worker of the job
// searching a piece of it side by side: every stretch of the file that arrives is
// searched for a NUL before it is split, and one thread alone would take longer over it
// than the parallel read.
#pragma once

#include <cstddef>

#include "base/bits.h"
#include "base/sse2.h"
#include "base/worker_pool.h"

// The position of the first `byte` in bytes[0, size), or `size` when there is none.
std::size_t FindFirstByte(const char* bytes, std::size_t size, char byte, WorkerPool& pool);

// The first `byte` in [from, to), or null when there is none, for searches that end within
// a few bytes: the distance from one line end to the next. Done here rather than by
// memchr, whose call costs more than such a search (and the MinGW runtime's goes a byte at
// a time); 16 bytes at a time where the processor has SSE2 (every x86-64 one).
inline const char* FindByteNear(const char* from, const char* to, char byte) {
#ifdef TXTDEDUP_SSE2
  const __m128i wanted = _mm_set1_epi8(byte);
  for (; to - from >= 16; from += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, wanted));
    if (hits != 0)
      return from + LowestBit(static_cast<unsigned>(hits));
  }
#endif
  for (; from < to; ++from) {
    if (*from == byte)
      return from;
  }
  return nullptr;
}
