#include "base/byte_buffer.h"

ByteBuffer ByteBuffer::TryAllocate(std::size_t size) {
  ByteBuffer buffer;
  if (size == 0)
    return buffer;
  // malloc, not new: running out here is an ordinary outcome, not a fatal one.
  buffer.bytes_.reset(static_cast<char*>(std::malloc(size)));
  if (buffer.bytes_)
    buffer.size_ = size;
  return buffer;
}

void ByteBuffer::Shrink(std::size_t size) {
  if (size >= size_)
    return;
  if (size == 0) {
    bytes_.reset();
  } else if (void* smaller = std::realloc(bytes_.get(), size)) {
    bytes_.release();
    bytes_.reset(static_cast<char*>(smaller));
  }
  size_ = size;
}
