#include "files/system_files.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/wide_text.h"
#include "files/file_handle.h"
#include "files/temporary_output.h"

namespace {

// A UTF-8 path as the wide file calls take it. One that is too long for them, MAX_PATH
// units with its NUL, goes as a full path in the \\?\ form, which has no such limit;
// that form skips the system's clean-up of the path, so it is made full first.
std::wstring SystemPath(const std::string& path) {
  std::wstring wide = WideFromUtf8(path);
  if (wide.size() < MAX_PATH)
    return wide;
  const std::wstring full = FullPath(wide);
  if (full.compare(0, 4, L"\\\\?\\") == 0)
    return full;
  if (full.compare(0, 2, L"\\\\") == 0)  // \\server\share becomes \\?\UNC\server\share
    return L"\\\\?\\UNC" + full.substr(1);
  return L"\\\\?\\" + full;
}

// What one call asks for of `count` bytes.
DWORD Ask(std::int64_t count) {
  return static_cast<DWORD>(std::min(count, most_bytes_per_call));
}

// Where a read or write with an offset goes.
OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// A file created new under a fresh name for `path`, with `access`, `share` and `flags`;
// `name` gets the name made. An empty handle when none could be made.
FileHandle CreateNew(const std::string& path, DWORD access, DWORD share, DWORD flags,
                     std::string& name) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  name = MakeUnderFreshName(path, [&](const std::string& attempt) {
    handle = CreateFileW(SystemPath(attempt).c_str(), access, share, nullptr, CREATE_NEW, flags,
                         nullptr);
    if (handle != INVALID_HANDLE_VALUE)
      return NameAttempt::made;
    return GetLastError() == ERROR_FILE_EXISTS ? NameAttempt::taken : NameAttempt::failed;
  });
  return FileHandle(handle);
}

// Two moves onto one name at once: while the first move's handle is still open on the
// moved file, the second cannot replace it and fails, on Windows as under Wine. Every
// TxtDedup process takes this lock for its commit, from before the keep until the close,
// so a move is never kept from the name by another job's.
class Win32MoveLock final : public MoveLock {
 public:
  Win32MoveLock() : mutex_(CreateMutexA(nullptr, FALSE, "Global\\TxtDedup output move")) {
    // Should the lock fail, the move goes ahead without it. An owner that ended
    // (WAIT_ABANDONED) had finished or abandoned its move.
    if (mutex_ != nullptr && WaitForSingleObject(mutex_, INFINITE) == WAIT_FAILED) {
      CloseHandle(mutex_);
      mutex_ = nullptr;
    }
  }
  Win32MoveLock(const Win32MoveLock&) = delete;
  Win32MoveLock& operator=(const Win32MoveLock&) = delete;
  ~Win32MoveLock() override {
    if (mutex_ == nullptr)
      return;
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

// FILE_RENAME_INFO for a rename onto `path` that replaces a file there: the path as a
// wide string, NUL-terminated, at its end. Empty when the path is.
std::vector<char> RenameOnto(const std::string& path) {
  const std::wstring wide = SystemPath(path);
  if (wide.empty())
    return {};
  const std::size_t name_bytes = (wide.size() + 1) * sizeof(WCHAR);
  std::vector<char> info(
      std::max(sizeof(FILE_RENAME_INFO), offsetof(FILE_RENAME_INFO, FileName) + name_bytes));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(info.data());  // new's alignment
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name_bytes - sizeof(WCHAR));
  std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, rename->FileName);
  return info;
}

// Open with delete access and the delete disposition set, so that the system removes it
// when its handle closes, whichever way the process ends, until Keep clears that. It is
// moved through that handle, which the move needs to have delete access.
class Win32TemporaryFile final : public TemporaryFile {
 public:
  Win32TemporaryFile(FileHandle file, std::string name, std::string output,
                     std::vector<char> rename)
      : file_(std::move(file)),
        name_(std::move(name)),
        output_(std::move(output)),
        rename_(std::move(rename)) {}
  ~Win32TemporaryFile() override { Remove(); }

