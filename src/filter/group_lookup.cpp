/*
 * Builds and grows the linear-probing tables that Home and Next search: Make fills one from the
 * bucket's arrays, and Added inserts a new entry, has Make rebuild the table with more slots, or
 * drops it.
 */
#include "filter/group_lookup.h"

#include <algorithm>

GroupLookup::GroupLookup()
    : slots_(new std::uint32_t[static_cast<std::size_t>(group_buckets) << most_bits]) {}

void GroupLookup::Make(std::int32_t bucket_index) {
  const int local = bucket_index & (group_buckets - 1);
  const std::int32_t count = bucket_table.bucket_counts[bucket_index];
  int bits = fewest_bits;
  // Leaves room for one entry more than there are: 31 entries still get 64 slots, 32 get 128.
  while (bits < most_bits && (std::int32_t{1} << bits) < 2 * (count + 1))
    ++bits;
  table_bits_[local] = bits;
  std::fill_n(Table(local), std::size_t{1} << bits, 0u);
  held_[local] = 0;
  const std::uint32_t* checksums = bucket_table.bucket_checksums[bucket_index];
  for (std::int32_t position = 0; position < count; ++position)
    Insert(local, position, checksums[position]);
}

void GroupLookup::Insert(int local, std::int32_t position, std::uint32_t checksum) {
  std::uint32_t* table = Table(local);
  const std::uint32_t mask = (std::uint32_t{1} << table_bits_[local]) - 1;
  std::uint32_t slot = HomeSlot(checksum, table_bits_[local]);
  // Ends because at least half the slots stay empty. Positions go in ascending, so entries with
  // equal checksums lie along the probe path in bucket order, which Next relies on.
  while (table[slot] != 0)
    slot = (slot + 1) & mask;
  table[slot] = Tag(checksum) | static_cast<std::uint32_t>(position + 1);
  ++held_[local];
}

void GroupLookup::Added(std::int32_t bucket_index, std::int32_t position, std::uint32_t checksum) {
  const int local = bucket_index & (group_buckets - 1);
  if (table_bits_[local] == 0)
    return;  // made from the arrays, new entry included, when first asked
  if (position >= crowded_threshold) {
    table_bits_[local] = 0;  // crowded from here on: its index is asked instead
    return;
  }
  if (2 * (held_[local] + 1) > (1 << table_bits_[local])) {
    Make(bucket_index);  // more slots, the new entry among the arrays' entries
    return;
  }
  Insert(local, position, checksum);
}
