// The copy of one kept line and its line end into a buffer of the output, the innermost
// step of writing it (job/kept_lines.h).
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// Room a buffer needs after its last byte for the copies below.
inline constexpr std::size_t short_line = 16;

// Copies `line` and then the line end to `out`; returns the byte after them. The line
// end's length is fixed at compile time, so that its copy is one store. A short line, as
// most are, is copied as a whole block of short_line bytes, which takes no call: what it
// copies past the line's end is overwritten next, or lies in the buffer's room. It never
// reads at or past `text_end`.
template <std::size_t line_end_size>
inline char* CopyLine(std::string_view line, const char* text_end, const char* line_end,
                      char* out) {
  if (line.size() <= short_line && text_end - line.data() >= std::ptrdiff_t{short_line})
    std::memcpy(out, line.data(), short_line);
  else
    std::memcpy(out, line.data(), line.size());
  out += line.size();
  std::memcpy(out, line_end, line_end_size);
  return out + line_end_size;
}
