/*
 * Carries one flag through every write and the commit: a file that could not be created or a
 * failed write clears it for good.
 */
#include "job/block_output.h"

BlockOutput::BlockOutput(FileAccess& files, const std::string& name, std::string_view bom,
                         std::string_view line_end)
    : file_(files.CreateOutputFile(name)), line_end_(line_end), written_(file_ != nullptr) {
  AddBytes(bom.data(), bom.size());
}

bool BlockOutput::Commit() {
  return written_ && file_->Commit();
}

void BlockOutput::AddBytes(const char* bytes, std::size_t size) {
  written_ = written_ && (size == 0 || file_->Write(bytes, size));
}
