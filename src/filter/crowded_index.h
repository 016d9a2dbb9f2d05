// An index of the entries of a crowded bucket, kept during a pass beside the bucket's
// own arrays, which it leaves as they are.
//
// Checksums chosen on purpose (or a huge list) can put many thousands of lines into one
// bucket, and the plain scan of a bucket then costs every line time in proportion to the
// bucket, the whole pass the square of it. A bucket that grows past crowded_threshold
// entries gets a hash table of its entries' positions, keyed by a second hash of their
// texts (text_hash.h), so a line compares its text only with the entries whose checksum
// and second hash both equal its own: its earlier copies, however many lines were forged
// to share its checksum. A smaller bucket gets its index early once its lines have
// compared more texts in vain (an entry with their checksum but another text) than it
// holds entries. An ordinary line meets such an entry once in 2^16 / n lookups in a
// bucket of n, so that takes 2^17 lookups in one bucket, some 8.6G lines in all; a line
// forged to share a checksum meets every entry that has it. Lists of ordinary lines come
// near neither, so their lines are never hashed twice.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "filter/bucket_table.h"
#include "filter/text_hash.h"

class BucketArena;
struct LineStorage;

// Entries from which a bucket counts as crowded: far above the few dozen a bucket of
// ordinary lines holds, low enough that a crowded bucket's scans stay cheap.
constexpr std::int32_t crowded_threshold = 4096;

class CrowdedIndex {
 public:
  // An empty index whose texts are hashed with `key`.
  explicit CrowdedIndex(std::uint64_t key) : key_(key) {}

  // Indexes the bucket's entries from the first one not yet indexed up to `count`, whose
  // lines are `line_numbers` in `lines`.
  void CatchUp(const LineStorage& lines, const TableLine* line_numbers, std::int32_t count);

  // Calls visit(position) for each indexed entry whose key (`keys`, the bucket's
  // checksums) equals `key` and whose text hashes as `text` does, until one returns true;
  // returns whether one did.
  template <typename Visit>
  bool AnyWith(const BucketKey* keys, BucketKey key, std::string_view text, Visit visit) const {
    const std::uint64_t hash = TextHash(key_, text);
    for (std::uint32_t slot = Home(hash);; slot = (slot + 1) & mask_) {
      const std::int32_t position = slots_[slot] - 1;
      if (position < 0)
        return false;
      if (hashes_[position] == hash && keys[position] == key && visit(position))
        return true;
    }
  }

 private:
  // The top bits of a product, so that hashes near each other land apart too (under a
  // test's key 0 they are the texts' lengths).
  std::uint32_t Home(std::uint64_t hash) const {
    return static_cast<std::uint32_t>((hash * 0x9E3779B97F4A7C15u) >> shift_);
  }
  void Add(std::string_view text);
  void Resize();
  void Insert(std::int32_t position);

  const std::uint64_t key_;
  std::vector<std::uint64_t> hashes_;  // of each indexed entry's text, by position
  std::vector<std::int32_t> slots_;    // position + 1, or 0 for an empty slot
  std::uint32_t mask_ = 0;
  int shift_ = 63;
};

// The indexes of one pass, by bucket position; a bucket is touched by one thread at a time.
class CrowdedIndexes {
 public:
  // For a pass over `lines`, which draws its text hash key here.
  explicit CrowdedIndexes(const LineStorage& lines);

  // The bucket's index, or null while it is not crowded.
  const CrowdedIndex* Of(std::int32_t bucket_index, std::int32_t count) const {
    return count >= crowded_threshold ? by_bucket_[bucket_index].get() : nullptr;
  }

  // A line of the bucket, which holds `count` entries, had an entry's checksum but not its
  // text: the bucket's index, holding every entry, once that has happened more often in
  // the pass than the bucket holds entries; null before.
  const CrowdedIndex* AfterCollision(std::int32_t bucket_index, std::int32_t count);

  // The pass's only way to add an entry to a bucket (AddBucketEntry), so that a crowded
  // bucket's index always holds every entry: indexes the new one, or the whole bucket
  // once it has just become crowded.
  void AddBucketEntry(BucketArena& arena, std::int32_t bucket, std::uint32_t checksum,
                      TableLine line_number);

 private:
  const CrowdedIndex& UpToDate(std::int32_t bucket_index, std::int32_t count);

  const LineStorage& lines_;
  const std::uint64_t text_hash_key_;
  std::vector<std::unique_ptr<CrowdedIndex>> by_bucket_;
  std::vector<std::int32_t> collisions_;  // by bucket, counted until it has an index
};
