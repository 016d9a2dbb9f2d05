// The filter pass on lines forged to chosen checksums, against an unordered_set, and the
// bucket table it leaves. Input: a pool checksum P (4 bytes) and a pool low half Q (2
// bytes), then steps, each a kind byte and its arguments:
//   0 plain:      a length byte, then that many bytes (mod 24) of the line
//   1 collision:  a seed byte; a line with checksum P (lines of one seed are equal)
//   2 zero low:   a 16-bit high half H; a line with checksum H << 16 (0 for H = 0)
//   3 zero:       a seed byte; a line with checksum 0, which goes to bucket 65536
//   4 crowd:      a count byte and a seed byte; that many lines of low half Q, one bucket
//   5 repeat:     an index byte; an earlier line again
//   6 empty:      the empty line
//   7 forged run: a count byte and a distance byte; count * 8 lines with checksum P and
//                 64 lengths, new to the input, each fourth followed by the line
//                 `distance` lines back
//   8 one hash:   the pass hashes texts with key 0, under which texts of one length
//                 collide, so that only their comparison tells them apart
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "filter/bucket_table.h"
#include "filter/filter_duplicates.h"
#include "filter/line_checksum.h"
#include "filter/text_hash.h"
#include "fuzz/fuzz_check.h"
#include "run/job_tables.h"
#include "support/line_lists.h"

namespace {

constexpr std::size_t max_lines = 6000;  // past the threshold of a crowded bucket

std::string Seeded(char kind, int seed) {
  return std::string(1, kind) + std::to_string(seed) + "-";
}

// ForceLine, remembered: forging solves a 32 x 32 system, and the fuzzer asks for the
// same lines again and again.
const std::string& Forged(const std::string& prefix, std::uint32_t checksum) {
  static std::map<std::pair<std::string, std::uint32_t>, std::string> forged;
  if (forged.size() > 200000)
    forged.clear();
  auto [at, added] = forged.try_emplace({prefix, checksum});
  if (added)
    at->second = ForceLine(prefix, checksum);
  return at->second;
}

std::uint32_t Checksum(const std::string& line) {
  return LineChecksum(line.data(), line.size());
}

// The table as one pass must leave it: every bucket within its capacity, capacities of
// 20 plus steps of 50, and the kept lines stored in the bucket of their checksum, each
// with that checksum's key, in input order.
FUZZ_NO_COVERAGE void CheckTable(const std::vector<std::string>& lines,
                                 const std::set<std::int32_t>& kept) {
  std::set<std::int32_t> stored;
  for (std::int32_t bucket = 1; bucket <= bucket_count; ++bucket) {
    const std::int32_t i = BucketIndex(bucket);
    const std::int32_t count = bucket_table.bucket_counts[i];
    const std::int32_t capacity = bucket_table.bucket_capacities[i];
    FUZZ_CHECK(capacity >= first_capacity && (capacity - first_capacity) % capacity_step == 0);
    FUZZ_CHECK(count >= 0 && count <= capacity);
    std::int32_t previous = 0;
    for (std::int32_t k = 0; k < count; ++k) {
      const std::int32_t line = bucket_table.bucket_lines[i][k];
      FUZZ_CHECK(line > previous && line <= static_cast<std::int32_t>(lines.size()));
      const std::uint32_t checksum = Checksum(lines[line - 1]);
      FUZZ_CHECK(bucket_table.bucket_checksums[i][k] == KeyOf(checksum));
      FUZZ_CHECK(FilterBucket(checksum) == bucket);
      FUZZ_CHECK(stored.insert(line).second);
      previous = line;
    }
  }
  FUZZ_CHECK(stored == kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool tables_ready = (PrepareJobTables(), true);
  (void)tables_ready;

  InputReader input(data, size);
  const std::uint32_t pool = input.Long();
  const std::uint16_t low = input.Word();
  std::vector<std::string> lines;
  std::uint64_t key = text_hash_prime;  // drawn by the pass
  int runs = 0;
  while (!input.empty() && lines.size() < max_lines) {
    switch (input.Byte() % 9) {
      case 0:
        lines.push_back(input.Bytes(input.Byte() % 24));
        break;
      case 1:
        lines.push_back(Forged(Seeded('c', input.Byte()), pool));
        break;
      case 2: {
        const std::uint32_t high = input.Word();
        lines.push_back(Forged(Seeded('h', high), high << 16));
        break;
      }
      case 3:
        lines.push_back(Forged(Seeded('z', input.Byte()), 0));
        break;
      case 4: {
        const int count = input.Byte();
        const int seed = input.Byte();
        for (int k = 0; k < count && lines.size() < max_lines; ++k) {
          const std::uint32_t high = static_cast<std::uint32_t>(k * 40503 + seed * 97) & 0xFFFF;
          lines.push_back(Forged(Seeded('r', seed * 256 + k), high << 16 | low));
        }
        break;
      }
      case 5:
        if (!lines.empty())
          lines.push_back(lines[input.Byte() % lines.size()]);
        break;
      case 6:
        lines.emplace_back();
        break;
      case 7: {
        const int count = 8 * input.Byte();
        const int distance = input.Byte();
        const int run = runs++;
        for (int k = 0; k < count && lines.size() < max_lines; ++k) {
          lines.push_back(Forged(Seeded('f', run * 2048 + k) + std::string(k % 64, '.'), pool));
          if (k % 4 == 3 && static_cast<std::size_t>(distance) < lines.size())
            lines.push_back(lines[lines.size() - 1 - distance]);
        }
        break;
      }
      case 8:
        key = 0;
        break;
    }
  }

  std::unordered_set<std::string> seen;
  std::vector<std::string> expected;
  std::set<std::int32_t> kept_numbers;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (!lines[k].empty() && seen.insert(lines[k]).second) {
      expected.push_back(lines[k]);
      kept_numbers.insert(static_cast<std::int32_t>(k + 1));
    }
  }

  KeptList kept;
  FixTextHashKeyForTests(key);
  const std::int32_t count = FilterDuplicates(MakeLineList(lines), kept);
  FixTextHashKeyForTests(text_hash_prime);
  FUZZ_CHECK(count == kept.Count());
  FUZZ_CHECK(Lines(kept) == expected);
  CheckTable(lines, kept_numbers);
  return 0;
}
