#include "job/partitioned_job.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "base/background_writer.h"
#include "base/needed_buffer.h"
#include "base/worker_pool.h"
#include "filter/bucket_table.h"
#include "filter/filter_duplicates.h"
#include "job/block_output.h"
#include "job/kept_lines.h"
#include "job/stopwatch.h"
#include "lines/encoding_settler.h"
#include "lines/text_blocks.h"
#include "partition/partition_store.h"

namespace {

constexpr std::int64_t mib = std::int64_t{1} << 20;

// A block with its line starts, its lines' partitions and two blocks' records (one being
// written) takes about six times its bytes in phase 1.
std::size_t BlockBytes(std::int64_t budget) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(budget / 8, 16, 64 * mib));
}

// What deciding a batch takes beside its records: each line's start (4 bytes), the
// filter's chunk scratch (13), its bucket entry (6) and the bucket arrays' spare room, the
// buckets' lookup tables (at most a quarter of the records); and the pass's tables and the
// process's own (the bucket table's first storage, stacks).
constexpr std::int64_t batch_bytes_per_line = 30;
constexpr std::int64_t batch_fixed_bytes = 64 * mib;

// A batch's records stay below 2 GiB, so that the storage's 32-bit starts and the
// filter's 32-bit line numbers hold them.
constexpr std::int64_t most_batch_bytes = (std::int64_t{1} << 31) - 1;

// The figures at which phases 1 and 2 end; phase 3 ends just short of the whole, which
// the commit fills.
constexpr std::int32_t partitioned_figure = 180;
constexpr std::int32_t decided_figure = 800;
constexpr std::int32_t written_figure = progress_total - 10;

using Outcome = PartitionedResult::Outcome;

class PartitionedJob {
 public:
  PartitionedJob(InputFile& input, const std::string& output_name, FileAccess& files,
                 WorkerPool& pool, JobHost& host, JobProgress& progress, std::int64_t budget)
      : input_(input),
        output_name_(output_name),
        files_(files),
        pool_(pool),
        host_(host),
        progress_(progress),
        budget_(budget),
        size_(input.Size()),
        block_bytes_(BlockBytes(budget)),
        filter_time_(files) {}

  PartitionedResult Run() {
    PartitionedResult result;
    const Outcome partitioned = Partition();
    if (partitioned == Outcome::no_lines)
      return result;
    if (partitioned == Outcome::write_failed || !Decide()) {
      result.outcome = Outcome::write_failed;
      return result;
    }
    result.output =
        std::make_unique<BlockOutput>(files_, output_name_, encoding_.bom, encoding_.line_end);
    result.written = Write(*result.output);
    result.outcome = Outcome::decided;
    result.decided = {line_count_, kept_count_, filter_time_.total()};
    return result;
  }

 private:
  EncodingSettler SettlerOfTheBom();
  Outcome Partition();
  bool Decide();
  bool DecideBatch(std::int32_t first, std::int32_t end);
  bool Write(BlockOutput& output);
  // A block's kept lines, each with the line end, in pieces of `bytes`: where each begins
  // and its size, in order.
  struct Gathered {
    ByteBuffer bytes;
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
  };
  void Gather(const LineStorage& lines, std::int64_t before, Gathered& gathered);
  std::size_t GatherPiece(const LineStorage& lines, std::int64_t before, std::int64_t first,
                          std::int64_t end, char* out) const;

  bool Kept(std::int64_t number) const {
    return (kept_bits_[(number - 1) >> 6].load(std::memory_order_relaxed) >> ((number - 1) & 63) &
            1) != 0;
  }

  InputFile& input_;
  const std::string& output_name_;
  FileAccess& files_;
  WorkerPool& pool_;
  JobHost& host_;
  JobProgress& progress_;
  const std::int64_t budget_;
  const std::int64_t size_;
  const std::size_t block_bytes_;
  Stopwatch filter_time_;
  TextEncoding encoding_;
  // Appends to the scratch file in phase 1 and writes the output in phase 3. Declared
  // before store_, whose end waits for the appends it handed.
  BackgroundWriter writer_;
  std::unique_ptr<PartitionStore> store_;
  std::shared_ptr<LineStorage> batch_;                // the batch being decided
  std::int32_t partitioned_at_ = partitioned_figure;  // later after a second start
  std::int64_t line_count_ = 0;
  std::int64_t text_end_ = 0;
  // Line n's is bit (n - 1) % 64 of unit (n - 1) / 64.
  std::unique_ptr<std::atomic<std::uint64_t>[]> kept_bits_;
  std::size_t kept_units_ = 0;
  std::int64_t kept_count_ = 0;
};

