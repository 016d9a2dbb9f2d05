// Finding a checksum among a bucket's entries without scanning them. A bucket that a line
// looks up once it holds lookup_from_entries entries gets a small open-addressing table of
// its entries' positions, made from its arrays then and kept up as entries are added, for
// the rest of the pass: a lookup costs a probe or two, where a scan costs a look at every
// entry, and buckets hold thousands of entries in a list of a hundred million lines.
//
// A slot is two bytes and a table at most three quarters full, so the tables take about
// three bytes a kept line; they were once made afresh for every chunk of lines, which
// cost each line more than deciding it. The pass gives them a budget of their own: a
// bucket whose table would pass it is scanned instead. Only buckets below
// crowded_threshold are looked up here; a crowded bucket has its index instead.
//
// Threads: a table belongs to its bucket, and is touched only by whoever decides the
// bucket (see FilterPass).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "filter/bucket_table.h"
#include "filter/crowded_index.h"

class BucketArena;

// Buckets of fewer entries are scanned, a few checksums at a step, which costs about as
// much as a table's probes and no memory: in a list of 40M distinct lines, with 610
// entries a bucket, the tables took 0.29 times the file and saved nothing.
constexpr std::int32_t lookup_from_entries = 1024;

class BucketLookup {
 public:
  // Tables of at most `most_bytes` in all.
  explicit BucketLookup(std::size_t most_bytes);
  ~BucketLookup();  // the tables go back to their arenas' slabs
  BucketLookup(const BucketLookup&) = delete;
  BucketLookup& operator=(const BucketLookup&) = delete;

  // Whether the bucket at `bucket_index` is looked up here: true once it has a table,
  // which is made from `arena` the first time it is asked for while the budget has room.
  // The bucket has at least lookup_from_entries entries and fewer than crowded_threshold.
  bool Ready(BucketArena& arena, std::int32_t bucket_index) {
    const Table& table = tables_[bucket_index];
    return table.slots != nullptr || (!table.refused && Make(arena, bucket_index));
  }
  bool Has(std::int32_t bucket_index) const { return tables_[bucket_index].slots != nullptr; }

  // Where the search for a checksum's `key` in a bucket that Has a table begins.
  std::uint32_t Home(std::int32_t bucket_index, BucketKey key) const {
    return HomeSlot(key, tables_[bucket_index].size);
  }

  // Where Home's slot lies, to be fetched early; null while the bucket has no table.
  const void* HomeAddress(std::int32_t bucket_index, BucketKey key) const {
    const Table& table = tables_[bucket_index];
    return table.slots == nullptr ? nullptr : &table.slots[HomeSlot(key, table.size)];
  }

  // The next position, from `slot` on, of an entry of the bucket whose key equals `key`,
  // or -1 when there is none; `slot` moves past it. Positions come in their order in the
  // bucket. Begin with slot = Home(...).
  std::int32_t Next(std::int32_t bucket_index, BucketKey key, std::uint32_t& slot) const {
    const Table& table = tables_[bucket_index];
    const BucketKey* keys = bucket_table.bucket_checksums[bucket_index];
    const std::uint16_t tag = Tag(key);
    for (;; slot = slot + 1 == table.size ? 0 : slot + 1) {
      const std::uint16_t held = table.slots[slot];
      if (held == 0)
        return -1;
      const auto position = static_cast<std::int32_t>(held & position_mask) - 1;
      if ((held & ~position_mask) == tag && keys[position] == key) {
        slot = slot + 1 == table.size ? 0 : slot + 1;
        return position;
      }
    }
  }

  // The bucket's entry at `position` was just added. A bucket that small has no table
  // yet: it is looked up from lookup_from_entries entries on.
  void Added(BucketArena& arena, std::int32_t bucket_index, std::int32_t position, BucketKey key) {
    if (position >= lookup_from_entries)
      AddedToLarge(arena, bucket_index, position, key);
  }

 private:
  // A slot holds the entry's position + 1 (0 marks an empty slot) below a tag of its
  // key, which spares most probes a look at the bucket's own array.
  static constexpr std::uint16_t position_mask = 0x1FFF;
  static_assert(crowded_threshold < position_mask, "positions fit below the tag");

  struct Table {
    std::uint16_t* slots = nullptr;  // from a BucketArena; none until first looked up
    std::uint32_t size = 0;          // an even number of slots
    std::int32_t held = 0;
    bool refused = false;  // by the budget: scanned for the rest of the pass
  };

  // The key's top bits, which the slot keeps beside the position, so that most probes
  // that meet another key need no look at the bucket's array.
  static std::uint16_t Tag(BucketKey key) {
    return static_cast<std::uint16_t>(key & ~position_mask);
  }
  // The top bits of a product, scaled to the table: not every table's size is a power of
  // two.
  static std::uint32_t HomeSlot(BucketKey key, std::uint32_t size) {
    return static_cast<std::uint32_t>((std::uint64_t{key * 0x9E3779B1u} * size) >> 32);
  }
  // The table of the bucket's entries, from its arrays, with room to grow, in place of
  // any it had; false, and no table, where the budget has no room for it.
  bool Make(BucketArena& arena, std::int32_t bucket_index);
  void Insert(Table& table, std::int32_t position, BucketKey key);
  void Release(Table& table);
  void AddedToLarge(BucketArena& arena, std::int32_t bucket_index, std::int32_t position,
                    BucketKey key);

  std::vector<Table> tables_;  // by bucket index
  // Bytes the tables may still take; the workers making tables share it.
  std::atomic<std::int64_t> room_;
};
