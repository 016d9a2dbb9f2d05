#include "filter/filter_duplicates.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

#include "base/large_pages.h"
#include "base/worker_pool.h"
#include "filter/bucket_group_table.h"
#include "filter/bucket_storage.h"
#include "filter/bucket_table.h"
#include "filter/crowded_index.h"
#include "filter/find_checksum.h"
#include "filter/line_checksum.h"

namespace {

// A line's fate depends only on the earlier lines of its own bucket. So the pass takes
// the lines a chunk at a time, sorts each chunk by bucket groups, runs of neighbouring
// buckets (keeping input order within one), and lets the workers take whole bucket
// groups: each bucket is then written by one thread only, its lines come in input order,
// and its arrays stay in cache while its lines are decided, instead of one cache miss
// after another for a bucket picked at random by every line.
constexpr std::int32_t bucket_group_count = bucket_count >> bucket_group_shift;

constexpr std::int64_t smallest_chunk_lines = 1 << 19;

// The place of a line that is not decided: an empty one.
constexpr std::uint32_t no_place = 0xFFFFFFFF;

// `lines`, rounded up to whole mark groups.
std::int64_t RoundedUpToMarkGroups(std::int64_t lines) {
  return (lines + mark_group_lines - 1) / mark_group_lines * mark_group_lines;
}

// Lines per chunk: the chunk's scratch is chunk_scratch_bytes_per_line, so it is kept to a fraction
// of the list, but large enough that a bucket group's buckets are fetched from memory once for many
// lines. An eighth of the list rather than a sixteenth took 0.89 times as long on 10M lines and
// 0.94 on 160M, for 0.06 times the file more at the peak; up to 32M lines rather than 16M, 0.94 on
// 260M. A multiple of mark_group_lines unless one chunk holds every line, so that every
// chunk starts on a mark group (see MarkPiece).
std::int64_t ChunkLines(std::int64_t n) {
  constexpr std::int64_t smallest = smallest_chunk_lines, largest = 1 << 25;
  if (n <= 2 * smallest)
    return n;
  return std::min(largest, std::max(smallest, RoundedUpToMarkGroups(n / 8)));
}

// The bucket groups in the order the workers take them: the taken count's bits reversed,
// so that those decided at the same time are far apart. Neighbouring ones share cache
// lines of the bucket table's counts and array pointers, which each of them writes.
inline std::int32_t SpreadBucketGroup(std::int32_t taken) {
  constexpr int bucket_group_bits = 16 - bucket_group_shift;
  static_assert(bucket_group_count == 1 << bucket_group_bits, "each is taken once");
  std::int32_t g = 0;
  for (int bit = 0; bit < bucket_group_bits; ++bit)
    g |= ((taken >> bit) & 1) << (bucket_group_bits - 1 - bit);
  return g;
}

inline std::int32_t BucketGroupOf(std::int32_t bucket) {
  return BucketIndex(bucket) >> bucket_group_shift;
}

struct Entry {
  std::uint32_t checksum;
  TableLine line;  // 1-based
};
// A line's checksum or place, its entry and its decision (FilterPass's scratch).
static_assert(sizeof(std::uint32_t) + sizeof(Entry) + 1 == chunk_scratch_bytes_per_line);

// The lines of a bucket group, decided in input order with a look-ahead: a line's key is
// looked up in its bucket (the group's table, or a scan of a small bucket's keys) some
// lines before the line is decided, and where an entry matches (most likely the line's
// earlier copy) both texts are fetched early, since comparing them costs several cache
// misses. Each step of that fetch needs what the one before fetched (the entry's line
// number, the two line starts, the texts), so each is taken some lines after the one
// before rather than waited for. The decision looks the key up again, in the table, the
// bucket's keys or its crowded index, and so also finds the entries added since.
class BucketGroupDecider {
 public:
  // Lines searched ahead of the one decided: enough to hide the cache misses of the
  // matched entries' line numbers.
  static constexpr std::int32_t look_ahead_lines = 32;  // a power of two: the ring's mask
  // Lines ahead whose matched texts are fetched: far enough for the fetch to arrive, near
  // enough that the search's own fetch of their line starts has arrived already.
  static constexpr std::int32_t text_prefetch_lines = 8;
  // Lines ahead whose matched entry's line number is read, and its start fetched: the
  // search only fetches the entry, as reading it there waits for memory (the job on a
  // list of 20M lines took 1.09 times as long on one thread).
  static constexpr std::int32_t matched_prefetch_lines = 20;
  static_assert((look_ahead_lines & (look_ahead_lines - 1)) == 0, "the ring is masked");
  static_assert(text_prefetch_lines < matched_prefetch_lines &&
                    matched_prefetch_lines < look_ahead_lines,
                "each step of the fetch finds the one before done");
  // Lines ahead whose home slot is fetched, so that their search finds it there.
  static constexpr std::int32_t slot_prefetch_lines = 2 * look_ahead_lines;

