#include "job/arriving_text.h"

#include <algorithm>

#include "base/large_pages.h"
#include "job/file_access.h"

namespace {

// Writes a zero into every page of fresh memory, so that the system maps each page in at
// its first write. A read into a page that has not been written yet may fault twice:
// once mapping the shared zero page for a probe that reads it, and once more, with a
// flush of every processor's address cache, when the data is written.
constexpr std::size_t page_bytes = 4096;

void TouchPages(char* bytes, std::size_t size) {
  for (std::size_t at = 0; at < size; at += page_bytes)
    bytes[at] = 0;
}

}  // namespace

ArrivingText::ArrivingText(InputFile& input, ByteBuffer& buffer) {
  buffer = input.TakeWhole();
  if (!buffer.empty()) {
    arrived_ = buffer.size();
    ended_ = true;
    return;
  }
  buffer = ByteBuffer::TryAllocate(static_cast<std::size_t>(input.Size()));
  if (buffer.empty()) {
    ended_ = failed_ = true;
    return;
  }
  PreferLargePages(buffer.data(), buffer.size());
  reader_ = std::thread(
      [this, &input, bytes = buffer.data(), size = buffer.size()] { ReadAll(input, bytes, size); });
}

ArrivingText::~ArrivingText() {
  if (reader_.joinable())
    reader_.join();
}

void ArrivingText::ReadAll(InputFile& input, char* bytes, std::size_t size) {
  // Blocks small enough that the job starts on the first soon, large enough that a block
  // is one request to the disk.
  constexpr std::size_t block_bytes = 4 << 20;
  std::size_t at = 0;
  std::size_t touched = 0;  // pages before it are touched, and may hold bytes already
  bool failed = false;
  while (at < size) {
    const std::size_t wanted = std::min(block_bytes, size - at);
    if (touched < at + wanted) {
      TouchPages(bytes + touched, at + wanted - touched);
      touched += (at + wanted - touched + page_bytes - 1) / page_bytes * page_bytes;
    }
    const std::int64_t got =
        input.Read(static_cast<std::int64_t>(at), bytes + at, static_cast<std::int64_t>(wanted));
    if (got < 0) {
      failed = true;
      break;
    }
    if (got == 0)
      break;  // the file ended early
    at += static_cast<std::size_t>(got);
    if (at < size) {
      std::lock_guard<std::mutex> lock(mutex_);
      arrived_ = at;
      arrived_more_.notify_all();
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  arrived_ = at;
  failed_ = failed;
  ended_ = true;
  arrived_more_.notify_all();
}

ArrivingText::State ArrivingText::WaitBeyond(std::size_t have) {
  std::unique_lock<std::mutex> lock(mutex_);
  arrived_more_.wait(lock, [&] { return arrived_ > have || ended_; });
  return {arrived_, ended_, failed_};
}

ArrivingText::State ArrivingText::Now() {
  std::lock_guard<std::mutex> lock(mutex_);
  return {arrived_, ended_, failed_};
}
