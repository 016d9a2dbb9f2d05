#include "filter/filter_duplicates.h"

#include "filter/bucket_table.h"
#include "filter/line_checksum.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TXTDEDUP_SSE2 1
#endif

#ifdef _MSC_VER
#include <intrin.h>
#endif

#if defined(__GNUC__)
#define TXTDEDUP_PREFETCH(address) __builtin_prefetch(address)
#elif defined(TXTDEDUP_SSE2)
#include <xmmintrin.h>
#define TXTDEDUP_PREFETCH(address) _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0)
#else
#define TXTDEDUP_PREFETCH(address) ((void)(address))
#endif

std::int32_t FilterBucket(std::uint32_t checksum) {
  return checksum == 0 ? bucket_count : BucketNumber(checksum);
}

namespace {

// The position of the lowest set bit of a non-zero mask.
inline int LowestBit(unsigned mask) {
#ifdef _MSC_VER
  unsigned long position;
  _BitScanForward(&position, mask);
  return static_cast<int>(position);
#else
  return __builtin_ctz(mask);
#endif
}

struct Ahead {
  std::uint32_t checksum;
  std::int32_t bucket;
  std::int32_t candidate;  // a stored line with the same checksum, or 0
};

// Position of the first of `count` checksums at or after `from` that equals `checksum`,
// or `count` when there is none.
inline std::int32_t FindChecksum(const std::uint32_t* checksums, std::int32_t from,
                                 std::int32_t count, std::uint32_t checksum) {
  std::int32_t k = from;
#ifdef TXTDEDUP_SSE2
  // Four entries at a time; the tail, and so every read, stays below the count.
  const __m128i wanted = _mm_set1_epi32(static_cast<int>(checksum));
  for (; k + 4 <= count; k += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(checksums + k));
    const int hits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, wanted)));
    if (hits != 0)
      return k + LowestBit(static_cast<unsigned>(hits));
  }
#endif
  for (; k < count; ++k) {
    if (checksums[k] == checksum)
      return k;
  }
  return count;
}

// True when the bucket already holds a line equal to `line`. Only entries with the
// same full checksum have their texts compared; a collision does not stop the scan.
bool BucketHoldsLine(std::int32_t bucket, std::uint32_t checksum, std::string_view line,
                     const LineList& lines) {
  const std::int32_t i = BucketIndex(bucket);
  const std::uint32_t* checksums = bucket_table.bucket_checksums[i];
  const std::int32_t* line_numbers = bucket_table.bucket_lines[i];
  const std::int32_t count = bucket_table.bucket_counts[i];
  for (std::int32_t k = FindChecksum(checksums, 0, count, checksum); k < count;
       k = FindChecksum(checksums, k + 1, count, checksum)) {
    if (lines.Line(line_numbers[k]) == line)
      return true;
  }
  return false;
}

// The checksums of the next lines, worked out ahead of the line being decided, so that
// their buckets are on the way from memory by the time they are scanned: a random
// bucket costs several cache misses, and waiting for them one line at a time is most of
// a pass over a large list. Each line is still hashed once.
class Lookahead {
 public:
  static constexpr std::int32_t distance = 16;          // a power of two
  static constexpr std::int32_t fetched_entries = 256;  // of a bucket, at most

  explicit Lookahead(const LineList& lines)
      : lines_(lines),
        n_(lines.Count()),
        starts_(n_ > 0 ? lines.storage()->starts.data() : nullptr) {
    for (std::int32_t t = 1; t <= distance; ++t)
      Hash(t);
  }

  // The checksum and bucket of line t (bucket 0 for an empty line). Meanwhile line
  // t + distance is hashed, and the line half-way there has its bucket's entries fetched.
  Ahead Take(std::int32_t t) {
    const Ahead here = ring_[t & (distance - 1)];
    Hash(t + distance);
    const Ahead& half = ring_[(t + distance / 2) & (distance - 1)];
    if (half.bucket != 0) {
      const std::int32_t i = BucketIndex(half.bucket);
      const std::uint32_t* checksums = bucket_table.bucket_checksums[i];
      const std::int32_t count = bucket_table.bucket_counts[i];
      for (std::int32_t k = 0; k < count && k < fetched_entries; k += 16)
        TXTDEDUP_PREFETCH(checksums + k);
    }
    // A few lines ahead the entries are at hand: a stored line with the same checksum,
    // most likely the line's earlier copy, has its text fetched, since comparing it
    // costs two more misses (its start, then its bytes). Long buckets are left out:
    // there a second scan costs more than the misses it hides.
    Ahead& near = ring_[(t + distance / 4) & (distance - 1)];
    near.candidate = 0;
    const std::int32_t near_index = BucketIndex(near.bucket);
    if (near.bucket != 0 && bucket_table.bucket_counts[near_index] <= fetched_entries) {
      const std::int32_t i = near_index;
      const std::int32_t count = bucket_table.bucket_counts[i];
      const std::int32_t k =
          FindChecksum(bucket_table.bucket_checksums[i], 0, count, near.checksum);
      if (k < count) {
        near.candidate = bucket_table.bucket_lines[i][k];
        TXTDEDUP_PREFETCH(&starts_[near.candidate - 1]);
      }
    }
    const Ahead& next = ring_[(t + 2) & (distance - 1)];
    if (next.candidate != 0)
      TXTDEDUP_PREFETCH(lines_.Line(next.candidate).data());
    return here;
  }

 private:
  void Hash(std::int32_t t) {
    Ahead& slot = ring_[t & (distance - 1)];
    slot.bucket = 0;
    if (t > n_)
      return;
    const std::string_view line = lines_.Line(t);
    if (line.empty())
      return;
    slot.checksum = LineChecksum(line.data(), line.size());
    slot.bucket = FilterBucket(slot.checksum);
    const std::int32_t i = BucketIndex(slot.bucket);
    TXTDEDUP_PREFETCH(&bucket_table.bucket_checksums[i]);
    TXTDEDUP_PREFETCH(&bucket_table.bucket_counts[i]);
  }

  const LineList& lines_;
  const std::int32_t n_;
  const std::uint32_t* starts_;
  Ahead ring_[distance] = {};
};

}  // namespace

std::int32_t FilterDuplicates(const LineList& lines, KeptList& kept) {
  kept.Reset(lines);
  for (std::int32_t b = 1; b <= bucket_count; ++b) {
    bucket_table.bucket_counts[BucketIndex(b)] = 0;
  }

  const std::int32_t n = lines.Count();
  std::int32_t retained = 0;
  Lookahead lookahead(lines);
  for (std::int32_t t = 1; t <= n; ++t) {
    const Ahead ahead = lookahead.Take(t);
    if (ahead.bucket == 0)
      continue;  // an empty line
    if (BucketHoldsLine(ahead.bucket, ahead.checksum, lines.Line(t), lines))
      continue;
    ++retained;
    AddBucketEntry(ahead.bucket, ahead.checksum, t);
    kept.Append(t);
  }
  return retained;
}
