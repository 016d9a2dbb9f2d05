#include "job/block_output.h"

#include "job/line_copy.h"

BlockOutput::BlockOutput(FileAccess& files, const std::string& name, std::string_view bom,
                         std::string_view line_end)
    : file_(files.CreateOutputFile(name)),
      line_end_(line_end),
      block_(new char[output_block_bytes + short_line]),
      written_(file_ != nullptr) {
  Put(bom.data(), bom.size());
}

void BlockOutput::Add(std::string_view line, const char* text_end) {
  if (!written_)
    return;
  if (block_used_ + line.size() + line_end_.size() > output_block_bytes) {
    Flush();
    // A line larger than a block goes out from where it stands, never copied.
    if (line.size() + line_end_.size() > output_block_bytes) {
      Put(line.data(), line.size());
      Put(line_end_.data(), line_end_.size());
      return;
    }
  }
  char* const at = block_.get() + block_used_;
  char* const after = line_end_.size() == 2 ? CopyLine<2>(line, text_end, line_end_.data(), at)
                                            : CopyLine<4>(line, text_end, line_end_.data(), at);
  block_used_ = static_cast<std::size_t>(after - block_.get());
}

bool BlockOutput::Commit() {
  Flush();
  return written_ && file_->Commit();
}

void BlockOutput::Put(const char* bytes, std::size_t size) {
  written_ = written_ && (size == 0 || file_->Write(bytes, size));
}

void BlockOutput::Flush() {
  if (block_used_ > 0)
    Put(block_.get(), block_used_);
  block_used_ = 0;
}
