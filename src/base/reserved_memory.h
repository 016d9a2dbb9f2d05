// A region whose address room is reserved up front for the most it can ever hold, while
// memory is taken from the system only as the region grows: a list whose length is not
// known beforehand can then be written in place, never moved, and costs what it holds.
// Windows would otherwise charge a large allocation whole against the page file.
//
// Memory committed by Grow reads as zero at first, on every system. A region read at
// random may be advised for large pages (PreferLargePages) before it first grows; the
// large page that holds its end is then resident whole, unless GrowToFinalSize stopped
// short of it. One thread grows the region; Grow never moves or touches the bytes before,
// so other threads may read those meanwhile. When the system refuses the room or its
// memory, the region does what a failed `new` does: it calls the installed new handler
// and tries again, or throws std::bad_alloc when there is none.
#pragma once

#include <cstddef>

class ReservedMemory {
 public:
  ReservedMemory() = default;
  explicit ReservedMemory(std::size_t most_bytes);
  ReservedMemory(ReservedMemory&& other) noexcept;
  ReservedMemory& operator=(ReservedMemory&& other) noexcept;
  ~ReservedMemory();

  void* data() const { return base_; }
  // The bytes usable from data() on, at least those asked of Grow.
  std::size_t committed() const { return committed_; }

  // Makes the first `bytes` usable, no more than the room. Memory comes in steps of
  // `commit_step` at least, so that growth costs few system calls.
  void Grow(std::size_t bytes) {
    if (bytes > committed_)
      CommitPages(bytes, true);
  }

  // The same for the region's last growth: memory comes no further than the unit that
  // holds the end of `bytes`, so that a large page the region will not fill is not made
  // whole.
  void GrowToFinalSize(std::size_t bytes) {
    if (bytes > committed_)
      CommitPages(bytes, false);
  }

  static constexpr std::size_t commit_step = 2 << 20;

 private:
  void CommitPages(std::size_t bytes, bool whole_steps);
  void Release();

  // The system's part, one file per system. Reserve returns null when refused.
  static void* ReserveRoom(std::size_t bytes);
  static bool CommitRoom(void* at, std::size_t bytes);
  static void ReleaseRoom(void* base, std::size_t bytes);

  char* base_ = nullptr;
  std::size_t room_ = 0;
  std::size_t committed_ = 0;
};
