#include "partition/partition_store.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>

#include "base/needed_buffer.h"
#include "base/reads_side_by_side.h"
#include "base/worker_pool.h"
#include "filter/bucket_table.h"
#include "filter/filter_duplicates.h"
#include "filter/line_checksum.h"

namespace {

static_assert(bucket_count % partition_count == 0, "partitions of whole bucket ranges");

std::int32_t PartitionOf(std::uint32_t checksum) {
  return BucketIndex(FilterBucket(checksum)) / (bucket_count / partition_count);
}

// The starts of the records of one segment, which begin at `at` in the storage's text and
// are lines first_line + 1 on: each line starts after its header. Returns where the
// segment's records end.
std::int64_t IndexSegment(LineStorage& storage, std::int64_t at, std::int64_t first_line,
                          std::int64_t lines) {
  const char* const text = storage.text.data();
  for (std::int64_t k = first_line; k < first_line + lines; ++k) {
    std::uint32_t length;
    std::memcpy(&length, text + at + record_number_bytes, sizeof length);
    storage.starts[k] = static_cast<std::uint32_t>(at + record_header_bytes);
    at += static_cast<std::int64_t>(record_header_bytes + length);
  }
  return at;
}

}  // namespace

PartitionStore::PartitionStore(FileAccess& files, std::string near_path, BackgroundWriter& writer)
    : files_(files), near_path_(std::move(near_path)), writer_(writer) {
  block_starts_.push_back(0);
}

PartitionStore::~PartitionStore() {
  writer_.Wait();
}

bool PartitionStore::EndAdding() {
  const bool appended = writer_.Wait();
  std::vector<std::uint32_t>().swap(checksum_of_);
  std::vector<std::int64_t>().swap(places_);
  std::vector<std::int64_t>().swap(counts_);
  records_[0] = ByteBuffer();
  records_[1] = ByteBuffer();
  return appended;
}

// Two passes of the workers over their pieces of the block's lines, as the filter sorts
// its chunks: the first hashes each line and counts its partition's bytes, the second,
// once the job's thread placed every worker's records of each partition after those of
// the workers before, copies the records there. No two workers write one place.
bool PartitionStore::Add(const LineStorage& block, std::int64_t lines_before, WorkerPool& pool) {
  CountRecords(block, pool);
  const std::int64_t bytes = PlaceRecords(pool.size());
  if (bytes == 0)
    return true;
  ByteBuffer& buffer = records_[filling_];
  if (buffer.size() < static_cast<std::size_t>(bytes))
    buffer = NeededBuffer(static_cast<std::size_t>(bytes));
  CopyRecords(block, lines_before, buffer.data(), pool);
  return StartAppend(buffer.data(), bytes);
}

void PartitionStore::CountRecords(const LineStorage& block, WorkerPool& pool) {
  const std::int64_t n = block.Count();
  const std::int32_t workers = pool.size();
  checksum_of_.resize(static_cast<std::size_t>(n));
  places_.assign(static_cast<std::size_t>(workers) * partition_count, 0);
  counts_.assign(static_cast<std::size_t>(workers) * partition_count, 0);
  pool.Run([&](std::int32_t w) {
    std::int64_t* bytes = &places_[static_cast<std::size_t>(w) * partition_count];
    std::int64_t* counts = &counts_[static_cast<std::size_t>(w) * partition_count];
    for (std::int64_t t = PieceBegin(n, workers, w); t < PieceBegin(n, workers, w + 1); ++t) {
      const std::string_view line = block.Line(static_cast<std::int32_t>(t + 1));
      if (line.empty())
        continue;
      const std::uint32_t checksum = LineChecksum(line.data(), line.size());
      checksum_of_[t] = checksum;
      const std::int32_t p = PartitionOf(checksum);
      bytes[p] += static_cast<std::int64_t>(record_header_bytes + line.size());
      ++counts[p];
    }
  });
}

// Turns each worker's byte counts into where its records of each partition begin among
// the block's, and notes the block's segments and the partitions' sizes.
std::int64_t PartitionStore::PlaceRecords(std::int32_t workers) {
  std::int64_t place = 0;
  for (std::int32_t p = 0; p < partition_count; ++p) {
    const std::int64_t begin = place;
    std::int64_t lines = 0;
    for (std::int32_t w = 0; w < workers; ++w) {
      std::int64_t& at = places_[static_cast<std::size_t>(w) * partition_count + p];
      const std::int64_t bytes = at;
      at = place;
      place += bytes;
      lines += counts_[static_cast<std::size_t>(w) * partition_count + p];
    }
    lines_[p] += lines;
    if (place > begin)
      segments_.push_back({file_bytes_ + begin, place - begin, lines, p});
    bytes_[p] += place - begin;
  }
  block_starts_.push_back(segments_.size());
  file_bytes_ += place;
  return place;
}

void PartitionStore::CopyRecords(const LineStorage& block, std::int64_t lines_before, char* records,
                                 WorkerPool& pool) {
  const std::int64_t n = block.Count();
  const std::int32_t workers = pool.size();
  pool.Run([&](std::int32_t w) {
    std::int64_t* places = &places_[static_cast<std::size_t>(w) * partition_count];
    for (std::int64_t t = PieceBegin(n, workers, w); t < PieceBegin(n, workers, w + 1); ++t) {
      const std::string_view line = block.Line(static_cast<std::int32_t>(t + 1));
      if (line.empty())
        continue;
      const std::uint32_t checksum = checksum_of_[t];
      const std::int32_t p = PartitionOf(checksum);
      const std::int64_t number = lines_before + t + 1;
      const auto length = static_cast<std::uint32_t>(line.size());
      char* at = records + places[p];
      std::memcpy(at, &number, record_number_bytes);
      std::memcpy(at + record_number_bytes, &length, sizeof length);
      std::memcpy(at + record_header_bytes - sizeof checksum, &checksum, sizeof checksum);
      std::memcpy(at + record_header_bytes, line.data(), line.size());
      places[p] += static_cast<std::int64_t>(record_header_bytes + line.size());
    }
  });
}