// The file's first bytes, which hold any byte-order mark.
EncodingSettler PartitionedJob::SettlerOfTheBom() {
  char first[bom_bytes];
  const auto want = static_cast<std::int64_t>(std::min<std::int64_t>(size_, sizeof first));
  const std::int64_t got = ReadUpTo(input_, 0, first, want);
  return EncodingSettler(first, static_cast<std::size_t>(std::max<std::int64_t>(got, 0)), false);
}

// Phase 1, by the settler's rule. A text found to take another rule starts again as
// soon as that shows, its progress spread over part of what is left.
Outcome PartitionedJob::Partition() {
  EncodingSettler settler = SettlerOfTheBom();
  std::int32_t from = 0;
  for (;;) {
    store_ = std::make_unique<PartitionStore>(files_, output_name_, writer_);
    TextBlocks blocks(input_, settler.encoding(), block_bytes_, &settler);
    progress_.ReportBetween(from, partitioned_at_, 0, size_);
    while (!blocks.settled_another_rule() && blocks.Next(pool_)) {
      if (!store_->Add(blocks.lines(), blocks.lines_before(), pool_))
        return Outcome::write_failed;
      progress_.ReportBetween(from, partitioned_at_, blocks.bytes_read(), size_);
    }
    if (!store_->Flush())
      return Outcome::write_failed;
    if (blocks.failed())
      return Outcome::no_lines;  // as the in-memory job has a failed read
    if (!blocks.settled_another_rule()) {
      encoding_ = settler.Whole(static_cast<std::size_t>(blocks.text_end()));
      line_count_ = blocks.lines_before() + blocks.lines().Count();
      text_end_ = blocks.text_end();
      break;
    }
    from = std::max<std::int32_t>(progress_.reported(), 0);
    partitioned_at_ = from + (decided_figure - from) / 4;
  }
  host_.StageFinished(JobStage::read);
  host_.StageFinished(JobStage::split);
  return line_count_ == 0 ? Outcome::no_lines : Outcome::decided;
}

// Phase 2: batches of neighbouring partitions, each as large as the memory left beside
// the kept bits allows, one partition at least.
bool PartitionedJob::Decide() {
  kept_units_ = static_cast<std::size_t>((line_count_ + 63) / 64);
  kept_bits_.reset(new std::atomic<std::uint64_t>[kept_units_]());
  const std::int64_t room =
      budget_ - static_cast<std::int64_t>(kept_units_ * sizeof(std::uint64_t)) - batch_fixed_bytes;
  std::int64_t total = 0;
  for (std::int32_t p = 0; p < partition_count; ++p)
    total += store_->Bytes(p);
  std::int64_t decided = 0;
  for (std::int32_t first = 0; first < partition_count;) {
    std::int64_t bytes = store_->Bytes(first), lines = store_->Lines(first);
    std::int32_t end = first + 1;
    for (; end < partition_count; ++end) {
      const std::int64_t more_bytes = bytes + store_->Bytes(end);
      const std::int64_t more_lines = lines + store_->Lines(end);
      if (more_bytes > most_batch_bytes || more_bytes + batch_bytes_per_line * more_lines > room)
        break;
      bytes = more_bytes;
      lines = more_lines;
    }
    // A partition past 2 GiB of records would need more than the filter's line numbers
    // hold: only a text made to crowd a few buckets comes to that.
    if (bytes > most_batch_bytes)
      return false;
    if (lines > 0 && !DecideBatch(first, end))
      return false;
    decided += bytes;
    progress_.ReportBetween(partitioned_at_, decided_figure, decided, total);
    first = end;
  }
  store_.reset();  // the scratch file goes before the output takes its room on the disk
  batch_.reset();
  host_.StageFinished(JobStage::filter);
  return true;
}

