// The output file, written in order: the byte-order mark first, then blocks of kept lines
// with their line ends, gathered beforehand (kept_lines.h), one system call each. The
// job's thread creates it, which writes the mark, and commits it; in between, the job's
// writer (BackgroundWriter) alone adds to it: StreamedOutput's runs in memory, the
// gathered text blocks in partitions.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_access.h"

class BlockOutput {
 public:
  // Begins the output `name`: its temporary file, then the mark.
  BlockOutput(FileAccess& files, const std::string& name, std::string_view bom,
              std::string_view line_end);
  BlockOutput(const BlockOutput&) = delete;
  BlockOutput& operator=(const BlockOutput&) = delete;

  // Bytes already made of lines and line ends; nothing once a write failed.
  void AddBytes(const char* bytes, std::size_t size);

  // A line too long to gather, from where it stands, then the line end.
  void AddLine(std::string_view line) {
    AddBytes(line.data(), line.size());
    AddBytes(line_end_.data(), line_end_.size());
  }

  // Every write so far succeeded.
  bool written() const { return written_; }

  // Puts the output in place; true only when every step succeeded. Called once. Unless
  // it succeeded, the temporary file goes with this.
  bool Commit();

 private:
  std::unique_ptr<OutputFile> file_;
  const std::string_view line_end_;
  bool written_;  // every write so far succeeded
};
