// An owned block of bytes whose allocation may fail without ending the program: the
// whole-file buffer of a job is the one allocation that is allowed to fail.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

class ByteBuffer {
 public:
  ByteBuffer() = default;

  // A buffer of `size` uninitialised bytes, or an empty one when memory is short.
  static ByteBuffer TryAllocate(std::size_t size);

  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Keeps only the first `size` bytes (no larger than now) and gives back the rest.
  void Shrink(std::size_t size);

 private:
  struct Free {
    void operator()(char* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<char[], Free> bytes_;
  std::size_t size_ = 0;
};
