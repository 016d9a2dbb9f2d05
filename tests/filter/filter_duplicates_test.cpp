#include "filter/filter_duplicates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <unordered_set>
#include <utility>

#include "base/worker_pool.h"
#include "filter/bucket_table.h"
#include "filter/crowded_index.h"
#include "filter/line_checksum.h"
#include "filter/text_hash.h"
#include "run/job_tables.h"
#include "support/line_lists.h"

namespace {

class FilterDuplicatesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareJobTables(); }
  // Every test starts from the table as window creation leaves it.
  void SetUp() override { InitBucketStorage(); }

  static std::int32_t Count(std::int32_t bucket) {
    return bucket_table.bucket_counts[BucketIndex(bucket)];
  }
  static std::int32_t Capacity(std::int32_t bucket) {
    return bucket_table.bucket_capacities[BucketIndex(bucket)];
  }
  static BucketKey StoredKey(std::int32_t bucket, std::int32_t k) {
    return bucket_table.bucket_checksums[BucketIndex(bucket)][k - 1];
  }
  static std::int32_t StoredLine(std::int32_t bucket, std::int32_t k) {
    return bucket_table.bucket_lines[BucketIndex(bucket)][k - 1];
  }
};

std::uint32_t Checksum(const std::string& line) {
  return LineChecksum(line.data(), line.size());
}

