// The job's one seam to the operating system: reading a whole file, creating the output
// file, and the millisecond counter. Win32 and POSIX each implement it; tests wrap it to
// make writes fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "filter/byte_buffer.h"
#include "filter/worker_pool.h"

class OutputFile {
 public:
  virtual ~OutputFile() = default;  // closes the file if Close or Discard did not

  // Writes all `size` bytes; false when any of them could not be written.
  virtual bool Write(const char* bytes, std::size_t size) = 0;

  // Closes the file; false when closing failed, so the file may be incomplete.
  virtual bool Close() = 0;

  // Closes the file and deletes it, so no incomplete file stays under its name.
  virtual void Discard() = 0;
};

class FileAccess {
 public:
  virtual ~FileAccess() = default;

  // The file's bytes, or an empty buffer when the path is empty, the file cannot be
  // opened (missing, no access, held open for writing by another handle), its size is
  // 0 or 2 GiB or more, the memory cannot be obtained, or reading fails. A short read
  // gives the bytes that arrived.
  virtual ByteBuffer ReadWholeFile(const std::string& path) = 0;

  // The same, read by the pool's workers side by side where the access can.
  virtual ByteBuffer ReadWholeFile(const std::string& path, WorkerPool&) {
    return ReadWholeFile(path);
  }

  // Creates the file anew (an existing one is emptied), for writing, letting others
  // read and write it meanwhile; null when that fails.
  virtual std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) = 0;

  // Milliseconds since system start; wraps at 2^32.
  virtual std::uint32_t TickCount() = 0;
};

// The operating system's own file access.
FileAccess& SystemFileAccess();
