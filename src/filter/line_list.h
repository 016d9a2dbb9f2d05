// The lists of lines a job works on. `LineList` is the lines of a split file; `KeptList`
// is the lines one filter pass keeps. Both are 1-based and own their texts, but the
// texts are not copied one by one: a list shares one immutable block that holds the
// file's text and where each line starts, so making either list costs no allocation
// per line. A block lives as long as any list that uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "filter/byte_buffer.h"

// A text cut into lines: line i (0-based here) runs from starts[i] up to the separator
// that ends it, which is separator_length bytes before starts[i + 1]. The last start is
// where a line after the end of the text would begin.
struct LineStorage {
  ByteBuffer text;
  std::vector<std::uint32_t> starts;
  std::uint32_t separator_length = 0;

  std::int32_t Count() const { return starts.empty() ? 0 : std::int32_t(starts.size() - 1); }

  // The only place where a 1-based line number turns into a position.
  std::string_view Line(std::int32_t number) const {
    const std::uint32_t begin = starts[number - 1];
    const std::uint32_t end = starts[number] - separator_length;
    return {text.data() + begin, end - begin};
  }
};

class LineList {
 public:
  LineList() = default;
  explicit LineList(std::shared_ptr<const LineStorage> storage) : storage_(std::move(storage)) {}

  std::int32_t Count() const { return storage_ ? storage_->Count() : 0; }
  std::string_view Line(std::int32_t number) const { return storage_->Line(number); }
  const std::shared_ptr<const LineStorage>& storage() const { return storage_; }

 private:
  std::shared_ptr<const LineStorage> storage_;
};

class KeptList {
 public:
  // Empties the list and makes it take its lines from `lines`.
  void Reset(const LineList& lines) {
    storage_ = lines.storage();
    line_numbers_.clear();
  }
  void Append(std::int32_t line_number) { line_numbers_.push_back(line_number); }

  std::int32_t Count() const { return std::int32_t(line_numbers_.size()); }
  std::string_view Line(std::int32_t number) const {
    return storage_->Line(line_numbers_[number - 1]);
  }

 private:
  std::shared_ptr<const LineStorage> storage_;
  std::vector<std::int32_t> line_numbers_;
};
