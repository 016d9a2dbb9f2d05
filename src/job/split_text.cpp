#include "job/split_text.h"

#include <cstring>

namespace {

bool IsLeadByte(char byte) {
  return static_cast<unsigned char>(byte) >= 0x80;
}

// True when `position` begins a character, given that `sync` (at or before it) does.
// A run of lead-range bytes from a character start pairs up, so an odd run just before
// `position` ends in a first byte whose second byte is at `position`.
bool BeginsCharacter(const char* text, std::size_t sync, std::size_t position) {
  std::size_t run = 0;
  while (position - run > sync && IsLeadByte(text[position - run - 1]))
    ++run;
  return run % 2 == 0;
}

// The scan step by step, for separators whose first byte would itself begin a
// two-byte character; the job never passes one.
void SplitByteByByte(const char* text, std::size_t size, std::string_view separator,
                     std::vector<std::uint32_t>& starts) {
  const std::size_t length = separator.size();
  std::size_t p = 0;
  while (p + length <= size) {
    if (std::memcmp(text + p, separator.data(), length) == 0) {
      p += length;
      starts.push_back(static_cast<std::uint32_t>(p));
    } else {
      p += IsLeadByte(text[p]) ? 2 : 1;
    }
  }
}

// The same scan, jumping from one candidate first byte to the next with memchr.
void SplitBySearch(const char* text, std::size_t size, std::string_view separator,
                   std::vector<std::uint32_t>& starts) {
  const std::size_t length = separator.size();
  std::size_t sync = 0;  // the start of the current piece begins a character
  std::size_t from = 0;
  while (from + length <= size) {
    const void* hit = std::memchr(text + from, separator[0], size - length + 1 - from);
    if (hit == nullptr)
      break;
    const std::size_t q = static_cast<const char*>(hit) - text;
    if (BeginsCharacter(text, sync, q) && std::memcmp(text + q, separator.data(), length) == 0) {
      sync = from = q + length;
      starts.push_back(static_cast<std::uint32_t>(from));
    } else {
      from = q + 1;
    }
  }
}

}  // namespace

LineList SplitText(ByteBuffer text, std::string_view separator) {
  auto storage = std::make_shared<LineStorage>();
  const std::size_t size = text.size();
  storage->separator_length = static_cast<std::uint32_t>(separator.size());
  if (size > 0) {
    // A guess at the count, to spare most regrowth of the start positions.
    storage->starts.reserve(size / 16 + 2);
    storage->starts.push_back(0);
    if (IsLeadByte(separator[0])) {
      SplitByteByByte(text.data(), size, separator, storage->starts);
    } else {
      SplitBySearch(text.data(), size, separator, storage->starts);
    }
    // The bytes after the last separator make the last line, if there are any; as the
    // start after it stands where a separator would begin past the end.
    if (storage->starts.back() < size) {
      storage->starts.push_back(static_cast<std::uint32_t>(size + separator.size()));
    }
  }
  storage->text = std::move(text);
  return LineList(std::move(storage));
}
