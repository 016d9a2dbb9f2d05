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

class BucketArena;

// Entries from which a bucket counts as crowded: far above the few dozen a bucket of
// ordinary lines holds, low enough that a crowded bucket's scans stay cheap.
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

  // The pass's only way to add an entry to a bucket (AddBucketEntry), so that a crowded
  // bucket's index always holds every entry: indexes the new one, or the whole bucket
  // once it has just become crowded.
  void AddBucketEntry(BucketArena& arena, std::int32_t bucket, std::uint32_t checksum,
                      std::int32_t line_number);

 private:
  void Added(std::int32_t bucket_index);

  std::vector<std::unique_ptr<CrowdedIndex>> by_bucket_;
};
