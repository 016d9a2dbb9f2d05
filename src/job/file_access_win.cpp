#include "job/file_access.h"

#include <windows.h>

#include "job/read_in_pieces.h"

namespace {

// A file handle, whose empty value is INVALID_HANDLE_VALUE (not NULL, as for threads).
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Close() {
    if (!valid())
      return true;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// Written under the temporary name, then moved to the output's name.
class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(HANDLE handle, std::string temporary, std::string output)
      : file_(handle), temporary_(std::move(temporary)), output_(std::move(output)) {}
  ~Win32OutputFile() override { Remove(); }

  bool Write(const char* bytes, std::size_t size) override {
    while (size > 0) {
      const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(file_.get(), bytes, chunk, &written, nullptr) || written == 0)
        return false;
      bytes += written;
      size -= written;
    }
    return true;
  }

  // Not flushed to the disk before the move: a process cannot end while one of its
  // threads waits for a flush, so closing the window then would wait for the disk.
  bool Commit() override {
    if (file_.Close() && !ReadOnly(output_) &&
        MoveFileExA(temporary_.c_str(), output_.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      temporary_.clear();  // nothing left to remove
      return true;
    }
    Remove();
    return false;
  }

 private:
  // Windows refuses to replace a read-only file, and so does the job; Wine's move would
  // replace it, so the job asks first.
  static bool ReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  }

  // Once only: a second DeleteFileA could remove a file that someone made under the name
  // since.
  void Remove() {
    file_.Close();
    if (!temporary_.empty())
      DeleteFileA(temporary_.c_str());
    temporary_.clear();
  }

  FileHandle file_;
  std::string temporary_;  // empty once moved or removed
  std::string output_;
};

HANDLE OpenForReading(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

class Win32FileAccess final : public FileAccess {
 public:
  ByteBuffer ReadWholeFile(const std::string& path) override {
    WorkerPool one_thread(1);
    return ReadWholeFile(path, one_thread, {});
  }

  ByteBuffer ReadWholeFile(const std::string& path, WorkerPool& pool,
                           const ProgressCallback& progress) override {
    if (path.empty())
      return {};
    // Others may only read meanwhile, so a file that another program is writing is
    // refused rather than read half-written.
    FileHandle file(OpenForReading(path));
    if (!file.valid())
      return {};
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart >= 0x80000000LL) {
      return {};
    }
    ByteBuffer buffer = ByteBuffer::TryAllocate(static_cast<std::size_t>(size.QuadPart));
    if (buffer.empty())
      return {};
    // Reads through one handle are done one at a time, so every other worker opens one
    // of its own for each block it reads. The first handle stays open: nobody can write
    // the file meanwhile.
    ReadInPieces(
        buffer, pool,
        [&](std::int32_t w, std::int64_t offset, char* bytes, std::int64_t count) {
          FileHandle own(w == 0 ? INVALID_HANDLE_VALUE : OpenForReading(path));
          const HANDLE handle = w == 0 ? file.get() : own.get();
          if (handle == INVALID_HANDLE_VALUE)
            return std::int64_t{-1};
          std::int64_t filled = 0;
          while (filled < count) {
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset + filled);
            at.OffsetHigh = static_cast<DWORD>((offset + filled) >> 32);
            DWORD got = 0;
            if (!ReadFile(handle, bytes + filled, static_cast<DWORD>(count - filled), &got, &at)) {
              if (GetLastError() == ERROR_HANDLE_EOF)
                break;
              return std::int64_t{-1};
            }
            if (got == 0)
              break;
            filled += got;
          }
          return filled;
        },
        progress);
    return buffer;
  }

  std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) override {
    std::string temporary = TemporaryOutputName(path);
    HANDLE handle =
        CreateFileA(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
      return nullptr;
    return std::make_unique<Win32OutputFile>(handle, std::move(temporary), path);
  }

  std::uint32_t TickCount() override { return GetTickCount(); }
};

}  // namespace

FileAccess& SystemFileAccess() {
  static Win32FileAccess access;
  return access;
}
