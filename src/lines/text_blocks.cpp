#include "lines/text_blocks.h"

#include <algorithm>
#include <cstring>

#include "base/needed_buffer.h"
#include "base/reads_side_by_side.h"
#include "files/file_access.h"
#include "lines/encoding_settler.h"
#include "lines/split_text.h"

namespace {

// A line's starts are 32-bit positions in its block.
constexpr std::size_t most_block_bytes = (std::size_t{1} << 31) - 1;

}  // namespace

TextBlocks::TextBlocks(InputFile& input, const TextEncoding& encoding, std::size_t block_bytes,
                       EncodingSettler* settler)
    : input_(input),
      encoding_(encoding),
      settler_(settler),
      // Even, so that every read but the last ends on a UTF-16 unit.
      block_bytes_(std::max<std::size_t>(block_bytes / 2 * 2, 16)),
      size_(input.Size()),
      begin_(encoding.bom.size()) {}

bool TextBlocks::Next(WorkerPool& pool) {
  if (given_all_ || failed_)
    return false;
  KeepTheRest();
  // A block holds one line at least: a longer line reads on, in ever larger steps.
  do {
    if (!ended_)
      ReadMore(pool);
    if (failed_)
      return false;
    SplitBlock(pool);
  } while (storage_.line_count == 0 && !ended_);
  given_all_ = ended_;
  return storage_.line_count > 0;
}

// The bytes after the block's last line move to the buffer's beginning.
void TextBlocks::KeepTheRest() {
  lines_before_ += storage_.line_count;
  storage_.line_count = 0;
  const std::size_t rest = have_ - taken_;
  if (taken_ > 0 && rest > 0)
    std::memmove(storage_.text.data(), storage_.text.data() + taken_, rest);
  buffer_at_ += static_cast<std::int64_t>(taken_);
  if (taken_ > 0)
    begin_ = 0;
  have_ = rest;
  taken_ = 0;
}

// Reads a block's bytes after those in the buffer, and looks among them for the NUL that
// ends the text.
void TextBlocks::ReadMore(WorkerPool& pool) {
  const auto left = static_cast<std::size_t>(size_ - read_at_);
  const std::size_t want = std::min(left, std::max(block_bytes_, have_ / 2 * 2));
  if (have_ + want > most_block_bytes) {
    failed_ = true;
    return;
  }
  if (storage_.text.size() < have_ + want) {
    ByteBuffer larger = NeededBuffer(std::max(have_ + want, block_bytes_));
    if (have_ > 0)
      std::memcpy(larger.data(), storage_.text.data(), have_);
    storage_.text = std::move(larger);
  }
  char* const bytes = storage_.text.data();
  const std::int64_t read = ReadSideBySide(
      static_cast<std::int64_t>(want), pool, [&](std::int64_t at, std::int64_t count) {
        return ReadUpTo(input_, read_at_ + at, bytes + have_ + at, count);
      });
  if (read < 0) {
    failed_ = true;
    return;
  }
  const auto got = static_cast<std::size_t>(read);
  read_at_ += static_cast<std::int64_t>(got);
  // The units of UTF-16 stand at even offsets in the file, as every read but the last
  // ends on one.
  const std::size_t nul = FindTextEnd(encoding_, bytes, have_, have_ + got, pool);
  ended_ = got < want || read_at_ == size_ || nul < have_ + got;
  have_ = std::min(nul, have_ + got);
}

void TextBlocks::SplitBlock(WorkerPool& pool) {
  LineSplitter splitter(storage_, begin_, have_, encoding_.line_end, encoding_.rule);
  splitter.Split(have_, pool);
  if (ended_)
    splitter.Finish(have_);
  taken_ = ended_ ? have_ : storage_.starts[storage_.line_count];
  // A block's lines end after a line end or at the text's end, so each block is a part
  // of whole characters for the settler.
  if (settler_ != nullptr && storage_.line_count > 0 && !settled_another_rule_) {
    settled_another_rule_ =
        settler_->Take(storage_.text.data() + begin_, taken_ - begin_, splitter.hides_one(), pool);
  }
}
