/*
 * Reads an input whole into memory and writes an output under a temporary name, through POSIX
 * descriptors. A read checks the opened file, allocates a buffer of its size and has the pool's
 * workers fill pieces of it through one shared descriptor. An output takes its writes in order,
 * then either a commit renames it into place or its temporary file is removed.
 */
#include "job/file_access.h"

#include "filter/large_pages.h"
#include "job/read_in_pieces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

// A file descriptor, whose empty value is -1.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  bool Close() {
    if (!valid())
      return true;
    const bool closed = close(fd_) == 0;
    // Forgotten even when close fails: the number may soon belong to another file, which a second
    // close would hit.
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

// Written under the temporary name, then renamed to the output's name.
class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string temporary, std::string output)
      : file_(fd), temporary_(std::move(temporary)), output_(std::move(output)) {}
  ~PosixOutputFile() override { Remove(); }

  bool Write(const char* bytes, std::size_t size) override {
    while (size > 0) {
      const ssize_t written = write(file_.get(), bytes, size);
      if (written < 0 && errno == EINTR)
        continue;
      if (written <= 0)
        return false;
      // A write may take only part: with 4 of 10 bytes taken, the loop goes on with 6 from the
      // fifth.
      bytes += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  }

  bool Commit() override {
    // Closed first, as close can still report a write error; the rename is then skipped and the
    // old output stays.
    if (file_.Close() && rename(temporary_.c_str(), output_.c_str()) == 0) {
      temporary_.clear();  // nothing left to remove
      return true;
    }
    Remove();
    return false;
  }

 private:
  // Once only: a second unlink could remove a file that someone made under the name since.
  void Remove() {
    file_.Close();
    if (!temporary_.empty())
      unlink(temporary_.c_str());
    temporary_.clear();
  }

  FileDescriptor file_;
  std::string temporary_;  // empty once renamed or removed
  std::string output_;
};

class PosixFileAccess final : public FileAccess {
 public:
  ByteBuffer ReadWholeFile(const std::string& path) override {
    WorkerPool one_thread(1);
    return ReadWholeFile(path, one_thread, {});
  }

  ByteBuffer ReadWholeFile(const std::string& path, WorkerPool& pool,
                           const ProgressCallback& progress) override {
    if (path.empty())
      return {};
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
      return {};
    struct stat status;
    // Asked of the open descriptor, not the path, so the answer is about the very file that is
    // read. A size of 2147483647 passes, 2147483648 does not.
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
        status.st_size >= 0x80000000LL) {
      return {};
    }
    ByteBuffer buffer = ByteBuffer::TryAllocate(static_cast<std::size_t>(status.st_size));
    if (buffer.empty())
      return {};
    PreferLargePages(buffer.data(), buffer.size());
    ReadInPieces(
        buffer, pool,
        [&](std::int32_t, std::int64_t offset, char* bytes, std::int64_t size) {
          std::int64_t filled = 0;
          while (filled < size) {
            // pread takes its offset as an argument and leaves the descriptor's own position
            // alone, so workers can share it without a lock.
            const ssize_t got = pread(file.get(), bytes + filled, size - filled, offset + filled);
            if (got < 0 && errno == EINTR)
              continue;
            if (got < 0)
              return std::int64_t{-1};
            // The file ended early: the count so far is returned, while -1 means an error.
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
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
      return nullptr;
    return std::make_unique<PosixOutputFile>(fd, std::move(temporary), path);
  }

  std::uint32_t TickCount() override {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Summed in 64 bits and cut to 32 last, so it wraps evenly: 4294968 seconds give 704.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
  }
};

}  // namespace

FileAccess& SystemFileAccess() {
  static PosixFileAccess access;
  return access;
}
