// The one place where a text's rule is settled, as its lines are split. The byte-order
// mark names a rule first (EncodingFromBom); what the split then shows can change it
// once, and no later text undoes the change:
//   - after a UTF-8 mark, bytes that are not UTF-8 make the file ANSI text from its first
//     byte on, the mark part of the first line;
//   - without a mark, a CR LF that the two-byte rule passes over (hides_one), in a text
//     that is not UTF-8, makes the two-byte rule the text's.
// Either way the split starts over from the text's first byte under the new rule.
//
// Used by the job's thread alone; the pool's workers check for UTF-8 side by side.
#pragma once

#include <cstddef>

#include "lines/text_encoding.h"

class WorkerPool;

// The file's first bytes that hold any byte-order mark.
inline constexpr std::size_t bom_bytes = 3;

class EncodingSettler {
 public:
  // `first` holds the file's first bom_bytes bytes, or all of a shorter file. With
  // `looks_back`, the parts given stay where they are, one after the other in one buffer,
  // so a part is checked only once its answer matters (a text without a mark that hides
  // no CR LF is never checked); without it, every part whose answer may come to matter is
  // checked as it is given.
  EncodingSettler(const char* first, std::size_t size, bool looks_back);

  // The rule to split by now.
  const TextEncoding& encoding() const { return encoding_; }

  // The split cut the text's next `size` bytes, at `part`, right after the part given
  // before, into whole lines by encoding(), or they end the text; `hides_one` says whether
  // it passed over a CR LF the two-byte rule would not take. True when this settles
  // another rule: encoding() is then the new one, for good.
  bool Take(const char* part, std::size_t size, bool hides_one, WorkerPool& pool);

  // The text's encoding once every part of it was taken and it ends at `end`, the first
  // NUL (U+0000 unit in UTF-16) or the file's end.
  TextEncoding Whole(std::size_t end) const;

 private:
  bool AsksForUtf8() const;

  TextEncoding encoding_;
  const bool looks_back_;
  bool hides_one_ = false;
  bool utf8_ = true;                 // of the parts checked
  const char* unchecked_ = nullptr;  // looks_back_: the first part not yet checked
};
