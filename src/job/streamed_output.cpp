#include "job/streamed_output.h"

#include <algorithm>
#include <cassert>

StreamedOutput::StreamedOutput(FileAccess& files, std::string name, std::string_view bom,
                               std::string_view line_end)
    : files_(files), name_(std::move(name)), bom_(bom), line_end_(line_end) {
  assert(line_end.size() == 2 || line_end.size() == 4);
}

StreamedOutput::~StreamedOutput() {
  if (writer_.joinable()) {
    stop_.store(true);
    {
      std::lock_guard<SystemMutex> lock(mutex_);
      last_handed_over_ = true;
    }
    handed_over_.NotifyOne();
    writer_.join();
  }
}

void StreamedOutput::WriteUpTo(const KeptList& kept, std::int64_t end_mark_group,
                               std::size_t text_there) {
  if (!writer_.joinable()) {
    // Begun by the job's thread, which later commits: the file is made where the job
    // would make it, and the writer's thread only writes.
    output_ = std::make_unique<BlockOutput>(files_, name_, bom_, line_end_);
    kept_ = &kept;
    writer_ = std::thread([this] {
      WriteAll();
      TellEnded();
    });
  }
  {
    std::lock_guard<SystemMutex> lock(mutex_);
    assert(&kept == kept_);
    if (end_mark_group <= end_mark_group_)
      return;
    end_mark_group_ = end_mark_group;
    text_there_ = text_there;
  }
  handed_over_.NotifyOne();
}

bool StreamedOutput::Commit(JobProgress& progress) {
  if (!writer_.joinable())
    return false;
  std::int64_t all_mark_groups = 0;
  {
    std::lock_guard<SystemMutex> lock(mutex_);
    last_handed_over_ = true;
    all_mark_groups = end_mark_group_;
  }
  handed_over_.NotifyOne();
  // What is left to write may take long on a slow disk: the progress goes on meanwhile.
  for (std::int64_t shown = -1;;) {
    std::int64_t written = 0;
    bool ended = false;
    {
      std::unique_lock<SystemMutex> lock(mutex_);
      wrote_.Wait(lock, [&] { return writer_ended_ || mark_groups_written() != shown; });
      written = mark_groups_written();
      ended = writer_ended_;
    }
    progress.Report(JobStage::write, written, all_mark_groups);
    shown = written;
    if (ended)
      break;
  }
  writer_.join();
  return output_->Commit();
}

void StreamedOutput::TellWritten(std::int64_t mark_groups) {
  {
    std::lock_guard<SystemMutex> lock(mutex_);
    mark_groups_written_.store(mark_groups, std::memory_order_relaxed);
  }
  wrote_.NotifyOne();
}

void StreamedOutput::TellEnded() {
  {
    std::lock_guard<SystemMutex> lock(mutex_);
    writer_ended_ = true;
  }
  wrote_.NotifyOne();
}

void StreamedOutput::WriteAll() {
  std::int64_t written_to = 0;
  for (;;) {
    std::int64_t end_mark_group;
    std::size_t text_there;
    {
      std::unique_lock<SystemMutex> lock(mutex_);
      handed_over_.Wait(lock, [&] { return end_mark_group_ > written_to || last_handed_over_; });
      if (end_mark_group_ <= written_to)
        break;  // everything handed over is written
      end_mark_group = end_mark_group_;
      text_there = text_there_;
    }
    if (line_end_.size() == 2)
      WriteMarkGroups<2>(written_to, end_mark_group, text_there);
    else
      WriteMarkGroups<4>(written_to, end_mark_group, text_there);
    if (stop_.load())
      return;
    written_to = end_mark_group;
  }
  output_->Flush();
}

template <std::size_t line_end_size>
void StreamedOutput::WriteMarkGroups(std::int64_t first, std::int64_t end, std::size_t text_there) {
  const LineStorage& lines = kept_->storage();
  const char* const text_end = lines.text.data() + std::min(lines.text.size(), text_there);
  BlockOutput& output = *output_;
  // A few mark groups at a time, so that a failed write or a stop ends the work soon.
  constexpr std::int64_t groups_at_a_time = 1024;
  for (std::int64_t from = first; from < end && output.written() && !stop_.load();
       from += groups_at_a_time) {
    kept_->ForEach(from, std::min(end, from + groups_at_a_time), [&](std::int64_t number) {
      output.AddLine<line_end_size>(lines.Line(number), text_end);
    });
    TellWritten(std::min(end, from + groups_at_a_time));
  }
}