  BucketGroupDecider(const LineStorage& lines, CrowdedIndexes& crowded,
                     const BucketGroupTable& table, const Entry* entries, std::int32_t begin,
                     std::int32_t end)
      : lines_(lines), crowded_(crowded), table_(table), entries_(entries), end_(end) {
    for (std::int32_t e = begin; e < begin + look_ahead_lines; ++e)
      Search(e);
    for (std::int32_t e = begin; e < begin + matched_prefetch_lines; ++e)
      FetchMatchedStart(e);
  }

  // True when entry e repeats an earlier line; entry e + look_ahead_lines is searched
  // meanwhile.
  bool Repeats(std::int32_t e) {
    // A copy, not a reference: the search of e + look_ahead_lines reuses this slot.
    const Ahead here = ring_[Slot(e)];
    FetchHomeSlot(e + slot_prefetch_lines);
    Search(e + look_ahead_lines);
    FetchMatchedStart(e + matched_prefetch_lines);
    const Ahead& near = ring_[Slot(e + text_prefetch_lines)];
    if (near.matched >= 0) {
      TXTDEDUP_PREFETCH(lines_.Line(near.line).data());
      TXTDEDUP_PREFETCH(lines_.Line(near.matched_line).data());
    }
    return HoldsLine(here);
  }

 private:
  struct Ahead {
    TableLine line = 0;
    BucketKey key = 0;       // of its checksum
    std::int32_t index = 0;  // of the bucket
    // An entry with the key when searched, or -1, as for lines past the bucket group's
    // end, which are never searched.
    std::int32_t matched = -1;
    // Where a scan goes on: no entry before it has the key.
    std::int32_t resume = 0;
    // The matched entry's line, once read (FetchMatchedStart).
    TableLine matched_line = 0;
  };

  static std::int32_t Slot(std::int32_t e) { return e & (look_ahead_lines - 1); }

  // Entry e's match, found by its search, gives its line number, whose start is fetched.
  void FetchMatchedStart(std::int32_t e) {
    Ahead& ahead = ring_[Slot(e)];
    if (ahead.matched >= 0) {
      ahead.matched_line = bucket_table.bucket_lines[ahead.index][ahead.matched];
      TXTDEDUP_PREFETCH(&lines_.starts[ahead.matched_line - 1]);
    }
  }

  // The first bytes the search of entry e will look at: its slot in the group's table, or
  // the start of a scanned bucket's keys.
  void FetchHomeSlot(std::int32_t e) const {
    if (e >= end_)
      return;
    const std::uint32_t checksum = entries_[e].checksum;
    const std::int32_t index = BucketIndex(FilterBucket(checksum));
    if (BucketGroupTable::Holds(bucket_table.bucket_counts[index]))
      TXTDEDUP_PREFETCH(table_.HomeAddress(index, KeyOf(checksum)));
    else
      TXTDEDUP_PREFETCH(bucket_table.bucket_checksums[index]);
  }

