// Memory the job cannot go on without. When it cannot be had, the new handler acts as for
// a failed `new`: it may free memory and let the attempt go again, and the program's own
// ends the program; with no handler installed, std::bad_alloc is thrown.
#pragma once

#include <cstddef>
#include <new>

#include "base/byte_buffer.h"

// Runs `attempt` until it returns true, calling the new handler after each failure.
template <typename Attempt>
void UntilGiven(Attempt attempt) {
  while (!attempt()) {
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr)
      throw std::bad_alloc();
    handler();
  }
}

// A buffer of `size` bytes, empty only when `size` is 0.
inline ByteBuffer NeededBuffer(std::size_t size) {
  ByteBuffer buffer;
  UntilGiven([&] {
    buffer = ByteBuffer::TryAllocate(size);
    return !buffer.empty() || size == 0;
  });
  return buffer;
}
