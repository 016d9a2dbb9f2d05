/*
 * Hashes a crowded bucket's checksums into an open-addressed table of entry positions, probing
 * linearly from each checksum's home slot. Adding to a bucket writes the table entry first, then
 * builds or extends the index. The checksum array is passed in on each call because growth may
 * move it.
 */
#include "filter/crowded_index.h"

#include "filter/bucket_table.h"

CrowdedIndex::CrowdedIndex(const std::uint32_t* checksums, std::int32_t count) {
  Resize(checksums, count);
}

void CrowdedIndex::Add(const std::uint32_t* checksums, std::int32_t position) {
  // At most half the slots in use, so that probing stays short.
  if (2 * static_cast<std::size_t>(indexed_ + 1) > slots_.size()) {
    Resize(checksums, position + 1);
    return;
  }
  Insert(checksums, position);
}

// Rebuilds from the checksums, not the old slots, so the newest entry must already be stored. For
// 4096 entries it takes 16384 slots; the 8193rd entry exceeds half and leads to 65536.
void CrowdedIndex::Resize(const std::uint32_t* checksums, std::int32_t count) {
  int bits = 1;
  while ((std::size_t{1} << bits) < 4 * static_cast<std::size_t>(count))
    ++bits;
  slots_.assign(std::size_t{1} << bits, 0);
  mask_ = (std::uint32_t{1} << bits) - 1;
  shift_ = 32 - bits;
  indexed_ = 0;
  for (std::int32_t position = 0; position < count; ++position)
    Insert(checksums, position);
}

void CrowdedIndex::Insert(const std::uint32_t* checksums, std::int32_t position) {
  std::uint32_t slot = Home(checksums[position]);
  // Ends because an empty slot always remains; equal checksums each take their own slot.
  while (slots_[slot] != 0)
    slot = (slot + 1) & mask_;
  slots_[slot] = position + 1;
  ++indexed_;
}

CrowdedIndexes::CrowdedIndexes() : by_bucket_(bucket_count) {}

void CrowdedIndexes::AddBucketEntry(BucketArena& arena, std::int32_t bucket, std::uint32_t checksum,
                                    std::int32_t line_number) {
  ::AddBucketEntry(arena, bucket, checksum, line_number);
  Added(BucketIndex(bucket));
}

void CrowdedIndexes::Added(std::int32_t bucket_index) {
  const std::int32_t count = bucket_table.bucket_counts[bucket_index];
  if (count < crowded_threshold)
    return;
  const std::uint32_t* checksums = bucket_table.bucket_checksums[bucket_index];
  std::unique_ptr<CrowdedIndex>& index = by_bucket_[bucket_index];
  // At 4096 entries the whole bucket is indexed; later calls add just the last position.
  if (index == nullptr) {
    index = std::make_unique<CrowdedIndex>(checksums, count);
  } else {
    index->Add(checksums, count - 1);
  }
}
