// The job's files and clock as the operating system gives them: reading the input file,
// writing the output file, the scratch file for what does not fit in memory, and the
// millisecond counter. (Memory, threads and large pages come from base.) One
// implementation over a few system calls that Win32 and POSIX each define; tests wrap it
// to make writes fail. Paths are UTF-8, as everywhere inside the program; the Win32 side
// converts them to UTF-16 at each call, and POSIX takes the bytes as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/byte_buffer.h"

// The output file while it is written: a temporary file of this job's own beside it,
// which Commit puts in place under the output's name in one step. Until then that name
// keeps what it held, so a failed write, another job on the same output, or a process
// ended or killed meanwhile, never leaves part of a file there.
class OutputFile {
 public:
  // Removes the temporary file unless Commit succeeded.
  virtual ~OutputFile() = default;

  // Writes all `size` bytes; false when any of them could not be written.
  virtual bool Write(const char* bytes, std::size_t size) = 0;

  // Moves the temporary file, still open, to the output's name, replacing a file of that
  // name, then closes it; true only when every step succeeded. On false the temporary
  // file is gone and the output's name holds what it held before, unless only the close
  // failed: the written bytes then stand there, not reported as written. Called once,
  // after the last Write.
  virtual bool Commit() = 0;
};

// A file opened for the job to read, its size known: read by a few threads at once, each
// at offsets of its own: the workers, and the job's thread, which opened it, as well.
class InputFile {
 public:
  virtual ~InputFile() = default;

  // The file's size when it was opened, more than 0.
  virtual std::int64_t Size() const = 0;

  // Reads into `bytes` from the file's `offset` up to `size` bytes; returns how many
  // arrived, which may be fewer though the file goes on (ReadUpTo reads on), 0 only where
  // the file ended, or -1 on a read error.
  virtual std::int64_t Read(std::int64_t offset, char* bytes, std::int64_t size) = 0;

  // The whole file when it was read already as it was opened, else an empty buffer.
  virtual ByteBuffer TakeWhole() { return {}; }
};

// A file of the job's own for data it cannot hold in memory: created exclusively in a
// folder the job writes to anyway, seen by no one else, and gone with its object however
// the job ends, the process killed included. Written by appending, by one thread at a
// time, then read at any offsets, by several threads at once.
class ScratchFile {
 public:
  // Removes the file.
  virtual ~ScratchFile() = default;

  // Appends all `size` bytes; false when any of them could not be written (a full disk).
  virtual bool Append(const char* bytes, std::size_t size) = 0;

  // Reads `size` bytes from `offset`, which were appended before; false when they could
  // not all be read.
  virtual bool Read(std::int64_t offset, char* bytes, std::size_t size) = 0;
};

// Reads into `bytes` from `input`'s `offset` until `size` bytes arrived or the file ended;
// returns how many arrived, or -1 on a read error.
std::int64_t ReadUpTo(InputFile& input, std::int64_t offset, char* bytes, std::int64_t size);

// The whole of `input` read in order: the bytes that arrived where the file ended early,
// or an empty buffer when the memory cannot be had or a read fails.
ByteBuffer ReadWhole(InputFile& input);

class FileAccess {
 public:
  virtual ~FileAccess() = default;

  // The file's bytes, or an empty buffer when the path is empty, the file cannot be
  // opened (missing, no access, or on Win32 held open for writing by another handle,
  // which POSIX opens and reads as it stands), its size is 0, the memory cannot be
  // obtained, or reading fails. A short read gives the bytes that arrived.
  virtual ByteBuffer ReadWholeFile(const std::string& path) = 0;

  // The file to read as the job goes, or null where ReadWholeFile would give an empty
  // buffer. By default the file is read whole here.
  virtual std::unique_ptr<InputFile> OpenInput(const std::string& path);

  // Begins the output file `path`: creates a temporary file of its own in its folder, a
  // file that did not exist, for writing; null when that fails. Nothing under `path` itself changes
  // before Commit, and no other file is opened or changed.
  virtual std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) = 0;

  // A scratch file in the folder of `near_path`; null when it cannot be made.
  virtual std::unique_ptr<ScratchFile> CreateScratchFile(const std::string& near_path) = 0;

  // Milliseconds since system start; wraps at 2^32.
  virtual std::uint32_t TickCount() = 0;
};

// The operating system's own file access.
FileAccess& SystemFileAccess();

// For the process's end, on any thread but a committing one: waits for a commit under
// way in this process and keeps any later one from starting, so that the end never stops
// a commit midway. A commit holds it for a few system calls that wait for nothing in this
// process, and never while it waits for another process's.
void HoldOffCommits();
