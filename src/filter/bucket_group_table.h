// Finding a key among the entries of one bucket group's buckets in a probe or two. A
// worker deciding a bucket group's lines of a chunk fills its table from the buckets'
// arrays first, then keeps it up as it adds entries. The table is at most half full and
// holds four bytes a slot, so it stays in the worker's cache (512 KiB at most) while the
// lines are decided, and it is made afresh for the next group: nothing of it outlives
// the group, so it costs the pass no memory beside the bucket table.
//
// Scanning a bucket's keys instead costs a line a look at every entry with no match, and
// most lines are new: a bucket of a thousand entries took 125 steps of eight keys. A
// bucket below tabled_from_entries is scanned all the same: the table is filled again for
// every chunk, and on lists of 10M and 20M lines, with up to 220 entries a bucket, that
// cost more than the scans it spared (with every bucket in the table, the job on one
// thread took 1.05 to 1.08 times as long).
//
// Only buckets from tabled_from_entries to crowded_threshold - 1 entries are held: one
// with more has its crowded index (crowded_index.h), which is asked instead.
#pragma once

#include <cstdint>
#include <vector>

#include "filter/bucket_table.h"
#include "filter/crowded_index.h"

// Neighbouring buckets that make a bucket group: one worker decides them together.
inline constexpr int bucket_group_shift = 4;
inline constexpr std::int32_t bucket_group_buckets = 1 << bucket_group_shift;

inline constexpr std::int32_t tabled_from_entries = 256;

class BucketGroupTable {
 public:
  // Empties the table and fills it with the entries of the bucket group whose first bucket
  // index is `first_index`, with room for `more` entries to be added. A group with no
  // bucket held gets its table once one is.
  void Fill(std::int32_t first_index, std::int64_t more);

  // Where the search for `key` in the bucket at `bucket_index` (one of the group's)
  // begins, and that slot's address, to be fetched early.
  std::uint32_t Home(std::int32_t bucket_index, BucketKey key) const {
    return (Tag(bucket_index, key) * 0x9E3779B1u) >> shift_;
  }
  const void* HomeAddress(std::int32_t bucket_index, BucketKey key) const {
    return &slots_[Home(bucket_index, key)];
  }

  // The position of the next entry, from `slot` on, of the bucket whose key equals `key`,
  // or -1 when there is none; `slot` moves past it. Positions come in no set order.
  std::int32_t Next(std::int32_t bucket_index, BucketKey key, std::uint32_t& slot) const {
    const std::uint32_t tag = Tag(bucket_index, key);
    for (;; slot = (slot + 1) & mask_) {
      const std::uint32_t held = slots_[slot];
      if (held == 0)
        return -1;
      if (held >> position_bits == tag) {
        slot = (slot + 1) & mask_;
        return static_cast<std::int32_t>(held & position_mask) - 1;
      }
    }
  }

  // Whether the bucket at `bucket_index`, which holds `count` entries, is looked up here.
  static bool Holds(std::int32_t count) {
    return count >= tabled_from_entries && count < crowded_threshold;
  }

  // The bucket's entry at `position` was just added: held, with those before it once the
  // bucket is held from this entry on.
  void Added(std::int32_t bucket_index, std::int32_t position, BucketKey key) {
    if (position < tabled_from_entries - 1 || position > most_position)
      return;
    const bool whole_bucket = position == tabled_from_entries - 1;
    const std::int64_t adding = whole_bucket ? tabled_from_entries : 1;
    if (2 * (held_ + adding) > static_cast<std::int64_t>(slots_.size()))
      Make(held_ + adding + more_);  // the new entries among the arrays' entries
    else if (whole_bucket)
      InsertBucket(bucket_index, tabled_from_entries);
    else
      Insert(bucket_index, position, key);
  }

 private:
  // A slot holds the entry's key and bucket (its place in the group) above its position
  // + 1; 0 marks an empty slot.
  static constexpr int position_bits = 12;
  static constexpr std::uint32_t position_mask = (1u << position_bits) - 1;
  static constexpr std::int32_t most_position = static_cast<std::int32_t>(position_mask) - 1;
  // A bucket is looked up here while it holds fewer than crowded_threshold entries, so
  // every entry it then has must be held.
  static_assert(crowded_threshold - 2 <= most_position, "every entry of a bucket looked up");
  static_assert(bucket_group_shift + 16 + position_bits <= 32, "a slot holds all three");

  static std::uint32_t Tag(std::int32_t bucket_index, BucketKey key) {
    return std::uint32_t{key} << bucket_group_shift |
           static_cast<std::uint32_t>(bucket_index & (bucket_group_buckets - 1));
  }

  // Makes the table anew with room for `entries`, from the arrays of the buckets held.
  void Make(std::int64_t entries);

  void InsertBucket(std::int32_t bucket_index, std::int32_t count) {
    const BucketKey* keys = bucket_table.bucket_checksums[bucket_index];
    for (std::int32_t position = 0; position < count; ++position)
      Insert(bucket_index, position, keys[position]);
  }

  void Insert(std::int32_t bucket_index, std::int32_t position, BucketKey key) {
    std::uint32_t slot = Home(bucket_index, key);
    while (slots_[slot] != 0)
      slot = (slot + 1) & mask_;
    slots_[slot] =
        Tag(bucket_index, key) << position_bits | static_cast<std::uint32_t>(position + 1);
    ++held_;
  }

  // Each worker keeps its own, side by side with the others' and near other objects of
  // the pass, and writes it at every entry added: the padding on both sides keeps its
  // fields off any cache line that another worker writes, which they would take from each
  // other at every entry (the job on 160M lines took 1.4 times as long). Padding, not an
  // alignment of its own, which would take a call of the C library that Windows 7 may
  // lack.
  char padding_before_[64] = {};
  std::vector<std::uint32_t> slots_;  // a power of two of them, kept from group to group
  std::int64_t held_ = 0;
  std::int32_t first_index_ = 0;  // the group's first bucket
  std::int64_t more_ = 0;         // the entries the group may still add
  std::uint32_t mask_ = 0;
  int shift_ = 31;  // 32 less the size's bits, once filled
  char padding_after_[64] = {};
};
