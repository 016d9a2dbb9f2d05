#include "lines/utf8_check.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "base/sse2.h"
#include "base/worker_pool.h"

namespace {

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the valid character at `p`, or 0. The lead byte fixes the length and the
// range of the second byte, which is where overlong forms, surrogates and code points
// past U+10FFFF show; every further byte is a plain continuation byte.
std::size_t CharacterLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  if (lead < 0x80)
    return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0)
      low = 0xA0;  // below is overlong
    if (lead == 0xED)
      high = 0x9F;  // above are the surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;  // below is overlong
    if (lead == 0xF4)
      high = 0x8F;  // above is past U+10FFFF
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high)
    return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!IsContinuation(p[k]))
      return 0;
  }
  return length;
}

// The plain check, one character after another; runs of ASCII go eight bytes at a step.
bool CheckCharacters(const unsigned char* p, const unsigned char* end) {
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if ((word & 0x8080808080808080u) == 0) {
        p += 8;
        continue;
      }
    }
    const std::size_t length = CharacterLength(p, end);
    if (length == 0)
      return false;
    p += length;
  }
  return true;
}

#ifdef TXTDEDUP_SSE2
// Bytes below `limit`, compared as signed bytes, where 0x80 is the least.
__m128i Below(__m128i v, int limit) {
  return _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(limit)));
}

__m128i Equal(__m128i v, int byte) {
  return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(byte)));
}

// The mask `now` moved n bytes on, its first n bytes the last ones of `before`.
template <int n>
__m128i After(__m128i now, __m128i before) {
  return _mm_or_si128(_mm_slli_si128(now, n), _mm_srli_si128(before, 16 - n));
}

// The same rules sixteen bytes at a step, on the bytes themselves and on the bytes 1, 2
// and 3 places before: a byte is a continuation byte exactly when one of those is a lead
// byte that calls for it; four lead bytes narrow the range of the byte after them; C0, C1
// and F5 to FF stand nowhere. Any byte of `errors` that is not zero is a fault. On Chinese
// text, where a branch on each character's length goes wrong half the time, this takes a
// fraction of the plain check's time. Gives where the plain check must go on: the vectors
// checked the bytes before `p`, but not what the last character there calls for past it.
const unsigned char* CheckVectors(const unsigned char* begin, const unsigned char* end,
                                  bool& valid) {
  const __m128i zero = _mm_setzero_si128();
  __m128i before = zero, errors = zero;
  const unsigned char* p = begin;
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i back1 = After<1>(v, before), back2 = After<2>(v, before),
                  back3 = After<3>(v, before);
    // Not zero where the byte 1 place back is C0 or above, 2 back E0 or above, 3 back F0
    // or above.
    const __m128i calls =
        _mm_or_si128(_mm_subs_epu8(back1, _mm_set1_epi8(static_cast<char>(0xBF))),
                     _mm_or_si128(_mm_subs_epu8(back2, _mm_set1_epi8(static_cast<char>(0xDF))),
                                  _mm_subs_epu8(back3, _mm_set1_epi8(static_cast<char>(0xEF)))));
    const __m128i continuation = Below(v, -64);  // 80 to BF
    // A fault where both or neither hold.
    errors = _mm_or_si128(errors, _mm_cmpeq_epi8(_mm_cmpeq_epi8(calls, zero), continuation));

    const __m128i below_a0 = Below(v, -96), below_90 = Below(v, -112);  // from 80 on
    const __m128i narrowed = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(Equal(back1, 0xE0), below_a0),       // overlong
                     _mm_andnot_si128(below_a0, Equal(back1, 0xED))),   // surrogates
        _mm_or_si128(_mm_and_si128(Equal(back1, 0xF0), below_90),       // overlong
                     _mm_andnot_si128(below_90, Equal(back1, 0xF4))));  // past U+10FFFF
    const __m128i never =
        _mm_or_si128(Equal(_mm_or_si128(v, _mm_set1_epi8(1)), 0xC1),             // C0, C1
                     _mm_subs_epu8(v, _mm_set1_epi8(static_cast<char>(0xF4))));  // F5 to FF
    errors = _mm_or_si128(errors, _mm_or_si128(narrowed, never));
    before = v;
  }
  valid = _mm_movemask_epi8(_mm_cmpeq_epi8(errors, zero)) == 0xFFFF;
  // The last character that begins before `p` begins at one of the three bytes before it
  // that is no continuation byte; a character that ends there is only checked again.
  for (const unsigned char* q = p; q > begin && p - q < 3;) {
    if (!IsContinuation(*--q))
      return q;
  }
  return p;
}
#endif

// Whether [p, end) is valid UTF-8 on its own.
bool CheckRange(const unsigned char* p, const unsigned char* end) {
#ifdef TXTDEDUP_SSE2
  bool valid = true;
  p = CheckVectors(p, end, valid);
  if (!valid)
    return false;
#endif
  return CheckCharacters(p, end);
}

}  // namespace

bool IsUtf8(const char* text, std::size_t size, WorkerPool& pool) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const std::int32_t pieces = pool.size();
  // Piece w checks from its first byte that is no continuation byte on, up to where the
  // next piece's check begins. In valid text those are character boundaries, so every
  // piece is valid UTF-8 on its own; and if every piece is, so is the text, as the pieces
  // follow one another. Piece 0 begins at 0, so a text that opens with a continuation
  // byte fails there.
  auto boundary = [&](std::int32_t w) {
    auto p = static_cast<std::size_t>(PieceBegin(static_cast<std::int64_t>(size), pieces, w));
    if (w == 0)
      return p;
    while (p < size && IsContinuation(bytes[p]))
      ++p;
    return p;
  };
  std::atomic<bool> valid{true};
  pool.Run([&](std::int32_t w) {
    if (!CheckRange(bytes + boundary(w), bytes + boundary(w + 1)))
      valid.store(false, std::memory_order_relaxed);
  });
  return valid.load(std::memory_order_relaxed);
}
