#include "lines/encoding_settler.h"

#include "lines/utf8_check.h"

EncodingSettler::EncodingSettler(const char* first, std::size_t size, bool looks_back)
    : encoding_(EncodingFromBom(first, size)), looks_back_(looks_back) {}

// After a UTF-8 mark, or without one once a CR LF hid: then bytes that are not UTF-8
// settle the two-byte rule. A text already under it, and UTF-16, are asked nothing.
bool EncodingSettler::AsksForUtf8() const {
  return encoding_.rule == SplitRule::every_separator ||
         (encoding_.rule == SplitRule::two_byte_unless_utf8 && hides_one_);
}

bool EncodingSettler::Take(const char* part, std::size_t size, bool hides_one, WorkerPool& pool) {
  const bool may_ask = encoding_.rule == SplitRule::every_separator ||
                       encoding_.rule == SplitRule::two_byte_unless_utf8;
  if (!may_ask)
    return false;
  hides_one_ = hides_one_ || hides_one;
  if (looks_back_) {
    if (unchecked_ == nullptr)
      unchecked_ = part;
    if (!AsksForUtf8())
      return false;
    // A line end begins no character, so the parts together are whole characters.
    utf8_ = IsUtf8(unchecked_, static_cast<std::size_t>(part + size - unchecked_), pool);
    unchecked_ = part + size;
  } else if (utf8_) {
    utf8_ = IsUtf8(part, size, pool);
  }
  if (!AsksForUtf8() || utf8_)
    return false;
  encoding_.bom = {};
  encoding_.rule = SplitRule::two_byte;
  return true;
}

TextEncoding EncodingSettler::Whole(std::size_t end) const {
  TextEncoding whole = encoding_;
  whole.end = end;
  return whole;
}