  void Search(std::int32_t e) {
    Ahead& slot = ring_[Slot(e)];
    slot.matched = -1;  // the later steps fetch nothing for it
    if (e >= end_)
      return;
    slot.line = entries_[e].line;
    slot.key = KeyOf(entries_[e].checksum);
    slot.index = BucketIndex(FilterBucket(entries_[e].checksum));
    const std::int32_t count = bucket_table.bucket_counts[slot.index];
    if (crowded_.Of(slot.index, count) != nullptr)
      return;  // its index is asked instead
    if (BucketGroupTable::Holds(count)) {
      slot.resume = 0;  // where a scan begins should the bucket be crowded meanwhile
      std::uint32_t probe = table_.Home(slot.index, slot.key);
      slot.matched = table_.Next(slot.index, slot.key, probe);
    } else {
      slot.resume = FindChecksum(bucket_table.bucket_checksums[slot.index], 0, count, slot.key);
      slot.matched = slot.resume < count ? slot.resume : -1;
    }
    if (slot.matched >= 0) {
      TXTDEDUP_PREFETCH(&lines_.starts[slot.line - 1]);
      TXTDEDUP_PREFETCH(&bucket_table.bucket_lines[slot.index][slot.matched]);
    }
  }

  // Only entries with the line's key, which in its bucket is in effect its checksum,
  // have their texts compared; a collision does not stop the search.
  bool HoldsLine(const Ahead& ahead) {
    const BucketKey* keys = bucket_table.bucket_checksums[ahead.index];
    const TableLine* line_numbers = bucket_table.bucket_lines[ahead.index];
    const std::int32_t count = bucket_table.bucket_counts[ahead.index];
    // The line's own text is only looked at once a key matches: most lines are new.
    auto equal_text = [&](std::int32_t k) {
      return lines_.Line(line_numbers[k]) == lines_.Line(ahead.line);
    };
    if (const CrowdedIndex* index = crowded_.Of(ahead.index, count))
      return index->AnyWith(keys, ahead.key, lines_.Line(ahead.line), equal_text);
    // Once a bucket's collisions outnumber its entries, its checksums were made alike: its
    // index takes over.
    auto compared_in_vain = [&] { return crowded_.AfterCollision(ahead.index, count); };
    if (!BucketGroupTable::Holds(count)) {
      // Scanned on from where the search left it, entries added since included.
      for (std::int32_t k = FindChecksum(keys, ahead.resume, count, ahead.key); k < count;
           k = FindChecksum(keys, k + 1, count, ahead.key)) {
        if (equal_text(k))
          return true;
        if (const CrowdedIndex* index = compared_in_vain())
          return index->AnyWith(keys, ahead.key, lines_.Line(ahead.line), equal_text);
      }
      return false;
    }
    std::uint32_t probe = table_.Home(ahead.index, ahead.key);
    for (std::int32_t k = table_.Next(ahead.index, ahead.key, probe); k >= 0;
         k = table_.Next(ahead.index, ahead.key, probe)) {
      if (equal_text(k))
        return true;
      if (const CrowdedIndex* index = compared_in_vain())
        return index->AnyWith(keys, ahead.key, lines_.Line(ahead.line), equal_text);
    }
    return false;
  }

  const LineStorage& lines_;
  CrowdedIndexes& crowded_;
  const BucketGroupTable& table_;
  const Entry* entries_;
  const std::int32_t end_;
  Ahead ring_[look_ahead_lines] = {};
};

// One pass, a chunk of lines at a time; each phase is one pool.Run, whose return hands
// everything written in it over to the next phase:
//
//   phase               run by                  reads                 writes
//   HashPiece           each worker, its piece  line texts            its lines' per_line_ (their
//                                                                     checksums), its row of
//                                                                     bucket_group_counts_
//   PlaceBucketGroups   the job's thread        bucket_group_counts_  bucket_group_counts_ (now
//                                                                     the places),
//                                                                     bucket_group_begins_
//   SortPiece           each worker, its piece  its lines' per_line_, entries_ at its places,
//                                               its row               its lines' per_line_ (now
//                                                                     their places)
//   DecideBucketGroups  each worker, whole      entries_, its bucket  its bucket groups' buckets
//                       bucket groups taken     groups' buckets,      and crowded indexes, its
//                       from next_bucket_group_ line texts            arenas and group table,
//                                                                     kept_entries_ of its
//                                                                     bucket groups
//   MarkPiece           each worker, its piece  its lines' per_line_, its piece's kept bits
//                                               kept_entries_
//
// No two workers write one place in a phase: the pieces and the places are disjoint, a
// bucket group (and so its buckets and entries) is taken by one worker, and a piece
// begins on a mark group, so its kept bits are whole units of their own. Which worker
// owns a bucket changes from chunk to chunk; the end of each pool.Run orders one owner's
// writes before the next one's reads.
//
// Why the decisions go by entry and back by piece: a bucket group's lines lie all over
// the chunk, so marking each kept line's bit where it decides it misses the cache once a
// line. The decisions are written in the entries' order instead, and each piece takes its
// own back in its lines' order from the places the sort gave them.
}  // namespace

