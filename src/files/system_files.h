// The system calls under the system's file access, for src/files alone: each defined once
// for Win32 (file_access_win.cpp) and once for POSIX (file_access_posix.cpp), with the
// temporary file of temporary_output.h. file_access.cpp builds the input, the scratch file
// and SystemFileAccess on them, and holds the loops that call them until a count is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/file_handle.h"

// The most bytes one read or write call is given: a single ReadFile or read of more than
// 2 GiB is refused or cut short by some systems, and a DWORD holds less than 4 GiB.
constexpr std::int64_t most_bytes_per_call = std::int64_t{1} << 30;

// Opens the existing file `path` to read, and gives its size; an empty handle when it
// cannot be opened, or is not a regular file. On Win32 others may only read it meanwhile,
// so a file that another handle holds open for writing is refused rather than read
// half-written; POSIX has no such share mode and opens it.
FileHandle OpenForReading(const std::string& path, std::int64_t& size);

// One read of up to `count` (more than 0) bytes at `offset`, whatever the handle's file
// position: how many arrived, which may be fewer, 0 where the file ends, -1 on an error.
std::int64_t ReadAt(FileHandle::Native file, std::int64_t offset, char* bytes, std::int64_t count);

// One write of up to `count` (more than 0) bytes at `offset`: how many were written, which
// may be fewer, or 0 or less when none could be.
std::int64_t WriteAt(FileHandle::Native file, std::int64_t offset, const char* bytes,
                     std::size_t count);

// A new file in the folder of `near_path`, to read and write, created exclusively, open to
// no one else, and removed by the system when its handle closes, however the process ends;
// an empty handle when it cannot be made.
FileHandle CreateScratchHandle(const std::string& near_path);

// Milliseconds since system start; wraps at 2^32.
std::uint32_t SystemTickCount();

// Writes all `size` bytes by `write_some(bytes, count)`, one write call that may take fewer
// and returns how many it took, or 0 or less when it took none; false then.
template <typename WriteSome>
bool WriteWhole(const char* bytes, std::size_t size, WriteSome write_some) {
  while (size > 0) {
    const std::int64_t written = write_some(bytes, size);
    if (written <= 0)
      return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}
