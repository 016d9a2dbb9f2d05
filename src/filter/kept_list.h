// The lines one filter pass keeps: the kept bits that the pass sets and the output
// reads, mark group by mark group.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/bits.h"
#include "base/reserved_array.h"
#include "lines/line_list.h"

class WorkerPool;

// Lines per mark group: the kept bits of 64 lines, one 64-bit unit of KeptList. The
// filter decides and the output writes whole mark groups at a time.
inline constexpr std::int64_t mark_group_lines = 64;

// The lines one pass keeps, as one bit for each line of its list, lowest bit first, and
// for every mark group the number of kept lines before it (64 bits): two bits a line in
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