class FilterPass {
 public:
  FilterPass(const LineStorage& lines, WorkerPool& pool, std::uint64_t* kept_bits,
             std::int64_t chunk_lines, LineChecksums checksums = LineChecksums::computed)
      : lines_(lines),
        stored_checksums_(checksums == LineChecksums::stored_before_lines),
        pool_(pool),
        workers_(pool.size()),
        n_(lines.Count()),
        chunk_lines_(chunk_lines),
        per_line_(new std::uint32_t[chunk_lines_]),
        entries_(new Entry[chunk_lines_]),
        bucket_group_counts_(static_cast<std::size_t>(workers_) * bucket_group_count),
        kept_entries_(new std::uint8_t[chunk_lines_]),
        bucket_group_begins_(bucket_group_count + 1),
        kept_bits_(kept_bits),
        arenas_(workers_),
        tables_(workers_),
        crowded_(lines) {
    assert(chunk_lines_ % mark_group_lines == 0 || chunk_lines_ >= n_);
    PreferLargePages(per_line_.get(), chunk_lines_ * sizeof(std::uint32_t));
    PreferLargePages(entries_.get(), chunk_lines_ * sizeof(Entry));
    PreferLargePages(kept_entries_.get(), chunk_lines_);
  }

  void Run() {
    for (std::int64_t first = 0; first < n_; first += chunk_lines_) {
      const std::int64_t end = std::min<std::int64_t>(n_, first + chunk_lines_);
      DecideChunk(first, end);
    }
  }

  std::int64_t chunk_lines() const { return chunk_lines_; }

  // The lines [first, end), at most a chunk, all of them split, after every line before.
  void DecideChunk(std::int64_t first, std::int64_t end) {
    pool_.Run([&](std::int32_t w) { HashPiece(w, first, end); });
    PlaceBucketGroups();
    pool_.Run([&](std::int32_t w) { SortPiece(w, first, end); });
    next_bucket_group_.store(0);
    pool_.Run([&](std::int32_t w) { DecideBucketGroups(w); });
    pool_.Run([&](std::int32_t w) { MarkPiece(w, first, end); });
  }

 private:
  // Pieces are whole mark groups, but for the chunk's last one.
  std::int64_t PieceFirst(std::int32_t w, std::int64_t first, std::int64_t end) const {
    const std::int64_t mark_groups = (end - first + mark_group_lines - 1) / mark_group_lines;
    return std::min(end, first + PieceBegin(mark_groups, workers_, w) * mark_group_lines);
  }

  // Each line of the worker's piece is hashed, once, and counted in its bucket group. An
  // empty line, which is not decided, has the checksum 0, as no bytes do.
  void HashPiece(std::int32_t w, std::int64_t first, std::int64_t end) {
    std::int32_t* counts = &bucket_group_counts_[static_cast<std::size_t>(w) * bucket_group_count];
    std::fill_n(counts, bucket_group_count, 0);
    const std::int64_t piece_end = PieceFirst(w + 1, first, end);
    for (std::int64_t t = PieceFirst(w, first, end); t < piece_end; ++t) {
      const std::string_view line = lines_.Line(t + 1);
      const std::uint32_t checksum = ChecksumOf(line);
      per_line_[t - first] = checksum;
      if (!line.empty())
        ++counts[BucketGroupOf(FilterBucket(checksum))];
    }
  }