// The other buffer's append ends first: the next block fills that buffer.
bool PartitionStore::StartAppend(const char* records, std::int64_t bytes) {
  if (!writer_.Wait())
    return false;
  if (file_ == nullptr)
    file_ = files_.CreateScratchFile(near_path_);
  if (file_ == nullptr)
    return false;
  ScratchFile* const file = file_.get();
  writer_.Hand(
      [file, records, bytes] { return file->Append(records, static_cast<std::size_t>(bytes)); });
  filling_ = 1 - filling_;
  return true;
}

bool PartitionStore::Read(std::int32_t first, std::int32_t end, LineStorage& storage,
                          WorkerPool& pool) const {
  std::int64_t total = 0, lines = 0;
  for (std::int32_t p = first; p < end; ++p) {
    total += bytes_[p];
    lines += lines_[p];
  }
  assert(total < (std::int64_t{1} << 31));
  if (storage.text.size() < static_cast<std::size_t>(total))
    storage.text = NeededBuffer(static_cast<std::size_t>(total));
  std::vector<Run> runs;
  std::vector<Piece> pieces;
  const std::int64_t filled = PlanRuns(first, end, runs, pieces);
  if (filled > 0 && !ReadRuns(runs, filled, storage.text.data(), pool))
    return false;
  assert(filled == total);
  return IndexRecords(pieces, lines, total, storage, pool);
}

// Makes the storage's starts of the `lines` records that fill its text, `total` bytes, the
// workers a share of the segments each: one thread took a third of the time of deciding
// the records. The start past the last line is where the next record's line would begin.
// False when a segment's records do not end where the next one begins.
bool PartitionStore::IndexRecords(const std::vector<Piece>& pieces, std::int64_t lines,
                                  std::int64_t total, LineStorage& storage, WorkerPool& pool) {
  storage.separator_length = static_cast<std::uint32_t>(record_header_bytes);
  storage.starts = ReservedArray<std::uint32_t>(static_cast<std::size_t>(lines) + 1);
  storage.starts.GrowToFinalSize(static_cast<std::size_t>(lines) + 1);
  storage.starts[lines] = static_cast<std::uint32_t>(total + record_header_bytes);
  storage.line_count = static_cast<std::int32_t>(lines);
  const auto count = static_cast<std::int64_t>(pieces.size());
  std::atomic<bool> whole{true};
  pool.Run([&](std::int32_t w) {
    for (std::int64_t k = PieceBegin(count, pool.size(), w);
         k < PieceBegin(count, pool.size(), w + 1); ++k) {
      const Piece& piece = pieces[static_cast<std::size_t>(k)];
      const std::int64_t next =
          k + 1 < count ? pieces[static_cast<std::size_t>(k + 1)].in_text : total;
      if (IndexSegment(storage, piece.in_text, piece.first_line, piece.lines) != next)
        whole.store(false, std::memory_order_relaxed);
    }
  });
  return whole.load();
}

// The batch's records of each block lie together in the file; in the text they follow
// each other, as one read to be shared out among the workers. Returns the bytes to read.
std::int64_t PartitionStore::PlanRuns(std::int32_t first, std::int32_t end, std::vector<Run>& runs,
                                      std::vector<Piece>& pieces) const {
  std::int64_t filled = 0, lines = 0;
  for (std::size_t b = 0; b + 1 < block_starts_.size(); ++b) {
    std::int64_t from = -1, to = -1;
    for (std::size_t s = block_starts_[b]; s < block_starts_[b + 1]; ++s) {
      const Segment& segment = segments_[s];
      if (segment.partition < first || segment.partition >= end)
        continue;
      if (from < 0)
        from = segment.offset;
      pieces.push_back({filled + segment.offset - from, lines, segment.lines});
      lines += segment.lines;
      to = segment.offset + segment.bytes;
    }
    if (from < 0)
      continue;
    runs.push_back({filled, from});
    filled += to - from;
  }
  return filled;
}

bool PartitionStore::ReadRuns(const std::vector<Run>& runs, std::int64_t filled, char* text,
                              WorkerPool& pool) const {
  auto read_piece = [&](std::int64_t at, std::int64_t count) -> std::int64_t {
    auto run = std::upper_bound(runs.begin(), runs.end(), at,
                                [](std::int64_t a, const Run& r) { return a < r.in_text; }) -
               1;
    for (std::int64_t done = 0; done < count; ++run) {
      const std::int64_t run_end = run + 1 == runs.end() ? filled : (run + 1)->in_text;
      const std::int64_t here = at + done;
      const std::int64_t take = std::min(count - done, run_end - here);
      if (!file_->Read(run->in_file + (here - run->in_text), text + here,
                       static_cast<std::size_t>(take)))
        return -1;
      done += take;
    }
    return count;
  };
  return ReadSideBySide(filled, pool, read_piece) == filled;
}

std::int64_t PartitionStore::LineNumber(const LineStorage& storage, std::int64_t number) {
  std::int64_t line_number = 0;
  std::memcpy(&line_number, storage.text.data() + storage.starts[number - 1] - record_header_bytes,
              record_number_bytes);
  return line_number;
}
