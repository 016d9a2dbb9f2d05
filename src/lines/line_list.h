// The lines of a split text. `LineList` is 1-based and owns its texts, but they are not
// copied one by one: a list shares one storage that holds the text and where each line
// starts, so making a list costs no allocation per line. A storage lives as long as any
// list that uses it; KeptList marks the kept ones among them. The job's pipeline fills
// it while others already read it, by the rules at LineStorage; once the pipeline
// returned, nothing writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "base/byte_buffer.h"
#include "base/reserved_array.h"
#include "lines/start_wraps.h"

// A text cut into lines: line i (0-based here) runs from Start(i) up to the separator
// that ends it, which is separator_length bytes before Start(i + 1). The last start is
// where a line after the end of the text would begin.
//
// Who touches it while the job's pipeline fills it (job/job_pipeline.h says which thread
// hands what over). No place has two writers, and a reader looks only at places handed
// to it, which no one writes again:
//
//   part             written by                    read by
//   text             the readers, each its own     the job's thread and its pool, up to
//                    blocks                        the bytes arrived; the output's writer,
//                                                  up to the text handed to it
//   starts           the job's thread, and in a    the job's thread and its pool, for the
//                    split round its workers,      lines counted; the output's writer, for
//                    each a range of its own,      the lines of the mark groups handed to
//                    only past the lines counted   it
//   wraps            the job's thread, each once,  every reader of a start, for the starts
//                    before the starts it covers   counted
//   line_count       the job's thread              the job's thread
//   KeptList's bits  the filter's workers, each    the output's writer, for the mark
//                    mark group by one, past       groups handed to it; the seal, once
//                    those handed over             every line is decided
//
// Nothing moves meanwhile: the text's buffer has the file's size from the start, and the
// starts and the bits are reserved for the most lines and grow in place, so every place
// handed over stays valid while later lines are added.
struct LineStorage {
  ByteBuffer text;
  // line_count + 1 of them, or none; room for more while a split adds lines. Their low
  // 32 bits: Start gives the whole position.
  ReservedArray<std::uint32_t> starts;
  StartWraps wraps;
  std::int64_t line_count = 0;
  std::uint32_t separator_length = 0;

  std::int64_t Count() const { return line_count; }

  std::size_t Start(std::int64_t index) const { return starts[index] + wraps.High(index); }

  // The only place where a 1-based line number turns into a position.
  std::string_view Line(std::int64_t number) const {
    const std::size_t begin = Start(number - 1);
    const std::size_t end = Start(number) - separator_length;
    return {text.data() + begin, end - begin};
  }
};

class LineList {
 public:
  LineList() = default;
  explicit LineList(std::shared_ptr<const LineStorage> storage) : storage_(std::move(storage)) {}

  std::int64_t Count() const { return storage_ ? storage_->Count() : 0; }
  std::string_view Line(std::int64_t number) const { return storage_->Line(number); }
  const std::shared_ptr<const LineStorage>& storage() const { return storage_; }

 private:
  std::shared_ptr<const LineStorage> storage_;
};