  std::uint32_t ChecksumOf(std::string_view line) const {
    if (!stored_checksums_ || line.empty())
      return LineChecksum(line.data(), line.size());
    std::uint32_t stored;
    std::memcpy(&stored, line.data() - sizeof stored, sizeof stored);
    return stored;
  }

  // Whether line t of the chunk that begins at `first` is not empty, and so decided: only
  // a line with the checksum 0 needs its length looked at.
  bool NonEmpty(std::int64_t t, std::int64_t first) const {
    return per_line_[t - first] != 0 || !lines_.Line(t + 1).empty();
  }

  // Where each worker's lines of each bucket group go: bucket groups in order, and within
  // one the workers' pieces in order, so that every bucket group's lines keep their input
  // order.
  void PlaceBucketGroups() {
    std::int32_t place = 0;
    for (std::int32_t g = 0; g < bucket_group_count; ++g) {
      bucket_group_begins_[g] = place;
      for (std::int32_t w = 0; w < workers_; ++w) {
        std::int32_t& count =
            bucket_group_counts_[static_cast<std::size_t>(w) * bucket_group_count + g];
        const std::int32_t lines = count;
        count = place;
        place += lines;
      }
    }
    bucket_group_begins_[bucket_group_count] = place;
  }

  // Each line of the piece goes to its bucket group's next place, which it keeps in place
  // of its checksum for MarkPiece; an empty line gets no place.
  void SortPiece(std::int32_t w, std::int64_t first, std::int64_t end) {
    std::int32_t* places = &bucket_group_counts_[static_cast<std::size_t>(w) * bucket_group_count];
    const std::int64_t piece_end = PieceFirst(w + 1, first, end);
    for (std::int64_t t = PieceFirst(w, first, end); t < piece_end; ++t) {
      std::uint32_t& slot = per_line_[t - first];
      if (!NonEmpty(t, first)) {
        slot = no_place;
        continue;
      }
      const std::uint32_t checksum = slot;
      const std::int32_t place = places[BucketGroupOf(FilterBucket(checksum))]++;
      entries_[place] = {checksum, static_cast<TableLine>(t + 1)};
      slot = static_cast<std::uint32_t>(place);
    }
  }

  // The worker takes bucket groups until none is left and decides their lines in input
  // order.
  void DecideBucketGroups(std::int32_t w) {
    BucketArena& arena = arenas_[w];
    BucketGroupTable& table = tables_[w];
    for (;;) {
      const std::int32_t taken = next_bucket_group_.fetch_add(1);
      if (taken >= bucket_group_count)
        return;
      const std::int32_t g = SpreadBucketGroup(taken);
      const std::int32_t begin = bucket_group_begins_[g], end = bucket_group_begins_[g + 1];
      if (begin == end)
        continue;
      table.Fill(g * bucket_group_buckets, end - begin);
      BucketGroupDecider decider(lines_, crowded_, table, entries_.get(), begin, end);
      for (std::int32_t e = begin; e < end; ++e) {
        const bool repeats = decider.Repeats(e);
        kept_entries_[e] = repeats ? 0 : 1;
        if (repeats)
          continue;
        const Entry entry = entries_[e];
        const std::int32_t bucket = FilterBucket(entry.checksum);
        crowded_.AddBucketEntry(arena, bucket, entry.checksum, entry.line);
        const std::int32_t index = BucketIndex(bucket);
        table.Added(index, bucket_table.bucket_counts[index] - 1, KeyOf(entry.checksum));
      }
    }
  }

  // The piece's lines take their decisions back from the places SortPiece gave them; a
  // unit of the kept bits is stored once its last line is taken.
  void MarkPiece(std::int32_t w, std::int64_t first, std::int64_t end) {
    assert(first % mark_group_lines == 0);
    const std::int64_t piece_end = PieceFirst(w + 1, first, end);
    std::uint64_t bits = 0;
    for (std::int64_t t = PieceFirst(w, first, end); t < piece_end; ++t) {
      const std::uint32_t place = per_line_[t - first];
      if (place != no_place)
        bits |= std::uint64_t{kept_entries_[place]} << (t % mark_group_lines);
      if (t % mark_group_lines == mark_group_lines - 1 || t + 1 == piece_end) {
        kept_bits_[t / mark_group_lines] = bits;
        bits = 0;
      }
    }
  }

