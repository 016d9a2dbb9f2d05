#include "job/utf8_check.h"

#include <atomic>
#include <cstdint>
#include <cstring>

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

// Checks the characters that begin in [from, to) and reports whether they are valid and
// the last of them ends exactly at `to`. Runs of ASCII go eight bytes at a step.
bool CheckCharacters(const unsigned char* text, std::size_t size, std::size_t from,
                     std::size_t to) {
  std::size_t p = from;
  while (p < to) {
    if (p + 8 <= to) {
      std::uint64_t word;
      std::memcpy(&word, text + p, 8);
      if ((word & 0x8080808080808080u) == 0) {
        p += 8;
        continue;
      }
    }
    const std::size_t length = CharacterLength(text + p, text + size);
    if (length == 0)
      return false;
    p += length;
  }
  return p == to;
}

}  // namespace

bool IsUtf8(const char* text, std::size_t size, WorkerPool& pool) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const std::int32_t pieces = pool.size();
  // Piece w checks the characters that begin from its first byte that is no continuation
  // byte on, up to where the next piece's begin. Where the text is valid those are
  // character boundaries, so the pieces together check the text character by character;
  // piece 0 begins at 0, so a text that opens with a continuation byte fails there.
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
    if (!CheckCharacters(bytes, size, boundary(w), boundary(w + 1)))
      valid.store(false, std::memory_order_relaxed);
  });
  return valid.load(std::memory_order_relaxed);
}
