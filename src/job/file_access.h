// The job's one seam to the operating system: reading a whole file, writing the output
// file, and the millisecond counter. Win32 and POSIX each implement it; tests wrap it to
// make writes fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "filter/byte_buffer.h"
#include "filter/progress_callback.h"
#include "filter/worker_pool.h"
#include "texts/program_texts.h"

// The output file while it is written: a temporary file beside it, which Commit puts in
// place under the output's name in one step. Until then that name keeps what it held, so
// a failed write, or a process ended or killed meanwhile, never leaves part of a file
// there.
class OutputFile {
 public:
  // Removes the temporary file unless Commit succeeded.
  virtual ~OutputFile() = default;

  // Writes all `size` bytes; false when any of them could not be written.
  virtual bool Write(const char* bytes, std::size_t size) = 0;

  // Closes the temporary file and moves it to the output's name, replacing a file of that
  // name; true only when every step succeeded. On false the temporary file is gone and
  // the output's name holds what it held before. Called once, after the last Write.
  virtual bool Commit() = 0;
};

// The temporary file's name: the output's name with a fixed suffix, so that a file left
// by a killed process is known by its name and the next job on the same input replaces
// it. It never ends in "_OK.txt", so it is never another input's output.
inline std::string TemporaryOutputName(const std::string& output) {
  return output + texts::temporary_suffix;
}

class FileAccess {
 public:
  virtual ~FileAccess() = default;

  // The file's bytes, or an empty buffer when the path is empty, the file cannot be
  // opened (missing, no access, held open for writing by another handle), its size is
  // 0 or 2 GiB or more, the memory cannot be obtained, or reading fails. A short read
  // gives the bytes that arrived.
  virtual ByteBuffer ReadWholeFile(const std::string& path) = 0;

  // The same, read by the pool's workers side by side where the access can, telling
  // `progress` of the bytes read where it can.
  virtual ByteBuffer ReadWholeFile(const std::string& path, WorkerPool&,
                                   const ProgressCallback& /*progress*/) {
    return ReadWholeFile(path);
  }

  // Begins the output file `path`: creates its temporary file anew (one left by an
  // earlier run is emptied), for writing, letting others read and write it meanwhile;
  // null when that fails. Nothing under `path` itself changes before Commit.
  virtual std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) = 0;

  // Milliseconds since system start; wraps at 2^32.
  virtual std::uint32_t TickCount() = 0;
};

// The operating system's own file access.
FileAccess& SystemFileAccess();
