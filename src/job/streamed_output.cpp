#include "job/streamed_output.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "job/kept_lines.h"

namespace {

// A run holds no more text than this, so that its kept lines go out in one system call
// and a stop or a failed write ends the work soon; and no more mark groups than this, so
// that the progress moves on every few hundred KiB.
constexpr std::size_t run_bytes = 512 << 10;
constexpr std::int64_t run_mark_groups = 1024;

constexpr std::size_t buffer_bytes = run_bytes + kept_lines_overrun;

}  // namespace

StreamedOutput::StreamedOutput(FileAccess& files, std::string name, std::string_view bom,
                               std::string_view line_end)
    : files_(files), name_(std::move(name)), bom_(bom), line_end_(line_end) {
  assert(line_end.size() == 2 || line_end.size() == 4);
}

// The writer, made last, goes first: the run under way ends, and the next one, seeing the
// stop, fails, so that the writer drops the rest without running them.
StreamedOutput::~StreamedOutput() {
  stop_.store(true, std::memory_order_relaxed);
}

void StreamedOutput::WriteUpTo(const KeptList& kept, std::int64_t end_mark_group,
                               std::size_t text_there) {
  if (writer_ == nullptr) {
    // Begun by the job's thread, which later commits: the file is made where the job
    // would make it, and the writer's thread only writes.
    output_ = std::make_unique<BlockOutput>(files_, name_, bom_, line_end_);
    buffer_.reset(new char[buffer_bytes]);
    kept_ = &kept;
    writer_ = std::make_unique<BackgroundWriter>();
  }
  assert(&kept == kept_);
  if (end_mark_group <= handed_mark_groups_)
    return;
  // Only the last hand-over ends inside a mark group: the one of the text's last lines.
  const LineStorage& lines = kept.storage();
  const std::int64_t end = std::min(end_mark_group * mark_group_lines, lines.Count());
  for (std::int64_t first = handed_lines_; first < end;) {
    const std::int64_t run_end = RunEnd(lines, first, end);
    const Run run{first, run_end, run_end == end ? end_mark_group : run_end / mark_group_lines,
                  text_there};
    writer_->Hand([this, run] { return Write(run); });
    first = run_end;
  }
  handed_mark_groups_ = end_mark_group;
  handed_lines_ = end;
}

bool StreamedOutput::Commit(JobProgress& progress) {
  if (writer_ == nullptr)
    return false;
  // What is left to write may take long on a slow disk: the progress goes on meanwhile.
  std::int64_t runs_left = std::numeric_limits<std::int64_t>::max();
  do {
    runs_left = writer_->WaitUntilFewer(runs_left);
    progress.Report(JobStage::write, mark_groups_written(), handed_mark_groups_);
  } while (runs_left > 0);
  return writer_->Wait() && output_->Commit();
}

// Where the run that begins after line `first` ends, no later than line `end`: after the
// most whole mark groups whose text fits the buffer, or the most lines if no mark group
// does, or else after the one line.
std::int64_t StreamedOutput::RunEnd(const LineStorage& lines, std::int64_t first,
                                    std::int64_t end) const {
  // The last line that fits, found among the starts, which only rise.
  const std::size_t from = lines.Start(first);
  std::int64_t fits = first;
  for (std::int64_t above = std::min(end, first + run_mark_groups * mark_group_lines);
       fits < above;) {
    const std::int64_t middle = above - (above - fits) / 2;
    if (lines.Start(middle) - from <= run_bytes)
      fits = middle;
    else
      above = middle - 1;
  }
  if (fits == first)
    return first + 1;
  const std::int64_t whole_mark_groups = fits / mark_group_lines * mark_group_lines;
  return fits == end || whole_mark_groups <= first ? fits : whole_mark_groups;
}

// On the writer's thread.
bool StreamedOutput::Write(const Run& run) {
  if (stop_.load(std::memory_order_relaxed))
    return false;
  const LineStorage& lines = kept_->storage();
  const auto for_each_kept = [&](auto visit) {
    kept_->ForEach(run.first / mark_group_lines,
                   (run.end + mark_group_lines - 1) / mark_group_lines, [&](std::int64_t number) {
                     if (number > run.first && number <= run.end)
                       visit(number);
                   });
  };
  if (KeptLinesRoom(lines, run.first, run.end) > buffer_bytes) {
    // One line larger than the buffer goes out from where it stands, never copied.
    for_each_kept([&](std::int64_t number) { output_->AddLine(lines.Line(number)); });
  } else {
    const char* const text_end = lines.text.data() + std::min(lines.text.size(), run.text_there);
    char* const buffer = buffer_.get();
    output_->AddBytes(buffer, CopyKeptLines(lines, text_end, line_end_, for_each_kept, buffer));
  }
  mark_groups_written_.store(run.end_mark_group, std::memory_order_relaxed);
  return output_->written();
}
