#include "base/reserved_memory.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>

#include "base/needed_buffer.h"

namespace {

// Rooms come in whole units of this, a multiple of every system's page and of the
// Windows reservation granule.
constexpr std::size_t room_unit = 64 << 10;

std::size_t RoundUp(std::size_t value, std::size_t unit) {
  return (value + unit - 1) / unit * unit;
}

}  // namespace

ReservedMemory::ReservedMemory(std::size_t most_bytes) {
  if (most_bytes == 0)
    return;
  UntilGiven([&] {
    // A room so large that its rounding overflows is refused like one the system refuses.
    if (most_bytes > static_cast<std::size_t>(-1) - room_unit)
      return false;
    room_ = RoundUp(most_bytes, room_unit);
    base_ = static_cast<char*>(ReserveRoom(room_));
    return base_ != nullptr;
  });
}

ReservedMemory::ReservedMemory(ReservedMemory&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      room_(std::exchange(other.room_, 0)),
      committed_(std::exchange(other.committed_, 0)) {}

ReservedMemory& ReservedMemory::operator=(ReservedMemory&& other) noexcept {
  if (this != &other) {
    Release();
    base_ = std::exchange(other.base_, nullptr);
    room_ = std::exchange(other.room_, 0);
    committed_ = std::exchange(other.committed_, 0);
  }
  return *this;
}

ReservedMemory::~ReservedMemory() {
  Release();
}

void ReservedMemory::CommitPages(std::size_t bytes, bool whole_steps) {
  assert(bytes <= room_);
  // Up to a step's boundary in the address space, so that each large page is committed
  // whole or not at all; the last growth stops at a unit's.
  const auto base = reinterpret_cast<std::uintptr_t>(base_);
  const std::size_t step = whole_steps ? commit_step : room_unit;
  const std::size_t end = std::min(RoundUp(base + bytes, step) - base, room_);
  UntilGiven([&] { return CommitRoom(base_ + committed_, end - committed_); });
  committed_ = end;
}

void ReservedMemory::Release() {
  if (base_ != nullptr)
    ReleaseRoom(base_, room_);
  base_ = nullptr;
  room_ = 0;
  committed_ = 0;
}
