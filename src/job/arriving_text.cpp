#include "job/arriving_text.h"

#include <algorithm>

#include "base/large_pages.h"
#include "base/thread_start_hook.h"
#include "files/file_access.h"

namespace {

// Blocks small enough that the job starts on the first soon, large enough that a block
// is one request to the disk.
constexpr std::size_t block_size = 4 << 20;

// Writes a zero into every page of fresh memory, so that the system maps each page in at
// its first write. A read into a page that has not been written yet may fault twice:
// once mapping the shared zero page for a probe that reads it, and once more, with a
// flush of every processor's address cache, when the data is written. The system clears
// each fresh page too, which is why a few readers share the file: the clearing is most of
// a read from the cache.
constexpr std::size_t page_bytes = 4096;

void TouchPages(char* bytes, std::size_t size) {
  for (std::size_t at = 0; at < size; at += page_bytes)
    bytes[at] = 0;
}

}  // namespace

ArrivingText::ArrivingText(InputFile& input, ByteBuffer& buffer, std::int32_t readers) {
  buffer = input.TakeWhole();
  if (!buffer.empty()) {
    arrived_ = end_ = buffer.size();
    ended_ = true;
    return;
  }
  buffer = ByteBuffer::TryAllocate(static_cast<std::size_t>(input.Size()));
  if (buffer.empty()) {
    ended_ = failed_ = true;
    return;
  }
  PreferLargePages(buffer.data(), buffer.size());
  end_ = buffer.size();
  const std::size_t blocks = (buffer.size() + block_size - 1) / block_size;
  block_got_.assign(blocks, 0);
  block_done_.assign(blocks, false);
  // Counted before any starts: each one counts itself out as it ends.
  const std::int32_t count =
      std::clamp<std::int32_t>(readers, 1, static_cast<std::int32_t>(blocks));
  readers_left_ = count;
  for (std::int32_t r = 0; r < count; ++r) {
    readers_.emplace_back([this, &input, bytes = buffer.data(), size = buffer.size()] {
      RunThreadStartHook();  // as the pool's workers and the writer do
      ReadBlocks(input, bytes, size);
    });
  }
}

ArrivingText::~ArrivingText() {
  for (std::thread& reader : readers_)
    reader.join();
}

void ArrivingText::ReadBlocks(InputFile& input, char* bytes, std::size_t size) {
  std::unique_lock<SystemMutex> lock(mutex_);
  while (!failed_ && next_block_ < block_got_.size() && next_block_ * block_size < end_) {
    const std::size_t block = next_block_++;
    lock.unlock();
    const std::size_t at = block * block_size;
    const std::size_t wanted = std::min(block_size, size - at);
    TouchPages(bytes + at, wanted);
    std::size_t got = 0;
    std::int64_t read = 0;
    while (got < wanted) {
      read = input.Read(static_cast<std::int64_t>(at + got), bytes + at + got,
                        static_cast<std::int64_t>(wanted - got));
      if (read <= 0)
        break;  // failed, or the file ended early
      got += static_cast<std::size_t>(read);
      if (got < wanted) {
        // A part of a block, which the job may take if it is next.
        std::lock_guard<SystemMutex> part(mutex_);
        block_got_[block] = got;
        Advance(size);
        arrived_more_.NotifyAll();
      }
    }
    lock.lock();
    failed_ = failed_ || read < 0;
    block_got_[block] = got;
    block_done_[block] = true;
    if (got < wanted)
      end_ = std::min(end_, at + got);  // came short: the file ends there
    Advance(size);
    arrived_more_.NotifyAll();
  }
  if (--readers_left_ == 0) {
    ended_ = true;
    arrived_more_.NotifyAll();
  }
}

void ArrivingText::Advance(std::size_t size) {
  for (std::size_t b = arrived_ / block_size; b < block_got_.size(); ++b) {
    const std::size_t at = b * block_size;
    arrived_ = std::max(arrived_, std::min(end_, at + block_got_[b]));
    if (!block_done_[b] || arrived_ < std::min(at + block_size, size))
      break;  // the first block not whole yet, or where the file ended
  }
}

ArrivingText::State ArrivingText::WaitBeyond(std::size_t have) {
  std::unique_lock<SystemMutex> lock(mutex_);
  arrived_more_.Wait(lock, [&] { return arrived_ > have || ended_; });
  return {arrived_, ended_, failed_};
}

ArrivingText::State ArrivingText::Now() {
  std::lock_guard<SystemMutex> lock(mutex_);
  return {arrived_, ended_, failed_};
}
