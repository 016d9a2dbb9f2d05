#include "lines/text_encoding.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/worker_pool.h"
#include "lines/find_byte.h"

namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
constexpr std::string_view utf16le_bom = "\xFF\xFE";
constexpr std::string_view utf16be_bom = "\xFE\xFF";

bool StartsWith(const char* bytes, std::size_t size, std::string_view prefix) {
  return size >= prefix.size() && std::memcmp(bytes, prefix.data(), prefix.size()) == 0;
}

}  // namespace

// Eight bytes at a step: a unit is zero where subtracting one borrows from its top bit
// while the unit itself had none. Each worker searches a piece of whole units; the
// earliest find counts.
std::size_t FindZeroUnit(const char* bytes, std::size_t begin, std::size_t size, WorkerPool& pool) {
  const std::size_t units = (size - begin) / 2;
  const std::int32_t pieces = pool.size();
  std::vector<std::size_t> found(pieces, size);  // none: to the end, an odd last byte included
  pool.Run([&](std::int32_t w) {
    const std::size_t from = begin + 2 * PieceBegin(units, pieces, w);
    const std::size_t to = begin + 2 * PieceBegin(units, pieces, w + 1);
    std::size_t p = from;
    for (; p + 8 <= to; p += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + p, 8);
      if (((word - 0x0001000100010001u) & ~word & 0x8000800080008000u) != 0)
        break;
    }
    for (; p < to; p += 2) {
      if (bytes[p] == 0 && bytes[p + 1] == 0) {
        found[w] = p;
        return;
      }
    }
  });
  return *std::min_element(found.begin(), found.end());
}

std::size_t FindTextEnd(const TextEncoding& encoding, const char* bytes, std::size_t from,
                        std::size_t to, WorkerPool& pool) {
  if (encoding.rule == SplitRule::whole_units)
    return FindZeroUnit(bytes, from, to, pool);
  return from + FindFirstByte(bytes + from, to - from, '\0', pool);
}

TextEncoding EncodingFromBom(const char* bytes, std::size_t size) {
  TextEncoding encoding;
  if (StartsWith(bytes, size, utf16le_bom) || StartsWith(bytes, size, utf16be_bom)) {
    const bool little_endian = StartsWith(bytes, size, utf16le_bom);
    encoding.bom = little_endian ? utf16le_bom : utf16be_bom;
    encoding.rule = SplitRule::whole_units;
    encoding.line_end = little_endian ? crlf_utf16le : crlf_utf16be;
  } else if (StartsWith(bytes, size, utf8_bom)) {
    encoding.bom = utf8_bom;
    encoding.rule = SplitRule::every_separator;
  }
  return encoding;
}
