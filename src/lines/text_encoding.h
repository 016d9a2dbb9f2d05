// How the job reads a file's bytes as text. A byte-order mark at the start names the
// encoding:
//   FF FE, FE FF  UTF-16, little- or big-endian: the text is the 16-bit units after the
//                 mark up to the first U+0000, and lines end at U+000D U+000A;
//   EF BB BF      UTF-8, when the text after it is valid UTF-8: lines end at every CR LF;
//   none          the bytes before the first NUL, lines ending at CR LF: every one when
//                 the text is valid UTF-8, else as the ANSI code page's two-byte
//                 characters let them.
// The output keeps the encoding: the mark first, then each line and its line end.
// EncodingSettler settles the rule as the text is split.
#pragma once

#include <cstddef>
#include <string_view>

#include "lines/split_text.h"

class WorkerPool;

// The line ends, which also end every line of the output.
inline constexpr std::string_view crlf = "\r\n";
inline constexpr std::string_view crlf_utf16le{"\r\0\n\0", 4};
inline constexpr std::string_view crlf_utf16be{"\0\r\0\n", 4};

struct TextEncoding {
  std::string_view bom;  // the file's byte-order mark, or empty
  std::size_t end = 0;   // the text is the file's bytes [bom.size(), end)
  SplitRule rule = SplitRule::two_byte_unless_utf8;
  std::string_view line_end = crlf;

  bool EmptyText() const { return end == bom.size(); }
};

// Where the first U+0000 unit of bytes[begin, size) is, the units counted from `begin`,
// or `size` when there is none.
std::size_t FindZeroUnit(const char* bytes, std::size_t begin, std::size_t size, WorkerPool& pool);

// Where the text ends among bytes[from, to): at the first NUL byte, or in UTF-16 at the
// first U+0000 unit, its units counted from `from`; `to` when there is none.
std::size_t FindTextEnd(const TextEncoding& encoding, const char* bytes, std::size_t from,
                        std::size_t to, WorkerPool& pool);

// The encoding that the byte-order mark among a file's first `size` bytes (3 or more,
// or all of them) names, for a text that is still arriving: a text after a UTF-8 mark is
// taken to be valid UTF-8, and one without a mark is split at every CR LF, which only
// the text can confirm (EncodingSettler). `end` is left 0.
TextEncoding EncodingFromBom(const char* bytes, std::size_t size);
