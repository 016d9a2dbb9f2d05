/*
 * Keeps each bucket's entries in two parallel arrays, keys and line numbers, that share one count
 * and one capacity. AllocateBucketTable comes first, then InitBucketStorage, and only then can
 * AddBucketEntry append. When a bucket is full, both arrays grow by the same step, from the
 * caller's arena.
 */
#include "filter/bucket_table.h"

#include <algorithm>

BucketTable bucket_table;

namespace {
template <typename T>
T* NewArray(BucketArena& arena, std::int32_t capacity) {
  // ArenaUnits rounds down, so two-byte keys need an even capacity: 5 keys would get 2 units, room
  // for only 4.
  return reinterpret_cast<T*>(arena.Allocate(ArenaUnits<T>(capacity)));
}

template <typename T>
void Grow(BucketArena& arena, T*& entries, std::int32_t old_capacity, std::int32_t new_capacity) {
  if (GrowInPlace(entries, ArenaUnits<T>(old_capacity), ArenaUnits<T>(new_capacity)))
    return;
  // Zeroing starts past the old entries, which the copy fills; the old array is released only once
  // it has been read.
  T* grown = reinterpret_cast<T*>(
      arena.Allocate(ArenaUnits<T>(new_capacity), ArenaUnits<T>(old_capacity)));
  std::copy(entries, entries + old_capacity, grown);
  ReleaseBucketArray(entries);
  entries = grown;
}
}  // namespace

void AllocateBucketTable() {
  // The pointers start null, so the first ResetBucketStorage has nothing to release.
  bucket_table.bucket_checksums.reset(new BucketKey*[bucket_count]());
  bucket_table.bucket_lines.reset(new TableLine*[bucket_count]());
  bucket_table.bucket_counts.reset(new std::int32_t[bucket_count]());
  bucket_table.bucket_capacities.reset(new std::int32_t[bucket_count]());
}

void InitBucketStorage() {
  ResetBucketStorage(1, bucket_count);
}

void ResetBucketStorage(std::int32_t first, std::int32_t last) {
  BucketArena arena;
  for (std::int32_t b = first; b <= last; ++b) {
    const std::int32_t i = BucketIndex(b);
    ReleaseBucketArray(bucket_table.bucket_checksums[i]);
    ReleaseBucketArray(bucket_table.bucket_lines[i]);
    bucket_table.bucket_checksums[i] = NewArray<BucketKey>(arena, first_capacity);
    bucket_table.bucket_lines[i] = NewArray<TableLine>(arena, first_capacity);
    bucket_table.bucket_capacities[i] = first_capacity;
    bucket_table.bucket_counts[i] = 0;  // no entry beyond the new storage
  }
}

void ReleaseBucketTable() {
  bucket_table.bucket_checksums.reset();
  bucket_table.bucket_lines.reset();
  bucket_table.bucket_counts.reset();
  bucket_table.bucket_capacities.reset();
}

void AddBucketEntry(BucketArena& arena, std::int32_t bucket, std::uint32_t checksum,
                    TableLine line_number) {
  const std::int32_t i = BucketIndex(bucket);
  const std::int32_t count = ++bucket_table.bucket_counts[i];
  std::int32_t& capacity = bucket_table.bucket_capacities[i];
  if (capacity < count) {
    // Both calls need the old capacity, so it is raised after them. One step is enough, as the
    // count rises by one.
    Grow(arena, bucket_table.bucket_checksums[i], capacity, capacity + capacity_step);
    Grow(arena, bucket_table.bucket_lines[i], capacity, capacity + capacity_step);
    capacity += capacity_step;
  }
  bucket_table.bucket_lines[i][count - 1] = line_number;
  bucket_table.bucket_checksums[i][count - 1] = KeyOf(checksum);
}
