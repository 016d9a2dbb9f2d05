// The lists of lines a job works on. `LineList` is the lines of a split file; `KeptList`
// is the lines one filter pass keeps. Both are 1-based and own their texts, but the
// texts are not copied one by one: a list shares one block that holds the file's text
// and where each line starts, so making either list costs no allocation per line. A
// block lives as long as any list that uses it. The job's pipeline fills it while others
// already read it, by the rules at LineStorage; once the pipeline returned, nothing
// writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bits.h"
#include "base/byte_buffer.h"
#include "base/reserved_array.h"
#include "filter/start_wraps.h"

class WorkerPool;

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

// Lines per mark group: the kept bits of 64 lines, one 64-bit unit of KeptList. The
// filter decides and the output writes whole groups at a time.
inline constexpr std::int64_t mark_group_lines = 64;

// The lines one pass keeps, as one bit for each line of its list, lowest bit first, and
// for every mark group the number of kept lines before it: a bit and a half a line in
// all, where an array of line numbers would take four bytes a kept line.
class KeptList {
 public:
  // Empties the list and makes it take its lines from `lines`, room for `most_lines`
  // of them kept in place. Returns the bits, which the pass sets for the lines Extend
  // made room for; Seal then counts them. The bits never move.
  std::uint64_t* Reset(const LineList& lines, std::int64_t most_lines);
  // Cleared bits for the first `lines` lines, no more than Reset's `most_lines`. Moves
  // and writes none of the bits before, which another thread may be reading (see
  // LineStorage).
  void Extend(std::int64_t lines);
  // Counts the kept lines once every line is decided; Count and Line need it.
  void Seal(WorkerPool& pool);

  std::int64_t Count() const { return count_; }

  // The number-th kept line (1-based); finding it takes a binary search.
  std::string_view Line(std::int64_t number) const;

  // The kept lines in input order, a range of mark groups at a time, for whoever reads
  // them all. MarkGroups() is those extended so far; it belongs to the thread that
  // extends.
  std::int64_t MarkGroups() const { return mark_groups_; }
  template <typename Visit>  // visit(line_number)
  void ForEach(std::int64_t first_group, std::int64_t end_group, Visit visit) const {
    for (std::int64_t g = first_group; g < end_group; ++g) {
      for (std::uint64_t bits = bits_[g]; bits != 0; bits &= bits - 1)
        visit(g * mark_group_lines + LowestBit(bits) + 1);
    }
  }
  const LineStorage& storage() const { return *storage_; }

 private:
  std::shared_ptr<const LineStorage> storage_;
  ReservedArray<std::uint64_t> bits_;      // a mark group each; room for Reset's most lines
  std::int64_t mark_groups_ = 0;           // of bits_ extended so far
  std::vector<std::int64_t> kept_before_;  // one more than mark_groups_
  std::int64_t count_ = 0;
};
