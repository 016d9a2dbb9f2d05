#include "filter/bucket_lookup.h"

#include "filter/bucket_storage.h"

namespace {

// Slots for a table of `entries` entries: at least twice as many, in one of a few sizes
// (four steps to a doubling), so that the arena's slabs, which hold arrays of one size,
// fill up rather than each hold a table or two.
std::uint32_t TableSize(std::int32_t entries) {
  std::uint32_t size = 64;
  while (size < 2 * static_cast<std::uint32_t>(entries)) {
    std::uint32_t octave = 64;
    while (2 * octave <= size)
      octave *= 2;
    size += octave / 4;
  }
  return size;
}

}  // namespace

BucketLookup::BucketLookup(std::size_t most_bytes)
    : tables_(bucket_count), room_(static_cast<std::int64_t>(most_bytes)) {}

BucketLookup::~BucketLookup() {
  for (Table& table : tables_)
    Release(table);
}

bool BucketLookup::Make(BucketArena& arena, std::int32_t bucket_index) {
  Table& table = tables_[bucket_index];
  Release(table);
  const std::int32_t count = bucket_table.bucket_counts[bucket_index];
  // At most half full: it is made again once three quarters are.
  const std::uint32_t size = TableSize(count + 1);
  const auto bytes = static_cast<std::int64_t>(size * sizeof(std::uint16_t));
  if (room_.fetch_sub(bytes, std::memory_order_relaxed) < bytes) {
    room_.fetch_add(bytes, std::memory_order_relaxed);
    table.refused = true;
    return false;
  }
  table.size = size;
  table.slots = reinterpret_cast<std::uint16_t*>(
      arena.Allocate(ArenaUnits<std::uint16_t>(static_cast<std::int32_t>(table.size))));
  const BucketKey* keys = bucket_table.bucket_checksums[bucket_index];
  for (std::int32_t position = 0; position < count; ++position)
    Insert(table, position, keys[position]);
  return true;
}

void BucketLookup::Insert(Table& table, std::int32_t position, BucketKey key) {
  std::uint32_t slot = HomeSlot(key, table.size);
  while (table.slots[slot] != 0)
    slot = slot + 1 == table.size ? 0 : slot + 1;
  table.slots[slot] = static_cast<std::uint16_t>(Tag(key) | (position + 1));
  ++table.held;
}

void BucketLookup::Release(Table& table) {
  if (table.slots == nullptr)
    return;
  ReleaseBucketArray(table.slots);
  room_.fetch_add(static_cast<std::int64_t>(table.size) * sizeof(std::uint16_t),
                  std::memory_order_relaxed);
  table.slots = nullptr;
  table.size = 0;
  table.held = 0;
}

void BucketLookup::AddedToLarge(BucketArena& arena, std::int32_t bucket_index,
                                std::int32_t position, BucketKey key) {
  Table& table = tables_[bucket_index];
  if (table.slots == nullptr)
    return;  // made from the arrays, new entry included, when first asked
  if (position >= crowded_threshold) {
    Release(table);  // crowded from here on: its index is asked instead
    return;
  }
  if (4 * (static_cast<std::uint32_t>(table.held) + 1) > 3 * table.size) {
    Make(arena, bucket_index);  // more slots, the new entry among the arrays' entries
    return;
  }
  Insert(table, position, key);
}
