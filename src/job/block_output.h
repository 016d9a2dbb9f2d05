// The output file written in order by one thread: the byte-order mark first, then each
// kept line and its line end, gathered in blocks of output_block_bytes, one system call
// each. StreamedOutput adds lines through it on its writer's thread; the partitioned job
// adds the bytes its workers gathered, on its background writer's thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_access.h"
#include "lines/line_copy.h"

class BlockOutput {
 public:
  // Begins the output `name`: its temporary file, then the mark.
  BlockOutput(FileAccess& files, const std::string& name, std::string_view bom,
              std::string_view line_end);
  BlockOutput(const BlockOutput&) = delete;
  BlockOutput& operator=(const BlockOutput&) = delete;

  // `line`, whose text may be read up to `text_end`, and the line end, whose length is
  // `line_end_size`; a caller looks at written() itself now and then.
  template <std::size_t line_end_size>
  void AddLine(std::string_view line, const char* text_end) {
    if (block_used_ + line.size() + line_end_size > output_block_bytes) {
      Flush();
      // A line larger than a block goes out from where it stands, never copied.
      if (line.size() + line_end_size > output_block_bytes) {
        Put(line.data(), line.size());
        Put(line_end_.data(), line_end_size);
        return;
      }
    }
    char* const block = block_.get();
    block_used_ = static_cast<std::size_t>(
        CopyLine<line_end_size>(line, text_end, line_end_.data(), block + block_used_) - block);
  }

  // Bytes already made of lines and line ends, after what the block holds.
  void AddBytes(const char* bytes, std::size_t size) {
    Flush();
    Put(bytes, size);
  }

  // Every write so far succeeded.
  bool written() const { return written_; }

  // Writes what the block holds.
  void Flush();

  // Writes what is left and puts the output in place; true only when every step
  // succeeded. Called once. Unless it succeeded, the temporary file goes with this.
  bool Commit();

 private:
  void Put(const char* bytes, std::size_t size);

  std::unique_ptr<OutputFile> file_;
  const std::string_view line_end_;
  std::unique_ptr<char[]> block_;
  std::size_t block_used_ = 0;
  bool written_;  // every write so far succeeded
};
