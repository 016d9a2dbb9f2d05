#include "filter/bucket_group_table.h"

#include <algorithm>

void BucketGroupTable::Fill(std::int32_t first_index, std::int64_t more) {
  const std::int32_t end_index = first_index + bucket_group_buckets;
  std::int64_t held = 0;
  for (std::int32_t index = first_index; index < end_index; ++index) {
    const std::int32_t count = bucket_table.bucket_counts[index];
    if (count < crowded_threshold)
      held += count;
  }
  // No bucket holds more than most_position + 1 entries here, however many lines come.
  const std::int64_t most = std::int64_t{bucket_group_buckets} * (most_position + 1);
  const std::int64_t entries = std::min(held + more, most);
  int bits = 6;
  while ((std::int64_t{1} << bits) < 2 * entries)
    ++bits;
  slots_.assign(std::size_t{1} << bits, 0);
  mask_ = (1u << bits) - 1;
  shift_ = 32 - bits;
  for (std::int32_t index = first_index; index < end_index; ++index) {
    const std::int32_t count = bucket_table.bucket_counts[index];
    if (count >= crowded_threshold)
      continue;
    const BucketKey* keys = bucket_table.bucket_checksums[index];
    for (std::int32_t position = 0; position < count; ++position)
      Insert(index, position, keys[position]);
  }
}
