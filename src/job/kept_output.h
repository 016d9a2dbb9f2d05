// The output's bytes: a byte-order mark, if the file had one, then every kept line
// followed by the line end (CR LF, or its UTF-16 form), in order, written to an open
// output file. Runs on the job's thread; the pool's workers assemble blocks of the
// output side by side while that thread writes the blocks before them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/progress_callback.h"
#include "filter/line_list.h"
#include "job/file_access.h"

class WorkerPool;

// True when every write succeeded. The file is neither committed nor removed here.
// `progress` hears the bytes written after each round of blocks.
bool WriteKeptLines(const KeptList& kept, std::string_view bom, std::string_view line_end,
                    OutputFile& file, WorkerPool& pool, const ProgressCallback& progress = {});

// The same a range of the kept list's words at a time, in order, as the filter decides
// them: the mark goes out first, then each range's lines. Writes until one write fails,
// and nothing after.
class KeptWriter {
 public:
  KeptWriter(OutputFile& file, std::string_view bom, std::string_view line_end, WorkerPool& pool);

  // The kept lines of words [first_word, end_word), whose bits are final; true while
  // every write succeeded. `progress` hears this range's bytes written. No byte of the
  // text from `text_there` on is read: the text may still be arriving there.
  bool WriteWords(const KeptList& kept, std::int64_t first_word, std::int64_t end_word,
                  const ProgressCallback& progress = {}, std::size_t text_there = SIZE_MAX);

  // Writes bytes as they are.
  bool Put(const char* bytes, std::size_t size);

  bool written() const { return written_; }

 private:
  OutputFile& file_;
  const std::string_view line_end_;
  WorkerPool& pool_;
  const std::int32_t per_round_;
  std::vector<std::unique_ptr<char[]>> buffers_;
  bool written_ = true;
};
