#include "files/system_files.h"

#include "files/file_handle.h"
#include "files/temporary_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

// `call()`, a read or write, called again while a signal interrupts it.
template <typename Call>
ssize_t Uninterrupted(Call call) {
  ssize_t result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// Made with O_TMPFILE where the file system has it: nameless, so gone with its
// descriptor however the process ends, until Keep links it in under a fresh name. Where
// not, made under a fresh name from the start, and left there by a killed process.
class PosixTemporaryFile final : public TemporaryFile {
 public:
  PosixTemporaryFile(int fd, std::string output, std::string name)
      : file_(fd), output_(std::move(output)), name_(std::move(name)) {}
  ~PosixTemporaryFile() override { Remove(); }

  bool Write(const char* bytes, std::size_t size) override {
    return WriteWhole(bytes, size, [&](const char* some, std::size_t count) {
      return Uninterrupted([&] { return write(file_.get(), some, count); });
    });
  }

  // A rename replaces a file that is open.
  std::unique_ptr<MoveLock> LockMoves() override { return nullptr; }

  bool Keep() override {
    // A file system that writes late (NFS) reports a failed write at each close of a
    // descriptor: a copy's close reports it here, while the output's name is untouched.
    FileHandle copy(dup(file_.get()));
    if (!copy.valid() || !copy.Close())
      return false;
    if (!name_.empty())
      return true;
    const std::string descriptor = "/proc/self/fd/" + std::to_string(file_.get());
    name_ = MakeUnderFreshName(output_, [&](const std::string& name) {
      // Linking by the descriptor itself needs a privilege; by /proc, only /proc.
      if (linkat(file_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
          linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return NameAttempt::made;
      }
      return errno == EEXIST ? NameAttempt::taken : NameAttempt::failed;
    });
    return !name_.empty();
  }

  bool MoveTo() override {
    if (rename(name_.c_str(), output_.c_str()) != 0)
      return false;
    name_.clear();  // nothing left to remove
    return true;
  }

  bool Close() override { return file_.Close(); }

  // The name is its own: made exclusively, and nobody else's to reuse while it stands.
  void Remove() override {
    file_.Close();
    if (!name_.empty())
      unlink(name_.c_str());
    name_.clear();
  }

 private:
  FileHandle file_;
  std::string output_;
  std::string name_;  // empty while nameless, and once moved or removed
};

std::string FolderOf(const std::string& path) {
  const std::size_t leaf = path.find_last_of('/') + 1;
  return leaf == 0 ? "." : path.substr(0, leaf);
}

// A new file for the folder of `path`, opened with `flags`: nameless by O_TMPFILE (with
// `nameless_flags` too) where the file system has it, leaving `name` empty; elsewhere made
// exclusively under a fresh name, which `name` gets. -1 when neither can be made.
int CreateInFolder(const std::string& path, int flags, int nameless_flags, mode_t mode,
                   std::string& name) {
  int fd = open(FolderOf(path).c_str(), O_TMPFILE | nameless_flags | flags | O_CLOEXEC, mode);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    name = MakeUnderFreshName(path, [&](const std::string& attempt) {
      fd = open(attempt.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0)
        return NameAttempt::made;
      return errno == EEXIST ? NameAttempt::taken : NameAttempt::failed;
    });
  }
  return fd;
}

}  // namespace

FileHandle OpenForReading(const std::string& path, std::int64_t& size) {
  FileHandle file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status;
  if (!file.valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
    return FileHandle();
  size = status.st_size;
  return file;
}

std::int64_t ReadAt(int fd, std::int64_t offset, char* bytes, std::int64_t count) {
  return Uninterrupted([&] {
    return pread(fd, bytes, static_cast<std::size_t>(std::min(count, most_bytes_per_call)), offset);
  });
}

std::int64_t WriteAt(int fd, std::int64_t offset, const char* bytes, std::size_t count) {
  return Uninterrupted([&] { return pwrite(fd, bytes, count, offset); });
}

// Nameless from the start where the file system has O_TMPFILE (O_EXCL: nobody can ever
// link it in); elsewhere unlinked right after its exclusive creation. Either way it is
// gone with its descriptor.
FileHandle CreateScratchHandle(const std::string& near_path) {
  std::string name;
  FileHandle file(CreateInFolder(near_path, O_RDWR, O_EXCL, 0600, name));
  if (file.valid() && !name.empty())
    unlink(name.c_str());  // the name is its own: made exclusively just now
  return file;
}

std::unique_ptr<TemporaryFile> CreateTemporaryFile(const std::string& output) {
  std::string name;
  const int fd = CreateInFolder(output, O_WRONLY, 0, 0666, name);
  if (fd < 0)
    return nullptr;
  return std::make_unique<PosixTemporaryFile>(fd, output, std::move(name));
}

std::uint32_t SystemTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                    static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
}

std::uint64_t TemporaryNameSeed() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (static_cast<std::uint64_t>(getpid()) << 32) ^
         static_cast<std::uint64_t>(now.tv_sec * 1000000000LL + now.tv_nsec);
}
