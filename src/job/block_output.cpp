#include "job/block_output.h"

BlockOutput::BlockOutput(FileAccess& files, const std::string& name, std::string_view bom,
                         std::string_view line_end)
    : file_(files.CreateOutputFile(name)),
      line_end_(line_end),
      block_(new char[output_block_bytes + short_line]),
      written_(file_ != nullptr) {
  Put(bom.data(), bom.size());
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
