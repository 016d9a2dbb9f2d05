// The output's bytes: a byte-order mark, if the file had one, then every kept line
// followed by the line end (CR LF, or its UTF-16 form), in order. They are written while
// the filter still decides later lines: the job hands over how many mark groups of the
// kept list are final, its thread cuts their lines into runs of about half a MiB of text,
// and the job's one writer (BackgroundWriter) copies each run's kept lines into a buffer
// (kept_lines.h) and writes them, so that the disk works while the filter does.
//
//   step        run by               reads                         writes
//   WriteUpTo   the job's thread     the starts of the lines that  the runs, handed to the
//                                    it hands over                 writer in order
//   a run       the writer's thread  its lines' kept bits, starts  the buffer, the output
//                                    and text                      file, the count written
//   Commit      the job's thread     the count written             the progress; the output
//                                                                  in place
// A run sees what the job's thread wrote before it handed it (background_writer.h), and
// no one writes its lines' bits, starts or text again. The first WriteUpTo creates the
// temporary file and writes the mark, on the job's thread; Commit puts it in place once
// the writer wrote every run.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/background_writer.h"
#include "files/file_access.h"
#include "filter/kept_list.h"
#include "job/block_output.h"
#include "job/job_progress.h"

class StreamedOutput {
 public:
  // The output `name` begins at the first hand-over: its temporary file, then the
  // byte-order mark.
  StreamedOutput(FileAccess& files, std::string name, std::string_view bom,
                 std::string_view line_end);
  // Stops the writing: the run under way ends, those after it are dropped unwritten, and
  // the temporary file goes unless Commit put it in place.
  ~StreamedOutput();
  StreamedOutput(const StreamedOutput&) = delete;
  StreamedOutput& operator=(const StreamedOutput&) = delete;

  // The first `end_mark_group` mark groups of `kept` are final, and the text before
  // `text_there` is there: their lines are written next. The first call creates the
  // output's temporary file and writes the mark; each call hands its runs to the writer
  // and returns without waiting for them. A call that adds no mark group does nothing.
  // The same `kept` every time: the writer reads it from the first call until Commit
  // returns or this is destroyed, so it stays where it is until then.
  void WriteUpTo(const KeptList& kept, std::int64_t end_mark_group, std::size_t text_there);

  // Waits until every line handed over is written, telling `progress` how far the write
  // got meanwhile, then puts the output in place. True only when every step succeeded;
  // called once, after the last hand-over.
  bool Commit(JobProgress& progress);

  // The mark groups written so far; any thread may ask.
  std::int64_t mark_groups_written() const {
    return mark_groups_written_.load(std::memory_order_relaxed);
  }

 private:
  // Lines first + 1 to end, whose text is there up to text_there; once they are written,
  // so are the first end_mark_group mark groups.
  struct Run {
    std::int64_t first, end, end_mark_group;
    std::size_t text_there;
  };
  std::int64_t RunEnd(const LineStorage& lines, std::int64_t first, std::int64_t end) const;
  bool Write(const Run& run);

  // The job's thread's, set before any run is handed, then only read by the writer.
  FileAccess& files_;
  const std::string name_;
  const std::string_view bom_;
  const std::string_view line_end_;
  const KeptList* kept_ = nullptr;
  std::int64_t handed_mark_groups_ = 0;  // the job's thread's alone
  std::int64_t handed_lines_ = 0;        // the job's thread's alone

  // Made by the job's thread at the first hand-over; then the writer's, but for Commit,
  // which uses the output once the writer wrote every run.
  std::unique_ptr<BlockOutput> output_;
  std::unique_ptr<char[]> buffer_;  // a run's kept lines

  // No lock: the destructor's stop, which each run looks at first, and the writer's count
  // for the progress, which orders nothing.
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> mark_groups_written_{0};

  // Made at the first hand-over, and last, so that it ends before what its runs use.
  std::unique_ptr<BackgroundWriter> writer_;
};