bool PartitionedJob::DecideBatch(std::int32_t first, std::int32_t end) {
  // The batch's buffer again, its pages already the job's. Only this function shares the
  // storage, with the kept list and the line list that end with it.
  std::shared_ptr<LineStorage>& storage = batch_;
  if (storage == nullptr)
    storage = std::make_shared<LineStorage>();
  if (!store_->Read(first, end, *storage, pool_))
    return false;
  filter_time_.Start();
  KeptList kept;
  FilterDuplicates(LineList(storage), kept, pool_);
  // The workers mark the kept lines side by side: lines of one unit of bits lie in other
  // mark groups of the batch, or in other batches' partitions, so each mark is atomic.
  const std::int64_t groups = kept.MarkGroups();
  pool_.Run([&](std::int32_t w) {
    kept.ForEach(PieceBegin(groups, pool_.size(), w), PieceBegin(groups, pool_.size(), w + 1),
                 [&](auto number) {
                   const std::int64_t line = PartitionStore::LineNumber(*storage, number);
                   kept_bits_[(line - 1) >> 6].fetch_or(std::uint64_t{1} << ((line - 1) & 63),
                                                        std::memory_order_relaxed);
                 });
  });
  kept_count_ += kept.Count();
  // The batch's buckets give back what they grew to: the next batch's are others.
  const std::int32_t buckets = bucket_count / partition_count;
  ResetBucketStorage(first * buckets + 1, end * buckets);
  filter_time_.Stop();
  return true;
}

// Phase 3. The text read a second time must be the one decided: the same lines to the
// same end (a file changed meanwhile is not written). The workers gather each block's
// kept lines, a piece each, and the writer writes them while the next block is read and
// gathered: the writes took half of the phase.
bool PartitionedJob::Write(BlockOutput& output) {
  TextBlocks blocks(input_, encoding_, block_bytes_);
  Gathered gathered[2];  // one filled while the other is written
  int filling = 0;
  bool same_text = true;
  while (blocks.Next(pool_)) {
    const LineStorage& lines = blocks.lines();
    if (blocks.lines_before() + lines.Count() > line_count_) {
      same_text = false;
      break;
    }
    Gathered& block = gathered[filling];
    Gather(lines, blocks.lines_before(), block);
    // The block before ends first: the writer alone touches `output`, and the next block
    // fills that block's buffer.
    writer_.Wait();
    writer_.Hand([&output, &block] {
      for (const auto& [at, size] : block.pieces)
        output.AddBytes(block.bytes.data() + at, size);
      return output.written();
    });
    filling = 1 - filling;
    progress_.ReportBetween(decided_figure, written_figure, blocks.bytes_read(), size_);
  }
  const bool written = writer_.Wait();
  return written && same_text && !blocks.failed() &&
         blocks.lines_before() + blocks.lines().Count() == line_count_ &&
         blocks.text_end() == text_end_;
}

// Each worker copies its piece's kept lines, each with the line end, to a place of its
// own: where the piece's text begins, moved on by the room the pieces before it may
// overrun (kept_lines.h).
void PartitionedJob::Gather(const LineStorage& lines, std::int64_t before, Gathered& gathered) {
  const std::int32_t workers = pool_.size();
  const std::size_t most =
      lines.text.size() + static_cast<std::size_t>(workers + 1) * kept_lines_overrun;
  if (gathered.bytes.size() < most)
    gathered.bytes = NeededBuffer(most);
  gathered.pieces.assign(static_cast<std::size_t>(workers), {0, 0});
  const std::int64_t n = lines.Count();
  pool_.Run([&](std::int32_t w) {
    const std::int64_t first = PieceBegin(n, workers, w), end = PieceBegin(n, workers, w + 1);
    if (first == end)
      return;
    const std::size_t at = lines.Start(first) + static_cast<std::size_t>(w) * kept_lines_overrun;
    const std::size_t size = GatherPiece(lines, before, first, end, gathered.bytes.data() + at);
    gathered.pieces[static_cast<std::size_t>(w)] = {at, size};
  });
}

std::size_t PartitionedJob::GatherPiece(const LineStorage& lines, std::int64_t before,
                                        std::int64_t first, std::int64_t end, char* out) const {
  const auto for_each_kept = [&](auto visit) {
    for (std::int64_t k = first + 1; k <= end; ++k) {
      if (Kept(before + k))
        visit(k);
    }
  };
  return CopyKeptLines(lines, lines.text.data() + lines.text.size(), encoding_.line_end,
                       for_each_kept, out);
}

}  // namespace

PartitionedResult RunPartitionedJob(InputFile& input, const std::string& output_name,
                                    FileAccess& files, WorkerPool& pool, JobHost& host,
                                    JobProgress& progress, std::int64_t budget) {
  return PartitionedJob(input, output_name, files, pool, host, progress, budget).Run();
}