TEST_F(FilterDuplicatesTest, KeepsFirstOccurrencesInOrder) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> kept;
  } cases[] = {
      {"no lines", {}, {}},
      {"only empty lines", {"", "", ""}, {}},
      {"repeats and an empty line", {"A", "", "A", "B", "A"}, {"A", "B"}},
      {"case, blanks and one byte differ",
       {"ab", "AB", "ab ", "\xB0\xA1", "\xB0\xA2", "ab"},
       {"ab", "AB", "ab ", "\xB0\xA1", "\xB0\xA2"}},
      {"all distinct", {"1", "2", "3"}, {"1", "2", "3"}},
      {"repeat of the last line only", {"x", "y", "y"}, {"x", "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeptList kept;
    EXPECT_EQ(FilterDuplicates(MakeLineList(c.lines), kept), std::int32_t(c.kept.size()));
    EXPECT_EQ(Lines(kept), c.kept);
  }
}

// Lines that each hold `stored` in the four bytes before them, as the records of the job
// in partitions hold their checksums.
LineList WithStoredChecksums(const std::vector<std::string>& lines, std::uint32_t stored) {
  auto storage = std::make_shared<LineStorage>();
  storage->separator_length = sizeof stored;
  storage->line_count = static_cast<std::int32_t>(lines.size());
  storage->starts = ReservedArray<std::uint32_t>(lines.size() + 1);
  storage->starts.Grow(lines.size() + 1);
  std::string text;
  for (std::size_t i = 0; i <= lines.size(); ++i) {
    text.append(reinterpret_cast<const char*>(&stored), sizeof stored);
    storage->starts[i] = static_cast<std::uint32_t>(text.size());
    if (i < lines.size())
      text += lines[i];
  }
  storage->text = ByteBuffer::TryAllocate(text.size());
  std::memcpy(storage->text.data(), text.data(), text.size());
  return LineList(std::move(storage));
}

// The pass takes the stored checksums as they are: every line goes to their bucket, and
// the texts still tell the repeats.
TEST_F(FilterDuplicatesTest, StoredChecksumsStandForTheirLines) {
  const std::vector<std::string> texts = {"a", "b", "a", "c", "b", "abc"};
  const std::uint32_t stored = 0x12340077;
  WorkerPool pool(2);
  KeptList kept;
  EXPECT_EQ(FilterDuplicates(WithStoredChecksums(texts, stored), kept, pool,
                             LineChecksums::stored_before_lines),
            4);
  EXPECT_EQ(Lines(kept), FirstOccurrences(texts));
  ASSERT_EQ(Count(0x0077), 4);
  for (std::int32_t k = 1; k <= 4; ++k)
    EXPECT_EQ(StoredKey(0x0077, k), 0x1234);
  EXPECT_EQ(StoredLine(0x0077, 4), 6);
}

TEST_F(FilterDuplicatesTest, EmptyLinesStoreNothing) {
  KeptList kept;
  FilterDuplicates(MakeLineList({"", ""}), kept);
  for (std::int32_t b = 1; b <= bucket_count; ++b)
    ASSERT_EQ(Count(b), 0) << b;
}

TEST_F(FilterDuplicatesTest, CollisionsAreTellApartByText) {
  // Three different lines with one checksum; later copies are found past the others.
  const std::string a = ForceLine("first", 0x5EED1234), b = ForceLine("second", 0x5EED1234),
                    c = ForceLine("third", 0x5EED1234);
  ASSERT_EQ(Checksum(a), Checksum(b));
  KeptList kept;
  EXPECT_EQ(FilterDuplicates(MakeLineList({a, b, c, b, c, a}), kept), 3);
  EXPECT_EQ(Lines(kept), (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(Count(0x1234), 3);
  EXPECT_EQ(StoredLine(0x1234, 1), 1);
  EXPECT_EQ(StoredLine(0x1234, 2), 2);
  EXPECT_EQ(StoredLine(0x1234, 3), 3);
}

// A bucket keeps a checksum's high half alone, which a zero low half shares with the
// checksum that repeats its high half: the two lines are still told apart by their texts.
TEST_F(FilterDuplicatesTest, ZeroLowHalfSharesTheBucketOfItsHighHalf) {
  const std::string high = ForceLine("high", 0x43210000), low = ForceLine("low", 0x77774321),
                    twin = ForceLine("twin", 0x43214321);
  KeptList kept;
  EXPECT_EQ(FilterDuplicates(MakeLineList({high, low, twin, high, twin, low, twin}), kept), 3);
  EXPECT_EQ(Lines(kept), (std::vector<std::string>{high, low, twin}));
  EXPECT_EQ(Count(0x4321), 3);
  EXPECT_EQ(StoredKey(0x4321, 1), 0x4321);
  EXPECT_EQ(StoredKey(0x4321, 2), 0x7777);
  EXPECT_EQ(StoredKey(0x4321, 3), 0x4321);
}

TEST_F(FilterDuplicatesTest, ChecksumZeroGoesToTheLastBucket) {
  const std::string zero = ForceLine("zero", 0), other = ForceLine("other", 0);
  ASSERT_EQ(Checksum(zero), 0u);
  KeptList kept;
  EXPECT_EQ(FilterDuplicates(MakeLineList({zero, other, zero, other}), kept), 2);
  EXPECT_EQ(Count(65536), 2);
  EXPECT_EQ(StoredLine(65536, 2), 2);
}

TEST_F(FilterDuplicatesTest, BucketGrowsBy50AndKeepsItsEntries) {
  // 75 distinct lines for bucket 0x0777, each also repeated after all of them.
  std::vector<std::string> lines;
  for (std::uint32_t k = 1; k <= 75; ++k)
    lines.push_back(ForceLine("g", k << 16 | 0x0777));
  for (std::uint32_t k = 1; k <= 75; ++k)
    lines.push_back(lines[k - 1]);
  KeptList kept;
  EXPECT_EQ(FilterDuplicates(MakeLineList(lines), kept), 75);
  EXPECT_EQ(Count(0x0777), 75);
  EXPECT_EQ(Capacity(0x0777), 120);
  for (std::int32_t k = 1; k <= 75; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(StoredKey(0x0777, k), k);
    EXPECT_EQ(StoredLine(0x0777, k), k);
  }
  EXPECT_EQ(Capacity(0x0778), first_capacity);

  // The next pass starts with the grown capacity, no counts, and no memory of the last.
  const std::vector<std::string> next = {lines[0], "fresh", lines[0], lines[74]};
  EXPECT_EQ(FilterDuplicates(MakeLineList(next), kept), 3);
  EXPECT_EQ(Lines(kept), (std::vector<std::string>{lines[0], "fresh", lines[74]}));
  EXPECT_EQ(Count(0x0777), 2);
  EXPECT_EQ(Capacity(0x0777), 120);
}

TEST_F(FilterDuplicatesTest, AgreesWithAHashSetOnRandomLines) {
  std::mt19937 random(11);
  std::vector<std::string> lines;
  for (int i = 0; i < 200000; ++i) {
    // Lines of up to 8 bytes from four letters, lead bytes among them: many repeats.
    std::string line(random() % 9, ' ');
    for (char& ch : line)
      ch = "ab\x81\xFE"[random() % 4];
    lines.push_back(line);
  }
  const std::vector<std::string> expected = FirstOccurrences(lines);
  KeptList kept;
  EXPECT_EQ(FilterDuplicates(MakeLineList(lines), kept), std::int32_t(expected.size()));
  EXPECT_EQ(Lines(kept), expected);
}

// A bucket crowded far past the point where its checksums get an index of their own:
// lines with one low half and a few hundred high halves, so full collisions too, each
// line repeated later. The pass still finds every repeat and leaves the bucket as the
// plain scan does: entries in input order, capacity 20 + 50k.
TEST_F(FilterDuplicatesTest, CrowdedBucketKeepsItsShape) {
  std::vector<std::string> lines;
  for (std::uint32_t k = 0; k < 6000; ++k)
    lines.push_back(ForceLine("crowd" + std::to_string(k) + "_", (k % 300 + 1) << 16 | 0x0ABC));
  for (std::uint32_t k = 0; k < 6000; k += 7)
    lines.push_back(lines[k]);
  lines.push_back(ForceLine("last", 0x0ABC));  // a zero high half, and new
  KeptList kept;
  EXPECT_EQ(FilterDuplicates(MakeLineList(lines), kept), 6001);
  ASSERT_EQ(Count(0x0ABC), 6001);
  EXPECT_EQ(Capacity(0x0ABC), 6020);
  for (std::int32_t k = 1; k <= 6000; ++k) {
    ASSERT_EQ(StoredLine(0x0ABC, k), k);
    ASSERT_EQ(StoredKey(0x0ABC, k), KeyOf(Checksum(lines[k - 1])));
  }
  EXPECT_EQ(StoredLine(0x0ABC, 6001), std::int32_t(lines.size()));
}

// Everything a pass leaves in the table that a later reader may see: every bucket's
// count and capacity and its entries in use.
struct TableSnapshot {
  std::vector<std::int32_t> counts, capacities;
  std::vector<BucketKey> checksums;
  std::vector<std::int32_t> lines;
  bool operator==(const TableSnapshot& other) const {
    return counts == other.counts && capacities == other.capacities &&
           checksums == other.checksums && lines == other.lines;
  }
};

TableSnapshot Snapshot() {
  TableSnapshot table;
  for (std::int32_t i = 0; i < bucket_count; ++i) {
    table.counts.push_back(bucket_table.bucket_counts[i]);
    table.capacities.push_back(bucket_table.bucket_capacities[i]);
    for (std::int32_t k = 0; k < bucket_table.bucket_counts[i]; ++k) {
      table.checksums.push_back(bucket_table.bucket_checksums[i][k]);
      table.lines.push_back(bucket_table.bucket_lines[i][k]);
    }
  }
  return table;
}

// Lines that crowd a few buckets past 20, 70 and 120 entries with full collisions, zero
// low halves and checksum 0, and one of two thousand entries, about half a bucket group's
// table, repeated out of order, among many ordinary lines: enough of
// them that the pass takes them in several chunks.
std::vector<std::string> CrowdedLines() {
  std::mt19937 random(21);
  std::vector<std::string> forged;
  for (std::uint32_t k = 0; k < 130; ++k)
    forged.push_back(ForceLine("c" + std::to_string(k), (k % 3 + 1) << 16 | 0x2222));
  for (std::uint32_t k = 1; k <= 80; ++k)
    forged.push_back(ForceLine("h" + std::to_string(k), 0x2222u << 16));  // zero low half
  for (std::uint32_t k = 1; k <= 30; ++k)
    forged.push_back(ForceLine("z" + std::to_string(k), 0));
  for (std::uint32_t k = 1; k <= 75; ++k)
    forged.push_back(ForceLine("g", k << 16 | 0x0777));
  for (std::uint32_t k = 1; k <= 2200; ++k)
    forged.push_back(ForceLine("t" + std::to_string(k), (k * 97 % 4000 + 1) << 16 | 0x3333));
  std::vector<std::string> lines;
  for (int i = 0; i < 1200000; ++i) {
    if (random() % 50 == 0) {
      lines.push_back(forged[random() % forged.size()]);
      continue;
    }
    std::string line(random() % 7, ' ');
    for (char& ch : line)
      ch = "abcdefgh\x81\xFE"[random() % 10];
    lines.push_back(line);
  }
  return lines;
}

// However many workers share a pass, it keeps the first occurrences and leaves the table
// entry for entry as one thread does, also after a pass that grew buckets.
TEST_F(FilterDuplicatesTest, WorkersLeaveTheTableOfOneThread) {
  const std::vector<std::string> texts = CrowdedLines();
  const LineList lines = MakeLineList(texts);
  const LineList next = MakeLineList({"a", "b", "a", "fresh"});
  std::vector<std::string> one_kept;
  TableSnapshot one_table, one_next_table;
  {
    KeptList kept;
    FilterDuplicates(lines, kept);
    one_kept = Lines(kept);
    EXPECT_EQ(one_kept, FirstOccurrences(texts));
    one_table = Snapshot();
    EXPECT_GT(Count(0x2222), 120);
    EXPECT_EQ(Count(65536), 30);
    EXPECT_GT(Count(0x3333), 2000);
    FilterDuplicates(next, kept);
    one_next_table = Snapshot();
  }
  for (const std::int32_t workers : {2, 7}) {
    SCOPED_TRACE(workers);
    InitBucketStorage();
    WorkerPool pool(workers);
    KeptList kept;
    EXPECT_EQ(FilterDuplicates(lines, kept, pool), std::int32_t(one_kept.size()));
    EXPECT_EQ(Lines(kept), one_kept);
    EXPECT_TRUE(Snapshot() == one_table);
    FilterDuplicates(next, kept, pool);
    EXPECT_TRUE(Snapshot() == one_next_table);
  }
}

// Two buckets of one bucket group, one up to the last entry before it is crowded and one
// past it, with repeats of every stretch of them: the group's table holds every entry a
// lookup may need, and the crowded bucket's index takes over from there.
TEST_F(FilterDuplicatesTest, BucketsUpToCrowdedAreFoundInTheirGroupsTable) {
  std::vector<std::string> lines;
  for (std::uint32_t k = 1; k <= crowded_threshold + 100; ++k) {
    if (k < crowded_threshold)
      lines.push_back(ForceLine(std::to_string(k), k << 16 | 0x4441));
    lines.push_back(ForceLine(std::to_string(k), k << 16 | 0x4442));
    if (k % 3 == 0)
      lines.push_back(lines[lines.size() / 2]);
  }
  for (std::size_t k = 0; k < lines.size(); k += 5)
    lines.push_back(lines[k]);
  const std::vector<std::string> expected = FirstOccurrences(lines);
  for (const std::int32_t workers : {1, 3}) {
    SCOPED_TRACE(workers);
    WorkerPool pool(workers);
    KeptList kept;
    EXPECT_EQ(FilterDuplicates(MakeLineList(lines), kept, pool), std::int64_t(expected.size()));
    EXPECT_EQ(Lines(kept), expected);
    EXPECT_EQ(Count(0x4441), crowded_threshold - 1);
    EXPECT_EQ(Count(0x4442), crowded_threshold + 100);
  }
}

// The table a pass must leave, the plain way: each line at its first occurrence appended
// to the bucket of its checksum, with that checksum's key, whose capacity grows from 20
// by 50 as it fills; for a table as window creation leaves it.
TableSnapshot ReferenceTable(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::pair<std::uint32_t, std::int32_t>>> buckets(bucket_count);
  std::unordered_set<std::string> seen;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (!lines[k].empty() && seen.insert(lines[k]).second) {
      const std::uint32_t checksum = Checksum(lines[k]);
      buckets[BucketIndex(FilterBucket(checksum))].emplace_back(checksum, std::int32_t(k + 1));
    }
  }
  TableSnapshot table;
  for (const auto& bucket : buckets) {
    const auto count = std::int32_t(bucket.size());
    std::int32_t capacity = first_capacity;
    while (capacity < count)
      capacity += capacity_step;
    table.counts.push_back(count);
    table.capacities.push_back(capacity);
    for (const auto& [checksum, line] : bucket) {
      table.checksums.push_back(KeyOf(checksum));
      table.lines.push_back(line);
    }
  }
  return table;
}

// Distinct lines that all have one checksum, enough that a crowded bucket's index grows,
// with some of them again at each distance: next to their first copy, a few lines on, and
// thousands on, from before the bucket crowded. Their lengths vary by 64. Every tenth line
// is empty. A few lines of another checksum share the bucket.
std::vector<std::string> ForgedLines(std::uint32_t checksum) {
  std::vector<std::string> distinct;
  for (std::uint32_t k = 0; k < 9000; ++k)
    distinct.push_back(ForceLine("f" + std::string(k % 64, '.') + std::to_string(k), checksum));
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < distinct.size(); ++k) {
    lines.push_back(distinct[k]);
    for (const std::size_t distance : {0, 1, 6, 4000, 5500}) {
      if (k >= distance && (k + distance) % 9 == 0)
        lines.push_back(distinct[k - distance]);
    }
    if (k % 10 == 0)
      lines.emplace_back();
    if (k % 500 == 0)
      lines.push_back(ForceLine("g" + std::to_string(k % 1000) + "_", checksum ^ 0x10000));
  }
  return lines;
}

// The pass as the job runs it while lines are still being split: a few mark groups at a
// time, so that a crowded bucket's index lives on from chunk to chunk, kept by whichever
// worker takes its bucket group.
std::int32_t FilterInSteps(const LineList& lines, KeptList& kept, WorkerPool& pool) {
  const std::int64_t count = lines.Count();
  StreamingFilter filter(lines, count, count, false, kept, pool);
  for (std::int64_t ready = 0; ready < count; ready += 40 * mark_group_lines)
    filter.Decide(ready, StreamingFilter::Decided::whole_mark_groups);
  filter.Decide(count, StreamingFilter::Decided::all);
  return filter.Finish();
}

// The key every pass of a test case hashes with, drawn again once the case ends.
struct FixedTextHashKey {
  explicit FixedTextHashKey(std::uint64_t key) { FixTextHashKeyForTests(key); }
  ~FixedTextHashKey() { FixTextHashKeyForTests(text_hash_prime); }
};

// However many lines share one checksum, a pass decides them as the plain reference does
// and leaves the table entry for entry as it says, at any number of workers, whether the
// second hash tells the lines apart (a drawn key) or not (key 0: every two lines of one
// length alike, so that texts decide).
TEST_F(FilterDuplicatesTest, ForgedChecksumsAgreeWithThePlainReference) {
  const std::uint32_t forged = 0x5EED1234;
  const std::vector<std::string> crowd = ForgedLines(forged);
  const LineList lines = MakeLineList(crowd);
  const std::vector<std::string> expected = FirstOccurrences(crowd);
  const TableSnapshot expected_table = ReferenceTable(crowd);
  ASSERT_GT(expected_table.counts[BucketIndex(FilterBucket(forged))], 2 * crowded_threshold);
  ASSERT_EQ(TextHash(0, "same length"), TextHash(0, "other words"));
  const struct {
    const char* name;
    std::uint64_t key;
    bool in_steps;
  } cases[] = {
      {"one pass", text_hash_prime, false},
      {"one pass, one second hash for each length", 0, false},
      {"in steps", text_hash_prime, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FixedTextHashKey fixed(c.key);
    for (const std::int32_t workers : {1, 2, 7}) {
      SCOPED_TRACE(workers);
      InitBucketStorage();
      WorkerPool pool(workers);
      KeptList kept;
      const std::int32_t count =
          c.in_steps ? FilterInSteps(lines, kept, pool) : FilterDuplicates(lines, kept, pool);
      EXPECT_EQ(count, std::int32_t(expected.size()));
      EXPECT_TRUE(Lines(kept) == expected);  // not printed: thousands of lines
      EXPECT_TRUE(Snapshot() == expected_table);
    }
  }
}

}  // namespace
