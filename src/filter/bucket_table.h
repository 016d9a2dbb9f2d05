// The filter's bucket table: 65536 buckets, each holding the checksum and line number
// of every line the current pass has kept in it, in two parallel arrays that start with
// room for 20 entries and grow by 50. Of a checksum, a bucket keeps the half that its
// number does not tell (BucketKey). Start-up allocates the table, window creation
// gives the buckets their first storage, each pass resets the counts and fills it, and
// exit releases it. One pass at a time, and within a pass no two threads touch one
// bucket: nothing here takes a lock.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "filter/bucket_storage.h"

constexpr std::int32_t bucket_count = 65536;
constexpr std::int32_t first_capacity = 20;
constexpr std::int32_t capacity_step = 50;
// Even, so that an array of keys fills its storage's 4-byte entries.
static_assert(first_capacity % 2 == 0 && capacity_step % 2 == 0, "capacities stay even");

// A line number as the buckets keep it: 4 bytes, so a list the table serves holds at
// most most_table_lines lines.
using TableLine = std::uint32_t;
constexpr std::int64_t most_table_lines = std::numeric_limits<TableLine>::max();

// What a bucket keeps of an entry's checksum: its high half, as its low half is the
// bucket's number (BucketNumber). Only a checksum whose low half is zero lies in the
// bucket of its high half, and shares its key with one other checksum there; a line
// that meets it compares their texts, as it does wherever a checksum matches. Two bytes
// where four would say no more: at a hundred million lines, 200 MB.
using BucketKey = std::uint16_t;

inline BucketKey KeyOf(std::uint32_t checksum) {
  return static_cast<BucketKey>(checksum >> 16);
}

struct BucketTable {
  // Indexed by bucket number - 1 (see BucketIndex); each entry of the first two refers
  // to the bucket's own array of bucket_capacities entries.
  std::unique_ptr<BucketKey*[]> bucket_checksums;
  std::unique_ptr<TableLine*[]> bucket_lines;
  std::unique_ptr<std::int32_t[]> bucket_counts;
  std::unique_ptr<std::int32_t[]> bucket_capacities;
};

extern BucketTable bucket_table;

// Bucket numbers are 1 to 65536; this is where they become array positions.
inline std::int32_t BucketIndex(std::int32_t bucket) {
  return bucket - 1;
}

// Start-up: the four arrays, all entries 0, so no bucket has storage yet.
void AllocateBucketTable();

// Window creation: every bucket gets two zeroed arrays of first_capacity entries, and no
// entry.
// Storage a bucket already had is released first.
void InitBucketStorage();

// The same for buckets first to last (bucket numbers) alone: a job that decides the
// buckets a range at a time gives each range's grown storage back once it is decided.
void ResetBucketStorage(std::int32_t first, std::int32_t last);

// Exit: releases the four arrays. The buckets' own storage is deliberately left to go
// with the process, so that exit does not walk 131072 small blocks.
void ReleaseBucketTable();

// Adds one entry to a bucket, growing its arrays by capacity_step when the new count
// passes the capacity; entries already stored keep their positions and values. Grown
// arrays come from the calling thread's arena.
void AddBucketEntry(BucketArena& arena, std::int32_t bucket, std::uint32_t checksum,
                    TableLine line_number);
