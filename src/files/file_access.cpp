#include "files/file_access.h"

#include <algorithm>
#include <cstring>

namespace {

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

}  // namespace

std::int64_t ReadUpTo(InputFile& input, std::int64_t offset, char* bytes, std::int64_t size) {
  std::int64_t filled = 0;
  while (filled < size) {
    const std::int64_t got = input.Read(offset + filled, bytes + filled, size - filled);
    if (got < 0)
      return -1;
    if (got == 0)
      break;
    filled += got;
  }
  return filled;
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
