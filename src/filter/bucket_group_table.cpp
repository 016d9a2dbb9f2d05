/*
 * Builds the hash table of one bucket group from the buckets' arrays: Fill counts the entries to
 * hold, then Make sizes the slots and inserts those entries.
 */
#include "filter/bucket_group_table.h"

#include <algorithm>

void BucketGroupTable::Fill(std::int32_t first_index, std::int64_t more) {
  first_index_ = first_index;
  more_ = more;
  held_ = 0;
  std::int64_t held = 0;
  for (std::int32_t index = first_index; index < first_index + bucket_group_buckets; ++index) {
    const std::int32_t count = bucket_table.bucket_counts[index];
    if (Holds(count))
      held += count;
  }
  // A cleared table has no slots, so the first Added that has an entry to hold calls Make.
  if (held > 0)
    Make(held + more);
  else
    slots_.clear();
}

void BucketGroupTable::Make(std::int64_t entries) {
  // No bucket holds more than most_position + 1 entries here, however many lines come.
  const std::int64_t most = std::int64_t{bucket_group_buckets} * (most_position + 1);
  // 300 entries need 600 slots and get 1024; the most, 65520, get 131072.
  int bits = 6;
  while ((std::int64_t{1} << bits) < 2 * std::min(entries, most))
    ++bits;
  slots_.assign(std::size_t{1} << bits, 0);
  mask_ = (1u << bits) - 1;
  shift_ = 32 - bits;
  held_ = 0;
  for (std::int32_t index = first_index_; index < first_index_ + bucket_group_buckets; ++index) {
    const std::int32_t count = bucket_table.bucket_counts[index];
    if (Holds(count))
      InsertBucket(index, count);
  }
}
