// The output's bytes: a byte-order mark, if the file had one, then every kept line
// followed by the line end (CR LF, or its UTF-16 form), in order. They are written while
// the filter still decides later lines: the job hands over how many mark groups of the
// kept list are final, and a thread of the writer's own puts their lines into blocks of
// about half a MiB and writes them, so that the disk works while the filter does.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "base/system_wait.h"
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
  // Stops the writing; the temporary file goes unless Commit put it in place.
  ~StreamedOutput();
  StreamedOutput(const StreamedOutput&) = delete;
  StreamedOutput& operator=(const StreamedOutput&) = delete;

  // The first `end_mark_group` mark groups of `kept` are final, and the text before
  // `text_there` is there: their lines are written next. Returns at once. The same `kept`
  // every time: the writer's thread reads it from the first call until Commit returns or
  // this is destroyed, so it stays where it is until then.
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
  void WriteAll();
  void TellWritten(std::int64_t mark_groups);
  void TellEnded();
  template <std::size_t line_end_size>
  void WriteMarkGroups(std::int64_t first, std::int64_t end, std::size_t text_there);

  // Set on the job's thread before the writer starts, then only read.
  FileAccess& files_;
  const std::string name_;
  const std::string_view bom_;
  const std::string_view line_end_;
  const KeptList* kept_ = nullptr;

  // The writer's alone while it runs; the job's thread makes it before it starts, and
  // looks at it again only once it joined.
  std::unique_ptr<BlockOutput> output_;

  // Guards what the job's thread hands over, which the writer takes, and the writer's end.
  SystemMutex mutex_;
  SystemCondition handed_over_;  // told at each hand-over and at the last
  std::int64_t end_mark_group_ = 0;
  std::size_t text_there_ = 0;
  bool last_handed_over_ = false;
  SystemCondition wrote_;  // told as the writer gets on, and at its end
  bool writer_ended_ = false;

  // No lock: the destructor's stop, which the writer looks at every few mark groups. The
  // writer's count for the progress orders nothing; it changes under the mutex, so that
  // Commit's wait for it misses no change, but may be read without.
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> mark_groups_written_{0};

  std::thread writer_;  // the job's thread's
};
