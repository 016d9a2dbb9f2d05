// The filter pass: keeps the first occurrence of every distinct non-empty line, in
// input order, using the bucket table. Runs on the job's thread, one pass at a time;
// the pool's workers help with it and are done when it returns.
#pragma once

#include <cstdint>
#include <memory>

#include "filter/bucket_table.h"
#include "filter/kept_list.h"
#include "filter/line_checksum.h"

class WorkerPool;

// What a pass takes, for whoever plans its memory: the scratch of each line of a chunk
// (its checksum and then its entry's place, 4 bytes; the entry, 8; its decision, 1), and
// a bucket entry of each kept line. Each worker's table of the bucket group it decides
// takes at most 512 KiB more.
inline constexpr std::int64_t chunk_scratch_bytes_per_line = 13;
inline constexpr std::int64_t bucket_entry_bytes = sizeof(BucketKey) + sizeof(TableLine);

// The bucket a line with this checksum goes to: BucketNumber, except that the checksum
// 0, which names no bucket, goes to bucket 65536, which BucketNumber never gives.
inline std::int32_t FilterBucket(std::uint32_t checksum) {
  return checksum == 0 ? bucket_count : BucketNumber(checksum);
}

// Where a pass finds each line's checksum: it computes them, or each non-empty line
// holds its own, as LineChecksum gives it, in the four bytes before it (the records of
// the job in partitions).
enum class LineChecksums { computed, stored_before_lines };

// Empties `kept`, then fills it with the lines of `lines` that are neither empty nor
// byte-for-byte equal to an earlier line. Returns their number, which equals
// kept.Count(). `lines` holds at most most_table_lines lines. Needs BuildCrcTable and
// InitBucketStorage to have run. The bucket table is left entry for entry as one thread
// taking the lines in order leaves it, whatever the number of workers.
std::int64_t FilterDuplicates(const LineList& lines, KeptList& kept, WorkerPool& pool,
                              LineChecksums checksums = LineChecksums::computed);

// The same on the calling thread alone.
std::int64_t FilterDuplicates(const LineList& lines, KeptList& kept);

class FilterPass;

// The same pass over lines that are still being split: each call decides lines known
// so far, in order, at most a chunk at a time, so the table, the kept bits and the count
// end as FilterDuplicates leaves them. Needs what FilterDuplicates needs.
class StreamingFilter {
 public:
  // `lines` gains lines while the filter runs, never more than `most_lines`;
  // `expected_lines` sizes the chunks, a guess while `more_to_come`. `kept` is filled
  // where it is, and must stay there while this lives.
  StreamingFilter(const LineList& lines, std::int64_t most_lines, std::int64_t expected_lines,
                  bool more_to_come, KeptList& kept, WorkerPool& pool);
  ~StreamingFilter();
  StreamingFilter(const StreamingFilter&) = delete;
  StreamingFilter& operator=(const StreamingFilter&) = delete;

  // How many of the lines that are there to decide: whole chunks, which the pass works
  // through fastest; whole mark groups, when nothing else would be done meanwhile; or all
  // of them, once no more come.
  enum class Decided { whole_chunks, whole_mark_groups, all };

  // Decides lines among the first `ready`, in chunks, as `how_many` says; returns how many
  // lines are decided. Their kept bits are final then, and may be handed to a reader
  // (see LineStorage).
  std::int64_t Decide(std::int64_t ready, Decided how_many);

  // Once every line is decided: seals `kept` and returns its count. The pass ends here:
  // its memory goes back, and nothing more is decided.
  std::int64_t Finish();

 private:
  const LineStorage& lines_;
  KeptList& kept_;
  WorkerPool& pool_;
  std::unique_ptr<FilterPass> pass_;
  std::int64_t decided_ = 0;
};
