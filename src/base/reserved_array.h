// An array of `T` over ReservedMemory: room for the most elements it can ever hold,
// memory for those it grew to (zero at first). Elements never move, so pointers into it
// stay valid while it grows, and other threads may read earlier elements meanwhile.
// Access costs what a raw pointer's does. For trivially copyable `T` only: no element
// is ever constructed or destroyed.
#pragma once

#include <cstddef>
#include <type_traits>

#include "base/reserved_memory.h"

template <typename T>
class ReservedArray {
  static_assert(std::is_trivially_copyable<T>::value, "elements are raw zeroed memory");

 public:
  ReservedArray() = default;
  // Reserves room for `most` elements; none is usable before Grow.
  explicit ReservedArray(std::size_t most) : memory_(RoomBytes(most)) {}

  // Makes the first `count` elements usable, no more than `most`.
  void Grow(std::size_t count) { memory_.Grow(count * sizeof(T)); }
  void GrowToFinalSize(std::size_t count) { memory_.GrowToFinalSize(count * sizeof(T)); }

  T* data() { return static_cast<T*>(memory_.data()); }
  const T* data() const { return static_cast<const T*>(memory_.data()); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }

 private:
  static std::size_t RoomBytes(std::size_t most) {
    // A count whose bytes do not fit is refused like any room too large.
    return most > static_cast<std::size_t>(-1) / sizeof(T) ? static_cast<std::size_t>(-1)
                                                           : most * sizeof(T);
  }

  ReservedMemory memory_;
};
