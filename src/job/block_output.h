// The output file written in order by the job's thread, for the partitioned job: the
// byte-order mark first, then each kept line and its line end, in blocks of
// output_block_bytes, the same bytes StreamedOutput writes.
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

  // `line`, whose text may be read up to `text_end`, and the line end.
  void Add(std::string_view line, const char* text_end);

  // Writes what is left and puts the output in place; true only when every step
  // succeeded. Called once. Unless it succeeded, the temporary file goes with this.
  bool Commit();

 private:
  void Put(const char* bytes, std::size_t size);
  void Flush();

  std::unique_ptr<OutputFile> file_;
  const std::string_view line_end_;
  std::unique_ptr<char[]> block_;
  std::size_t block_used_ = 0;
  bool written_;  // every write so far succeeded
};
