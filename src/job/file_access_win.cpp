#include "job/file_access.h"

#include <windows.h>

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

class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(HANDLE handle, std::string path) : file_(handle), path_(std::move(path)) {}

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

  bool Close() override { return file_.Close(); }

  void Discard() override {
    file_.Close();
    DeleteFileA(path_.c_str());
  }

 private:
  FileHandle file_;
  std::string path_;
};

class Win32FileAccess final : public FileAccess {
 public:
  ByteBuffer ReadWholeFile(const std::string& path) override {
    if (path.empty())
      return {};
    // Others may only read meanwhile, so a file that another program is writing is
    // refused rather than read half-written.
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid())
      return {};
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart >= 0x80000000LL) {
      return {};
    }
    ByteBuffer buffer = ByteBuffer::TryAllocate(static_cast<std::size_t>(size.QuadPart));
    if (buffer.empty())
      return {};
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
      return {};
    }
    buffer.Shrink(read);
    return buffer;
  }

  std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) override {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
      return nullptr;
    return std::make_unique<Win32OutputFile>(handle, path);
  }

  std::uint32_t TickCount() override { return GetTickCount(); }
};

}  // namespace

FileAccess& SystemFileAccess() {
  static Win32FileAccess access;
  return access;
}
