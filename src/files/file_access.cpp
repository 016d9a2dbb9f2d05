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

ByteBuffer ReadWhole(InputFile& input) {
  ByteBuffer buffer = ByteBuffer::TryAllocate(static_cast<std::size_t>(input.Size()));
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const std::int64_t got = input.Read(static_cast<std::int64_t>(filled), buffer.data() + filled,
                                        static_cast<std::int64_t>(buffer.size() - filled));
    if (got < 0)
      return {};
    if (got == 0)
      break;
    filled += static_cast<std::size_t>(got);
  }
  buffer.Shrink(filled);
  return buffer;
}

std::unique_ptr<InputFile> FileAccess::OpenInput(const std::string& path) {
  ByteBuffer bytes = ReadWholeFile(path);
  if (bytes.empty())
    return nullptr;
  return std::make_unique<WholeInput>(std::move(bytes));
}
