// The filter pass: keeps the first occurrence of every distinct non-empty line, in
// input order, using the bucket table. Runs on the job's thread, one pass at a time.
#pragma once

#include <cstdint>

#include "filter/line_list.h"

// The bucket a line with this checksum goes to: BucketNumber, except that the checksum
// 0, which names no bucket, goes to bucket 65536, which BucketNumber never gives.
std::int32_t FilterBucket(std::uint32_t checksum);

// Empties `kept`, then fills it with the lines of `lines` that are neither empty nor
// byte-for-byte equal to an earlier line. Returns their number, which equals
// kept.Count(). Needs BuildCrcTable and InitBucketStorage to have run.
std::int32_t FilterDuplicates(const LineList& lines, KeptList& kept);
