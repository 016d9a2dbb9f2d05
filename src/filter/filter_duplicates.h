// The filter pass: keeps the first occurrence of every distinct non-empty line, in
// input order, using the bucket table. Runs on the job's thread, one pass at a time;
// the pool's workers help with it and are done when it returns.
#pragma once

#include <cstdint>

#include "base/progress_callback.h"
#include "filter/line_list.h"

class WorkerPool;

// The bucket a line with this checksum goes to: BucketNumber, except that the checksum
// 0, which names no bucket, goes to bucket 65536, which BucketNumber never gives.
std::int32_t FilterBucket(std::uint32_t checksum);

// Empties `kept`, then fills it with the lines of `lines` that are neither empty nor
// byte-for-byte equal to an earlier line. Returns their number, which equals
// kept.Count(). Needs BuildCrcTable and InitBucketStorage to have run. The bucket table
// is left entry for entry as one thread taking the lines in order leaves it, whatever
// the number of workers. `progress` hears the lines decided after each chunk of lines.
std::int32_t FilterDuplicates(const LineList& lines, KeptList& kept, WorkerPool& pool,
                              const ProgressCallback& progress = {});

// The same on the calling thread alone.
std::int32_t FilterDuplicates(const LineList& lines, KeptList& kept);
