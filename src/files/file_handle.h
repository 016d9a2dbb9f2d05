// An open file of the system that closes when it goes: a Win32 file handle, whose empty
// value is INVALID_HANDLE_VALUE (not NULL, as for threads), or a POSIX descriptor (-1).
// For the file accesses and for tests that hold files open.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

class FileHandle {
 public:
#ifdef _WIN32
  using Native = HANDLE;
  static Native Empty() {
    return INVALID_HANDLE_VALUE;
  }
#else
  using Native = int;
  static Native Empty() {
    return -1;
  }
#endif

  explicit FileHandle(Native handle = Empty()) : handle_(handle) {}
  FileHandle(FileHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = Empty();
  }
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = Empty();
    }
    return *this;
  }
  ~FileHandle() {
    Close();
  }

  Native get() const {
    return handle_;
  }
  bool valid() const {
    return handle_ != Empty();
  }

  // True when there was nothing to close or the close succeeded.
  bool Close() {
    if (!valid())
      return true;
#ifdef _WIN32
    const bool closed = CloseHandle(handle_) != 0;
#else
    const bool closed = close(handle_) == 0;
#endif
    handle_ = Empty();
    return closed;
  }

 private:
  Native handle_;
};