  const LineStorage& lines_;
  const bool stored_checksums_;
  WorkerPool& pool_;
  const std::int32_t workers_;
  const std::int64_t n_;
  const std::int64_t chunk_lines_;
  // Each of the chunk's lines' checksum, then its entry's place.
  std::unique_ptr<std::uint32_t[]> per_line_;
  std::unique_ptr<Entry[]> entries_;               // the chunk's lines sorted by bucket group
  std::vector<std::int32_t> bucket_group_counts_;  // per worker and bucket group
  std::unique_ptr<std::uint8_t[]> kept_entries_;   // 1 where the entry's line is kept
  std::vector<std::int32_t> bucket_group_begins_;
  std::uint64_t* const kept_bits_;
  std::vector<BucketArena> arenas_;
  std::vector<BucketGroupTable> tables_;  // each worker's, for the bucket group it decides
  CrowdedIndexes crowded_;
  std::atomic<std::int32_t> next_bucket_group_{0};
};

namespace {

void ClearBucketCounts() {
  for (std::int32_t b = 1; b <= bucket_count; ++b)
    bucket_table.bucket_counts[BucketIndex(b)] = 0;
}

}  // namespace

std::int64_t FilterDuplicates(const LineList& lines, KeptList& kept, WorkerPool& pool,
                              LineChecksums checksums) {
  ClearBucketCounts();
  std::uint64_t* kept_bits = kept.Reset(lines, lines.Count());
  if (lines.Count() > 0)
    FilterPass(*lines.storage(), pool, kept_bits, ChunkLines(lines.Count()), checksums).Run();
  kept.Seal(pool);
  return kept.Count();
}

std::int64_t FilterDuplicates(const LineList& lines, KeptList& kept) {
  WorkerPool one_thread(1);
  return FilterDuplicates(lines, kept, one_thread);
}

StreamingFilter::StreamingFilter(const LineList& lines, std::int64_t most_lines,
                                 std::int64_t expected_lines, bool more_to_come, KeptList& kept,
                                 WorkerPool& pool)
    : lines_(*lines.storage()), kept_(kept), pool_(pool) {
  ClearBucketCounts();
  std::uint64_t* kept_bits = kept.Reset(lines, most_lines);
  // While lines still come, the guess may be far too low: no chunk is smaller than a
  // large pass's then, so that a text of long lines at first does not make thousands.
  const std::int64_t sized_for =
      more_to_come ? std::max(expected_lines, 2 * smallest_chunk_lines + 1) : expected_lines;
  // Every chunk starts on a mark group, the last one too.
  const std::int64_t chunk =
      RoundedUpToMarkGroups(ChunkLines(std::max<std::int64_t>(sized_for, 1)));
  pass_ = std::make_unique<FilterPass>(lines_, pool, kept_bits, chunk);
}

StreamingFilter::~StreamingFilter() = default;

std::int64_t StreamingFilter::Decide(std::int64_t ready, Decided how_many) {
  const std::int64_t chunk = pass_->chunk_lines();
  const std::int64_t until =
      how_many == Decided::all ? ready : ready / mark_group_lines * mark_group_lines;
  while (decided_ < until && (how_many != Decided::whole_chunks || until - decided_ >= chunk)) {
    const std::int64_t end = std::min(until, decided_ + chunk);
    kept_.Extend(end);
    pass_->DecideChunk(decided_, end);
    decided_ = end;
  }
  return decided_;
}

std::int64_t StreamingFilter::Finish() {
  // The pass's scratch goes before the seal takes its own memory, as in FilterDuplicates.
  pass_.reset();
  kept_.Extend(decided_);
  kept_.Seal(pool_);
  return kept_.Count();
}
