// The output's bytes for a run of lines: its kept lines in order, each followed by the
// line end, copied into one buffer. Both ways of the job copy through here: the in-memory
// writer a run of decided mark groups at a time (streamed_output.h), the partitioned job
// a worker's piece of a text block. Runs on whichever thread fills the buffer.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lines/line_copy.h"
#include "lines/line_list.h"

// What a copy may write past the room of its lines' text: the line end of a last line
// that has no separator (the longest is 4 bytes), then CopyLine's short_line.
inline constexpr std::size_t kept_lines_overrun = 4 + short_line;

// Room for the kept lines among lines first + 1 to end (1-based) of `lines`: a kept line
// and its line end take no more than the line and its separator, as the line end is the
// separator's length, and the last start stands a separator past the text's end.
inline std::size_t KeptLinesRoom(const LineStorage& lines, std::int64_t first, std::int64_t end) {
  return lines.Start(end) - lines.Start(first) + kept_lines_overrun;
}

template <std::size_t line_end_size, typename ForEachKept>
std::size_t CopyKeptLinesEnding(const LineStorage& lines, const char* text_end,
                                const char* line_end, ForEachKept for_each_kept, char* out) {
  char* at = out;
  for_each_kept([&](std::int64_t number) {
    at = CopyLine<line_end_size>(lines.Line(number), text_end, line_end, at);
  });
  return static_cast<std::size_t>(at - out);
}

// Copies to `out` the lines of `lines` that for_each_kept(visit) names, calling
// visit(number) for each kept line in input order, each followed by `line_end` (CR LF or
// its UTF-16 form); returns the bytes copied. `out` has KeptLinesRoom for the lines the
// kept ones lie among. No line is read at or past `text_end`, which lies no earlier than
// the end of the last kept line.
template <typename ForEachKept>
std::size_t CopyKeptLines(const LineStorage& lines, const char* text_end, std::string_view line_end,
                          ForEachKept for_each_kept, char* out) {
  // The line end's length fixed at compile time makes its copy one store.
  assert(line_end.size() == 2 || line_end.size() == 4);
  if (line_end.size() == 2)
    return CopyKeptLinesEnding<2>(lines, text_end, line_end.data(), for_each_kept, out);
  return CopyKeptLinesEnding<4>(lines, text_end, line_end.data(), for_each_kept, out);
}
