/*
 * Keeps, per bucket, an open-addressed table from text hashes to entry positions. Collisions and
 * additions both end in UpToDate, which creates the index on first need and has CatchUp hash the
 * entries it lacks. The bucket must already hold a new entry by then.
 */
#include "filter/crowded_index.h"

#include "filter/bucket_table.h"
#include "lines/line_list.h"

void CrowdedIndex::CatchUp(const LineStorage& lines, const TableLine* line_numbers,
                           std::int32_t count) {
  // The hash count is the next position to index, so an up-to-date index does nothing.
  for (auto position = static_cast<std::int32_t>(hashes_.size()); position < count; ++position)
    Add(lines.Line(line_numbers[position]));
}

void CrowdedIndex::Add(std::string_view text) {
  hashes_.push_back(TextHash(key_, text));
  // At most half the slots in use, so that probing stays short.
  if (2 * hashes_.size() > slots_.size()) {
    // This places every hash, the new one included; inserting it again would take a second slot.
    Resize();
    return;
  }
  Insert(static_cast<std::int32_t>(hashes_.size() - 1));
}

void CrowdedIndex::Resize() {
  const std::size_t count = hashes_.size();
  int bits = 1;
  // With 4 slots, a third entry (6 > 4) brings 16, the first power of two not below 12.
  while ((std::size_t{1} << bits) < 4 * count)
    ++bits;
  slots_.assign(std::size_t{1} << bits, 0);
  mask_ = (std::uint32_t{1} << bits) - 1;
  shift_ = 64 - bits;
  for (std::size_t position = 0; position < count; ++position)
    Insert(static_cast<std::int32_t>(position));
}

void CrowdedIndex::Insert(std::int32_t position) {
  std::uint32_t slot = Home(hashes_[position]);
  // An empty slot always turns up, as at most half are used; equal hashes take separate slots.
  while (slots_[slot] != 0)
    slot = (slot + 1) & mask_;
  slots_[slot] = position + 1;
}

CrowdedIndexes::CrowdedIndexes(const LineStorage& lines)
    : lines_(lines),
      text_hash_key_(PassTextHashKey()),
      by_bucket_(bucket_count),
      collisions_(bucket_count) {}

const CrowdedIndex* CrowdedIndexes::AfterCollision(std::int32_t bucket_index, std::int32_t count) {
  // While a bucket holds 3 entries, its fourth collision builds the index.
  if (by_bucket_[bucket_index] == nullptr && ++collisions_[bucket_index] <= count)
    return nullptr;
  return &UpToDate(bucket_index, count);
}

void CrowdedIndexes::AddBucketEntry(BucketArena& arena, std::int32_t bucket, std::uint32_t checksum,
                                    TableLine line_number) {
  ::AddBucketEntry(arena, bucket, checksum, line_number);
  const std::int32_t bucket_index = BucketIndex(bucket);
  const std::int32_t count = bucket_table.bucket_counts[bucket_index];
  // Below the threshold an early index catches up when it is next asked.
  if (count >= crowded_threshold)
    UpToDate(bucket_index, count);
}

const CrowdedIndex& CrowdedIndexes::UpToDate(std::int32_t bucket_index, std::int32_t count) {
  std::unique_ptr<CrowdedIndex>& index = by_bucket_[bucket_index];
  if (index == nullptr)
    index = std::make_unique<CrowdedIndex>(text_hash_key_);
  // The line array is read afresh, since growth may have replaced it.
  index->CatchUp(lines_, bucket_table.bucket_lines[bucket_index], count);
  return *index;
}
