// An index of the checksums of a crowded bucket, kept during a pass beside the bucket's
// own arrays, which it leaves as they are.
//
// Checksums chosen on purpose (or a huge list) can put many thousands of lines into one
// bucket, and the plain scan of a bucket then costs every line time in proportion to the
// bucket, the whole pass the square of it. A bucket that grows past crowded_threshold
// entries gets a hash table of its entries' positions, keyed by the full checksum, so a
// line looks only at the entries whose checksum equals its own. Lists of ordinary lines
// never come near the threshold. Lines that share one full checksum must still have
// their texts compared one by one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

constexpr std::int32_t crowded_threshold = 4096;

class CrowdedIndex {
 public:
  // Indexes the first `count` entries of `checksums`.
  CrowdedIndex(const std::uint32_t* checksums, std::int32_t count);

  // Adds entry `position` (the bucket's newest), whose checksum is checksums[position].
  void Add(const std::uint32_t* checksums, std::int32_t position);

  // Calls visit(position) for each indexed entry whose checksum equals `checksum`, until
  // one returns true; returns whether one did.
  template <typename Visit>
  bool AnyWith(const std::uint32_t* checksums, std::uint32_t checksum, Visit visit) const {
    for (std::uint32_t slot = Home(checksum);; slot = (slot + 1) & mask_) {
      const std::int32_t position = slots_[slot] - 1;
      if (position < 0)
        return false;
      if (checksums[position] == checksum && visit(position))
        return true;
    }
  }

 private:
  // The low 16 bits of a crowded bucket's checksums are mostly the same: mix all 32 into
  // the top bits.
  std::uint32_t Home(std::uint32_t checksum) const { return (checksum * 0x9E3779B1u) >> shift_; }
  void Resize(const std::uint32_t* checksums, std::int32_t count);
  void Insert(const std::uint32_t* checksums, std::int32_t position);

  std::vector<std::int32_t> slots_;  // position + 1, or 0 for an empty slot
  std::uint32_t mask_ = 0;
  int shift_ = 32;
  std::int32_t indexed_ = 0;
};

// The indexes of one pass, by bucket position; a bucket is touched by one thread at a time.
class CrowdedIndexes {
 public:
  CrowdedIndexes();

  // The bucket's index, or null while it is not crowded.
  const CrowdedIndex* Of(std::int32_t bucket_index, std::int32_t count) const {
    return count >= crowded_threshold ? by_bucket_[bucket_index].get() : nullptr;
  }

  // After an entry was added to the bucket: indexes it, or the whole bucket once it has
  // just become crowded.
  void Added(std::int32_t bucket_index);

 private:
  std::vector<std::unique_ptr<CrowdedIndex>> by_bucket_;
};
