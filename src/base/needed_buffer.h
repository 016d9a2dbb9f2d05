// A byte buffer that the job cannot go on without: when its memory cannot be had, the
// new handler acts as for a failed `new` (the program's ends it; elsewhere it throws).
#pragma once

#include <cstddef>
#include <new>

#include "base/byte_buffer.h"

inline ByteBuffer NeededBuffer(std::size_t size) {
  for (;;) {
    ByteBuffer buffer = ByteBuffer::TryAllocate(size);
    if (!buffer.empty() || size == 0)
      return buffer;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr)
      throw std::bad_alloc();
    handler();
  }
}
