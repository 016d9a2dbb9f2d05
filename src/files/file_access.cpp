#include "files/file_access.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "files/system_files.h"
#include "files/temporary_output.h"

namespace {

// Reads by `read_some(offset, bytes, count)`, one read that may bring fewer, until `size`
// bytes arrived or the file ended; returns how many arrived, or -1 on a read error.
template <typename ReadSome>
std::int64_t ReadFilling(std::int64_t offset, char* bytes, std::int64_t size, ReadSome read_some) {
  std::int64_t filled = 0;
  while (filled < size) {
    const std::int64_t got = read_some(offset + filled, bytes + filled, size - filled);
    if (got < 0)
      return -1;
    if (got == 0)
      break;
    filled += got;
  }
  return filled;
}

// A file read whole as it was opened.
class WholeInput final : public InputFile {
 public:
  explicit WholeInput(ByteBuffer bytes) : bytes_(std::move(bytes)) {}

  std::int64_t Size() const override { return size_; }
  std::int64_t Read(std::int64_t offset, char* bytes, std::int64_t size) override {
    const std::int64_t got = std::min(size, size_ - offset);
    std::memcpy(bytes, bytes_.data() + offset, static_cast<std::size_t>(got));
    return got;
  }
  ByteBuffer TakeWhole() override { return std::move(bytes_); }

 private:
  ByteBuffer bytes_;
  const std::int64_t size_ = static_cast<std::int64_t>(bytes_.size());
};

// Every read names its offset, so that readers of pieces side by side share the handle.
class SystemInput final : public InputFile {
 public:
  SystemInput(FileHandle file, std::int64_t size) : file_(std::move(file)), size_(size) {}

  std::int64_t Size() const override { return size_; }
  std::int64_t Read(std::int64_t offset, char* bytes, std::int64_t size) override {
    return ReadAt(file_.get(), offset, bytes, size);
  }

 private:
  FileHandle file_;
  const std::int64_t size_;
};

std::unique_ptr<SystemInput> Open(const std::string& path) {
  if (path.empty())
    return nullptr;
  std::int64_t size = 0;
  FileHandle file = OpenForReading(path, size);
  if (!file.valid() || size <= 0)
    return nullptr;
  return std::make_unique<SystemInput>(std::move(file), size);
}

// Every write and read names its offset, so that none depends on a file position, and
// the workers that read it side by side share the handle.
class SystemScratchFile final : public ScratchFile {
 public:
  explicit SystemScratchFile(FileHandle file) : file_(std::move(file)) {}

  bool Append(const char* bytes, std::size_t size) override {
    return WriteWhole(bytes, size, [&](const char* some, std::size_t count) {
      const std::int64_t written = WriteAt(file_.get(), end_, some, count);
      end_ += written > 0 ? written : 0;
      return written;
    });
  }

  bool Read(std::int64_t offset, char* bytes, std::size_t size) override {
    const auto read_some = [&](std::int64_t at, char* into, std::int64_t count) {
      return ReadAt(file_.get(), at, into, count);
    };
    const auto wanted = static_cast<std::int64_t>(size);
    return ReadFilling(offset, bytes, wanted, read_some) == wanted;
  }

 private:
  FileHandle file_;
  std::int64_t end_ = 0;
};

class SystemFiles final : public FileAccess {
 public:
  ByteBuffer ReadWholeFile(const std::string& path) override {
    std::unique_ptr<SystemInput> input = Open(path);
    return input ? ReadWhole(*input) : ByteBuffer();
  }

  std::unique_ptr<InputFile> OpenInput(const std::string& path) override { return Open(path); }

  std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) override {
    std::unique_ptr<TemporaryFile> file = CreateTemporaryFile(path);
    return file ? std::make_unique<TemporaryOutput>(std::move(file)) : nullptr;
  }

  std::unique_ptr<ScratchFile> CreateScratchFile(const std::string& near_path) override {
    FileHandle file = CreateScratchHandle(near_path);
    return file.valid() ? std::make_unique<SystemScratchFile>(std::move(file)) : nullptr;
  }

  std::uint32_t TickCount() override { return SystemTickCount(); }
};

}  // namespace

std::int64_t ReadUpTo(InputFile& input, std::int64_t offset, char* bytes, std::int64_t size) {
  return ReadFilling(offset, bytes, size, [&](std::int64_t at, char* into, std::int64_t count) {
    return input.Read(at, into, count);
  });
}

ByteBuffer ReadWhole(InputFile& input) {
  ByteBuffer buffer = ByteBuffer::TryAllocate(static_cast<std::size_t>(input.Size()));
  const std::int64_t filled =
      ReadUpTo(input, 0, buffer.data(), static_cast<std::int64_t>(buffer.size()));
  if (filled < 0)
    return {};
  buffer.Shrink(static_cast<std::size_t>(filled));
  return buffer;
}

std::unique_ptr<InputFile> FileAccess::OpenInput(const std::string& path) {
  ByteBuffer bytes = ReadWholeFile(path);
  if (bytes.empty())
    return nullptr;
  return std::make_unique<WholeInput>(std::move(bytes));
}

FileAccess& SystemFileAccess() {
  static SystemFiles access;
  return access;
}