  static bool DeleteOnClose(HANDLE handle, bool remove) {
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = remove;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
  }

  bool Write(const char* bytes, std::size_t size) override {
    return WriteWhole(bytes, size, [&](const char* some, std::size_t count) -> std::int64_t {
      DWORD written = 0;
      return WriteFile(file_.get(), some, Ask(count), &written, nullptr) ? written : -1;
    });
  }

  std::unique_ptr<MoveLock> LockMoves() override { return std::make_unique<Win32MoveLock>(); }

  // Asked here, so that only the rename's own call comes between the keep and the move.
  bool Keep() override { return !ReadOnly(output_) && DeleteOnClose(file_.get(), false); }

  // Not flushed to the disk before the move: a process cannot end while one of its
  // threads waits for a flush, so closing the window then would wait for the disk. The
  // move stays in one folder, so it never copies.
  bool MoveTo() override {
    if (!SetFileInformationByHandle(file_.get(), FileRenameInfo, rename_.data(),
                                    static_cast<DWORD>(rename_.size()))) {
      return false;
    }
    name_.clear();  // nothing left to remove
    return true;
  }

  bool Close() override { return file_.Close(); }

  // Still open, the file goes with its handle; kept and closed, by its name, which no one
  // else can have taken while it stood.
  void Remove() override {
    const bool goes_with_handle = file_.valid() && DeleteOnClose(file_.get(), true);
    file_.Close();
    if (!goes_with_handle && !name_.empty())
      DeleteFileW(SystemPath(name_).c_str());
    name_.clear();
  }

 private:
  // Windows refuses to replace a read-only file, and so does the job; Wine's rename
  // would replace it, so the job asks first.
  static bool ReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  }

  FileHandle file_;
  std::string name_;  // empty once moved or removed
  std::string output_;
  std::vector<char> rename_;  // onto output_
};

}  // namespace

FileHandle OpenForReading(const std::string& path, std::int64_t& size) {
  FileHandle file(CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER bytes;
  if (!file.valid() || !GetFileSizeEx(file.get(), &bytes))
    return FileHandle();
  size = bytes.QuadPart;
  return file;
}

// A read with an offset moves the handle's file position all the same; nothing uses it.
std::int64_t ReadAt(HANDLE file, std::int64_t offset, char* bytes, std::int64_t count) {
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  if (ReadFile(file, bytes, Ask(count), &got, &at))
    return got;
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

std::int64_t WriteAt(HANDLE file, std::int64_t offset, const char* bytes, std::size_t count) {
  OVERLAPPED at = At(offset);
  DWORD written = 0;
  return WriteFile(file, bytes, Ask(count), &written, &at) ? written : -1;
}

// Shared with no one while it is open, and deleted by the system when its one handle closes.
FileHandle CreateScratchHandle(const std::string& near_path) {
  std::string name;
  return CreateNew(near_path, GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, name);
}

std::unique_ptr<TemporaryFile> CreateTemporaryFile(const std::string& output) {
  std::vector<char> rename = RenameOnto(output);
  if (rename.empty())
    return nullptr;
  std::string name;
  // Sharing no delete: nobody can remove or rename it meanwhile.
  FileHandle file = CreateNew(output, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              FILE_ATTRIBUTE_NORMAL, name);
  if (!file.valid())
    return nullptr;
  if (!Win32TemporaryFile::DeleteOnClose(file.get(), true)) {
    file.Close();
    DeleteFileW(SystemPath(name).c_str());
    return nullptr;
  }
  return std::make_unique<Win32TemporaryFile>(std::move(file), name, output, std::move(rename));
}

std::uint32_t SystemTickCount() {
  return GetTickCount();
}

std::uint64_t TemporaryNameSeed() {
  return (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64();
}
