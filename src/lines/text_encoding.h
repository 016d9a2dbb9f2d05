// How the job reads a file's bytes as text. A byte-order mark at the start names the
// encoding:
//   FF FE, FE FF  UTF-16, little- or big-endian: the text is the 16-bit units after the
//                 mark up to the first U+0000, and lines end at U+000D U+000A;
//   EF BB BF      UTF-8, when the text after it is valid UTF-8: lines end at every CR LF;
//   none          the bytes before the first NUL, lines ending at CR LF: every one when
//                 the text is valid UTF-8, else as the ANSI code page's two-byte
//                 characters let them.
// The output keeps the encoding: the mark first, then each line and its line end.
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

// The encoding that the byte-order mark among a file's first `size` bytes (3 or more,
// or all of them) names, for a text that is still arriving: a text after a UTF-8 mark is
// taken to be valid UTF-8, and one without a mark is split at every CR LF, which only the
// whole text can confirm (WholeTextEncoding). `end` is left 0.
TextEncoding EncodingFromMark(const char* bytes, std::size_t size);

// The encoding of the whole text, the one place where its rule is settled, once the text
// is there: `from_mark` is what EncodingFromMark said, the text ends at `end` (the first
// NUL or U+0000 unit, or the file's end), and `hides_one` says whether the split saw a
// CR LF that the two-byte rule passes over. Bytes that are not UTF-8 after a UTF-8 mark
// make the file ANSI text from its first byte on, the mark part of the first line; a
// text without a mark that is not UTF-8 and hides a CR LF takes the two-byte rule. Else
// the mark's encoding stands. The bytes before `utf8_before` are known to be UTF-8, up
// to the end of a character; the pool's workers check the rest in pieces.
TextEncoding WholeTextEncoding(const TextEncoding& from_mark, std::size_t end, bool hides_one,
                               const char* bytes, WorkerPool& pool, std::size_t utf8_before = 0);

// Whether WholeTextEncoding will ask if the text is UTF-8: after a UTF-8 mark, or without
// a mark once the split saw a hidden CR LF. A part of the text that is not UTF-8 then
// settles the rule before the rest is there.
bool RuleAsksForUtf8(const TextEncoding& from_mark, bool hides_one);

// What WholeTextEncoding settles on when it asked and the text is not UTF-8.
TextEncoding NotUtf8Encoding(const TextEncoding& from_mark);

// The same for a text that was never whole in memory: `utf8` says whether it is valid
// UTF-8, and is looked at only where RuleAsksForUtf8. Given what a part of the text
// showed (a CR LF hidden, bytes that are not UTF-8), it tells already what the whole
// text's rule will be when it differs from the mark's: neither can be undone by more text.
TextEncoding WholeTextEncoding(const TextEncoding& from_mark, std::size_t end, bool hides_one,
                               bool utf8);
