#include "job/split_text.h"

#include "filter/large_pages.h"
#include "job/find_byte.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool IsLeadByte(char byte) {
  return static_cast<unsigned char>(byte) >= 0x80;
}

// True when `position` begins a character. A byte below 0x80 always ends a character
// (it is one, or the second byte of one), and from there bytes of 0x80 or above pair
// up, so an odd run of them just before `position` ends in a first byte whose second
// byte is at `position`. The run never reaches back past `sync`, which begins one.
bool BeginsCharacter(const char* text, std::size_t sync, std::size_t position) {
  std::size_t run = 0;
  while (position - run > sync && IsLeadByte(text[position - run - 1]))
    ++run;
  return run % 2 == 0;
}

// Compared here rather than by memcmp: a separator is a byte or two.
bool SameBytes(const char* a, const char* b, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (a[k] != b[k])
      return false;
  }
  return true;
}

// The scan step by step, for separators whose first byte would itself begin a
// two-byte character; the job never passes one.
void SplitByteByByte(const char* text, std::size_t size, std::string_view separator,
                     std::vector<std::uint32_t>& ends) {
  const std::size_t length = separator.size();
  std::size_t p = 0;
  while (p + length <= size) {
    if (std::memcmp(text + p, separator.data(), length) == 0) {
      p += length;
      ends.push_back(static_cast<std::uint32_t>(p));
    } else {
      p += IsLeadByte(text[p]) ? 2 : 1;
    }
  }
}

// The same scan for the separators that begin in [from, to), jumping from one candidate
// first byte to the next. Each found one stands where the step-by-step scan
// would find it: a separator that cannot overlap itself is found wherever a character
// begins with it, and whether one begins there depends only on the bytes just before.
void SplitBySearch(const char* text, std::size_t size, std::string_view separator, std::size_t from,
                   std::size_t to, std::vector<std::uint32_t>& ends) {
  const std::size_t length = separator.size();
  if (size < length)
    return;
  const std::size_t last = std::min(to, size - length + 1);  // past the last candidate
  while (from < last) {
    const char* hit = FindByteNear(text + from, text + last, separator[0]);
    if (hit == nullptr)
      break;
    const std::size_t q = hit - text;
    if (SameBytes(text + q + 1, separator.data() + 1, length - 1) && BeginsCharacter(text, 0, q)) {
      from = q + length;
      ends.push_back(static_cast<std::uint32_t>(from));
    } else {
      from = q + 1;
    }
  }
}

// True when no proper end of the separator is also its beginning ("\r\n", but not
// "aa"): then separators never overlap, and pieces of the text can be searched apart.
bool CannotOverlap(std::string_view separator) {
  for (std::size_t k = 1; k < separator.size(); ++k) {
    if (separator.substr(k) == separator.substr(0, separator.size() - k))
      return false;
  }
  return true;
}

}  // namespace

LineList SplitText(ByteBuffer text, std::string_view separator, WorkerPool& pool) {
  auto storage = std::make_shared<LineStorage>();
  const std::size_t size = text.size();
  const char* bytes = text.data();
  storage->separator_length = static_cast<std::uint32_t>(separator.size());
  if (size > 0) {
    // Each worker collects the ends of the separators in its piece of the text; the
    // pieces' ends then go one after another into the start positions.
    const bool in_pieces = !IsLeadByte(separator[0]) && CannotOverlap(separator);
    const std::int32_t pieces = in_pieces ? pool.size() : 1;
    std::vector<std::vector<std::uint32_t>> ends(pieces);
    pool.Run([&](std::int32_t w) {
      if (w >= pieces)
        return;
      ends[w].reserve(size / pieces / 8 + 16);
      if (!in_pieces) {
        SplitByteByByte(bytes, size, separator, ends[w]);
      } else {
        // A separator belongs to the piece it begins in.
        SplitBySearch(bytes, size, separator, PieceBegin(size, pieces, w),
                      PieceBegin(size, pieces, w + 1), ends[w]);
      }
    });
    std::vector<std::size_t> first(pieces + 1, 1);
    for (std::int32_t w = 0; w < pieces; ++w)
      first[w + 1] = first[w] + ends[w].size();
    // The bytes after the last separator make the last line, if there are any; the
    // start after it stands where a separator would begin past the end.
    const std::size_t found = first[pieces] - 1;
    std::uint32_t last_end = 0;
    for (std::int32_t w = pieces - 1; w >= 0 && last_end == 0; --w) {
      if (!ends[w].empty())
        last_end = ends[w].back();
    }
    const bool has_rest = last_end < size;
    const std::size_t count = found + (has_rest ? 1 : 0);
    storage->starts.reset(new std::uint32_t[count + 1]);
    PreferLargePages(storage->starts.get(), (count + 1) * sizeof(std::uint32_t));
    storage->line_count = static_cast<std::int32_t>(count);
    storage->starts[0] = 0;
    pool.Run([&](std::int32_t w) {
      if (w >= pieces)
        return;
      std::copy(ends[w].begin(), ends[w].end(), &storage->starts[first[w]]);
      std::vector<std::uint32_t>().swap(ends[w]);
    });
    if (has_rest)
      storage->starts[count] = static_cast<std::uint32_t>(size + separator.size());
  }
  storage->text = std::move(text);
  return LineList(std::move(storage));
}

LineList SplitText(ByteBuffer text, std::string_view separator) {
  WorkerPool one_thread(1);
  return SplitText(std::move(text), separator, one_thread);
}
