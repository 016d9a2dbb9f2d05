// A file's text cut into lines a block at a time, for the job that never holds the whole
// text: the same lines, by the same rules (text_encoding.h, split_text.h), as the split
// of the whole text in memory. Each block ends at its last line end; the bytes after it
// begin the next block, which then begins a line, and so a character and a unit: the
// rules look back no further than a line's beginning, so each block splits on its own.
// The text ends at the first NUL (U+0000 unit in UTF-16) or the file's end.
//
// Runs on the job's thread; the pool's workers search and split each block side by side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lines/line_list.h"
#include "lines/text_encoding.h"

class EncodingSettler;
class InputFile;
class WorkerPool;

class TextBlocks {
 public:
  // Reads `input` from its first byte, in blocks of about `block_bytes`, more where a line
  // is longer, and splits them by `encoding` (its `end` is not looked at). Each block's
  // lines go to `settler`, if any, which the encoding then came from.
  TextBlocks(InputFile& input, const TextEncoding& encoding, std::size_t block_bytes,
             EncodingSettler* settler = nullptr);

  // Reads and splits the next block, which holds one line at least; false once every
  // line was given, or when the read failed.
  bool Next(WorkerPool& pool);

  // The block's lines, numbered from 1 here and from lines_before() + 1 in the text.
  const LineStorage& lines() const { return storage_; }
  std::int64_t lines_before() const { return lines_before_; }

  // The file's bytes read so far.
  std::int64_t bytes_read() const { return read_at_; }
  bool failed() const { return failed_; }
  // Whether the settler settled another rule than `encoding` on the lines given so far:
  // then they are not the text's, and the text is to be read again by the new rule.
  bool settled_another_rule() const { return settled_another_rule_; }
  // Where the text ends in the file, once Next returned false without a failure.
  std::int64_t text_end() const { return buffer_at_ + static_cast<std::int64_t>(have_); }

 private:
  void KeepTheRest();
  void ReadMore(WorkerPool& pool);
  void SplitBlock(WorkerPool& pool);

  InputFile& input_;
  const TextEncoding encoding_;
  EncodingSettler* const settler_;
  const std::size_t block_bytes_;
  const std::int64_t size_;
  LineStorage storage_;         // its text is the block's buffer
  std::int64_t buffer_at_ = 0;  // the file's offset of the buffer's first byte
  std::size_t have_ = 0;        // bytes of the text in the buffer
  std::size_t taken_ = 0;       // of them, those in the block's lines
  std::size_t begin_;           // the text's first byte in the buffer: after any mark
  std::int64_t read_at_ = 0;    // the next byte of the file to read
  std::int64_t lines_before_ = 0;
  bool ended_ = false;  // every byte of the text is in the buffer or was given
  bool given_all_ = false;
  bool failed_ = false;
  bool settled_another_rule_ = false;
};
