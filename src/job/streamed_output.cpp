#include "job/streamed_output.h"

#include <algorithm>
#include <cassert>

#include "job/line_copy.h"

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
    file_ = files_.CreateOutputFile(name_);
    written_ = file_ != nullptr;
    block_.reset(new char[output_block_bytes + short_line]);
    if (written_)
      Put(bom_.data(), bom_.size());
    kept_ = &kept;
    writer_ = std::thread([this] { WriteAll(); });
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

bool StreamedOutput::Commit() {
  if (!writer_.joinable())
    return false;
  {
    std::lock_guard<SystemMutex> lock(mutex_);
    last_handed_over_ = true;
  }
  handed_over_.NotifyOne();
  writer_.join();
  return written_ && file_->Commit();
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
    mark_groups_written_.store(written_to, std::memory_order_relaxed);
  }
  Flush();
}

template <std::size_t line_end_size>
void StreamedOutput::WriteMarkGroups(std::int64_t first, std::int64_t end, std::size_t text_there) {
  const LineStorage& lines = kept_->storage();
  const char* const text_end = lines.text.data() + std::min(lines.text.size(), text_there);
  const char* const line_end = line_end_.data();
  char* const block = block_.get();
  // A few mark groups at a time, so that a failed write or a stop ends the work soon.
  constexpr std::int64_t groups_at_a_time = 1024;
  for (std::int64_t from = first; from < end && written_ && !stop_.load();
       from += groups_at_a_time) {
    kept_->ForEach(from, std::min(end, from + groups_at_a_time), [&](std::int64_t number) {
      const std::string_view line = lines.Line(number);
      if (block_used_ + line.size() + line_end_size > output_block_bytes) {
        Flush();
        // A line larger than a block goes out from where it stands, never copied.
        if (line.size() + line_end_size > output_block_bytes) {
          Put(line.data(), line.size());
          Put(line_end, line_end_size);
          return;
        }
      }
      block_used_ = CopyLine<line_end_size>(line, text_end, line_end, block + block_used_) - block;
    });
  }
}

void StreamedOutput::Put(const char* bytes, std::size_t size) {
  written_ = written_ && file_->Write(bytes, size);
}

void StreamedOutput::Flush() {
  if (block_used_ > 0)
    Put(block_.get(), block_used_);
  block_used_ = 0;
}
