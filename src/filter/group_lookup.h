// Finding a checksum among a bucket's entries without scanning them. A worker that
// decides a group of neighbouring buckets keeps, for each bucket of the group it touches,
// a small open-addressing table of its entries' positions, made from the bucket's arrays
// the first time the group's lines reach it in a chunk, and kept up as entries are added.
// The tables are scratch of the worker's own, a few hundred KiB, so they cost no memory
// that grows with the list, and stay in the processor's cache while the group's lines are
// decided: a lookup costs a probe or two, where a scan costs a look at every entry, and
// buckets hold thousands of entries in a list of a hundred million lines.
//
// Only buckets below crowded_threshold are looked up here; a crowded bucket has its index.
// One worker's, on its own thread.
#pragma once

#include <cstdint>
#include <memory>

#include "filter/bucket_table.h"
#include "filter/crowded_index.h"

// Buckets are decided in groups of 1 << group_shift neighbours.
constexpr int group_shift = 4;
constexpr std::int32_t group_buckets = 1 << group_shift;

class GroupLookup {
 public:
  GroupLookup();

  // A new group, or the same one in a new chunk: every table is made afresh when asked.
  void StartGroup() {
    for (int& bits : table_bits_)
      bits = 0;
  }

  // Where the search for `checksum` in the bucket at `bucket_index` begins; the bucket has
  // fewer than crowded_threshold entries.
  std::uint32_t Home(std::int32_t bucket_index, std::uint32_t checksum) {
    const int local = bucket_index & (group_buckets - 1);
    if (table_bits_[local] == 0)
      Make(bucket_index);
    return HomeSlot(checksum, table_bits_[local]);
  }

  // The next position, from `slot` on, of an entry of the bucket whose checksum equals
  // `checksum`, or -1 when there is none; `slot` moves past it. Positions come in their
  // order in the bucket. Begin with slot = Home(...).
  std::int32_t Next(std::int32_t bucket_index, std::uint32_t checksum, std::uint32_t& slot) const {
    const int local = bucket_index & (group_buckets - 1);
    const std::uint32_t* table = Table(local);
    const std::uint32_t mask = (std::uint32_t{1} << table_bits_[local]) - 1;
    const std::uint32_t* checksums = bucket_table.bucket_checksums[bucket_index];
    const std::uint32_t tag = Tag(checksum);
    for (;; slot = (slot + 1) & mask) {
      const std::uint32_t held = table[slot];
      if (held == 0)
        return -1;
      const auto position = static_cast<std::int32_t>(held & position_mask) - 1;
      if ((held & ~position_mask) == tag && checksums[position] == checksum) {
        slot = (slot + 1) & mask;
        return position;
      }
    }
  }

  // The bucket's entry at `position` was just added.
  void Added(std::int32_t bucket_index, std::int32_t position, std::uint32_t checksum);

 private:
  // A slot holds the entry's position + 1 (0 marks an empty slot) below a tag of its
  // checksum, which spares most probes a look at the bucket's own array.
  static constexpr std::uint32_t position_mask = 0xFFFF;
  static_assert(crowded_threshold < position_mask, "positions fit below the tag");
  // A table is at most half full: twice as many slots as the most entries it holds.
  static constexpr int most_bits = 13;
  static_assert((1 << most_bits) >= 2 * crowded_threshold, "room for every entry");
  static constexpr int fewest_bits = 6;

  static std::uint32_t Tag(std::uint32_t checksum) { return checksum & ~position_mask; }
  // The top bits of a product: the buckets' checksums share their low bits.
  static std::uint32_t HomeSlot(std::uint32_t checksum, int bits) {
    return (checksum * 0x9E3779B1u) >> (32 - bits);
  }
  std::uint32_t* Table(int local) { return &slots_[static_cast<std::size_t>(local) << most_bits]; }
  const std::uint32_t* Table(int local) const {
    return &slots_[static_cast<std::size_t>(local) << most_bits];
  }
  // The table of a bucket of `count` entries, from its arrays, with room to grow.
  void Make(std::int32_t bucket_index);
  void Insert(int local, std::int32_t position, std::uint32_t checksum);

  std::unique_ptr<std::uint32_t[]> slots_;  // group_buckets tables of 1 << most_bits
  int table_bits_[group_buckets] = {};      // 0: not made in this group
  std::int32_t held_[group_buckets] = {};   // entries in each table
};
