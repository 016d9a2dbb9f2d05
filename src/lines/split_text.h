// Cuts a file's text into lines at a separator, by one of the rules below.
//
// The two-byte rule (the ANSI code page's): every byte of 0x80 or above begins a
// two-byte character, so a separator whose first byte is that character's second byte
// does not count. Whether a byte is a second byte follows from the run of bytes of 0x80
// or above just before it: an odd run ends in a first byte. Examples, with "\r\n":
//   "a\r\nb\r\n"        -> "a", "b"        (a separator at the end adds no empty line)
//   "\r\n\r\nx"         -> "", "", "x"     (empty lines count)
//   "\xB0\r\nb"         -> "\xB0\r\nb"     (the CR is the second byte of a character)
//   "\xB0\xA1\r\nb"     -> "\xB0\xA1", "b" (a whole character, then a separator)
//   "a\rb\nc"           -> "a\rb\nc"       (a lone CR or LF is no separator)
// Every separator counts in UTF-8, whose bytes never pair like that:
//   "\xE4\xB8\xAD\r\nb" -> "\xE4\xB8\xAD", "b"
// In UTF-16 only separators of whole units count, those an even number of bytes after
// the text's beginning: with "\r\0\n\0", "a\0\r\0\n\0b\0" gives "a\0", "b\0", but
// "A\r\0\n\0B" stays one line (its units are U+0D41, U+0A00 and a lone byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/byte_buffer.h"
#include "lines/line_list.h"

class WorkerPool;

enum class SplitRule {
  two_byte,
  every_separator,
  whole_units,
  // Every separator, noting whether the two-byte rule would pass over any (hides_one).
  // Both rules give the same lines unless a separator follows a lead byte, which in
  // valid text of a double-byte code page never happens; only then does it matter
  // whether the whole text is UTF-8 (EncodingSettler).
  two_byte_unless_utf8,
};

// Cuts a text into lines as its bytes come, into the storage's text, which is allocated
// whole beforehand. `separator` must begin below 0x80 and cannot overlap itself: "\r\n"
// and its UTF-16 forms. No allocation per line: the lines stay where they are in the
// text, their starts in room reserved for the most the text can hold. The pool's workers
// search pieces of each new stretch side by side.
class LineSplitter {
 public:
  // The most lines a text of `bytes` bytes can hold.
  static std::int64_t MostLines(std::size_t bytes, std::string_view separator);

  // The text begins at `begin` in storage.text (the bytes before it are a byte-order
  // mark, part of no line) and ends at `most_end` at most; makes the storage's starts.
  LineSplitter(LineStorage& storage, std::size_t begin, std::size_t most_end,
               std::string_view separator, SplitRule rule);

  // The text's bytes before `available` (counted from the buffer's beginning) are there:
  // the lines that end before it join the storage's lines.
  void Split(std::size_t available, WorkerPool& pool);

  // The text ends at `end`, and every byte before it went through Split: the bytes
  // after the last separator become the last line.
  void Finish(std::size_t end);

  // Under two_byte_unless_utf8: whether a separator taken so far is one that the
  // two-byte rule passes over.
  bool hides_one() const { return hides_one_; }

 private:
  static std::size_t WrapPosition(std::int32_t wrap);
  std::size_t WrapCandidate(std::int32_t wrap) const;
  // Finds the separators that begin at candidates [next_, last) of the text's first
  // `size` bytes, none of them past a multiple of 4 GiB from the one before; the final
  // step also fixes the starts' room at its size.
  void SplitWithinWrap(std::size_t size, std::size_t last, bool final_step, WorkerPool& pool);
  // Where piece `piece` of `pieces` begins among the step's candidates [next_, last).
  std::size_t PieceStart(std::size_t last, std::int32_t pieces, std::int32_t piece) const;
  // The step's first part: first[w + 1] becomes the number of separators in piece w,
  // for first.size() - 1 pieces.
  void CountPieces(std::size_t size, std::size_t last, std::vector<std::int64_t>& first,
                   WorkerPool& pool) const;
  // The second: each piece's starts, from first[w] on, which are the counts' sums now.
  void WritePieces(std::size_t size, std::size_t last, const std::vector<std::int64_t>& first,
                   WorkerPool& pool);

  LineStorage& storage_;
  const std::size_t begin_;
  const std::size_t most_end_;
  const std::string_view separator_;
  const SplitRule rule_;
  std::size_t next_ = 0;      // the first candidate not searched yet, from the text's begin
  std::size_t last_end_ = 0;  // of the last separator found, from the text's begin
  std::int32_t wraps_reached_ = 0;
  bool hides_one_ = false;
};

// The lines of a text that is all there, as LineSplitter cuts them: `text`'s bytes from
// `begin` on.
LineList SplitText(ByteBuffer text, std::size_t begin, std::string_view separator, SplitRule rule,
                   WorkerPool& pool);
