#include "filter/bucket_table.h"

#include <algorithm>

BucketTable bucket_table;

void AllocateBucketTable() {
  bucket_table.bucket_checksums.reset(new std::uint32_t*[bucket_count]());
  bucket_table.bucket_lines.reset(new std::int32_t*[bucket_count]());
  bucket_table.bucket_counts.reset(new std::int32_t[bucket_count]());
  bucket_table.bucket_capacities.reset(new std::int32_t[bucket_count]());
}

void InitBucketStorage() {
  for (std::int32_t b = 1; b <= bucket_count; ++b) {
    const std::int32_t i = BucketIndex(b);
    delete[] bucket_table.bucket_checksums[i];
    delete[] bucket_table.bucket_lines[i];
    bucket_table.bucket_checksums[i] = new std::uint32_t[first_capacity]();
    bucket_table.bucket_lines[i] = new std::int32_t[first_capacity]();
    bucket_table.bucket_capacities[i] = first_capacity;
  }
}

void ReleaseBucketTable() {
  bucket_table.bucket_checksums.reset();
  bucket_table.bucket_lines.reset();
  bucket_table.bucket_counts.reset();
  bucket_table.bucket_capacities.reset();
}

namespace {
template <typename T>
void Grow(T*& entries, std::int32_t old_capacity, std::int32_t new_capacity) {
  T* grown = new T[new_capacity]();
  std::copy(entries, entries + old_capacity, grown);
  delete[] entries;
  entries = grown;
}
}  // namespace

void AddBucketEntry(std::int32_t bucket, std::uint32_t checksum, std::int32_t line_number) {
  const std::int32_t i = BucketIndex(bucket);
  const std::int32_t count = ++bucket_table.bucket_counts[i];
  std::int32_t& capacity = bucket_table.bucket_capacities[i];
  if (capacity < count) {
    Grow(bucket_table.bucket_checksums[i], capacity, capacity + capacity_step);
    Grow(bucket_table.bucket_lines[i], capacity, capacity + capacity_step);
    capacity += capacity_step;
  }
  bucket_table.bucket_lines[i][count - 1] = line_number;
  bucket_table.bucket_checksums[i][count - 1] = checksum;
}
