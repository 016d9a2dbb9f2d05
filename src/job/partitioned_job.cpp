#include "job/partitioned_job.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/background_writer.h"
#include "base/needed_buffer.h"
#include "base/worker_pool.h"
#include "filter/bucket_table.h"
#include "filter/filter_duplicates.h"
#include "filter/kept_bits.h"
#include "job/block_output.h"
#include "job/kept_lines.h"
#include "job/stopwatch.h"
#include "lines/encoding_settler.h"
#include "lines/text_blocks.h"
#include "partition/partition_store.h"

namespace {

// A batch's records stay below 2 GiB, as PartitionStore::Read asks: their starts are
// 32-bit positions in one buffer.
constexpr std::int64_t most_batch_bytes = (std::int64_t{1} << 31) - 1;

using Outcome = PartitionedResult::Outcome;

class PartitionedJob {
 public:
  PartitionedJob(InputFile& input, const std::string& output_name, FileAccess& files,
                 WorkerPool& pool, JobHost& host, JobProgress& progress, const MemoryPlan& plan)
      : input_(input),
        output_name_(output_name),
        files_(files),
        pool_(pool),
        host_(host),
        progress_(progress),
        plan_(plan),
        size_(input.Size()),
        filter_time_(files) {}

  PartitionedResult Run() {
    PartitionedResult result;
    const Outcome partitioned = Partition();
    if (partitioned == Outcome::no_text)
      return result;
    if (partitioned == Outcome::not_decided || !Decide()) {
      result.outcome = Outcome::not_decided;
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
  // Phase 1 reads and splits side by side: both stages are as far as the bytes read.
  void ReportRead(std::int64_t bytes) {
    progress_.ReportSideBySide({bytes, bytes, 0, 0}, {size_, size_, 0, 0});
  }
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

  InputFile& input_;
  const std::string& output_name_;
  FileAccess& files_;
  WorkerPool& pool_;
  JobHost& host_;
  JobProgress& progress_;
  const MemoryPlan& plan_;
  const std::int64_t size_;
  Stopwatch filter_time_;
  TextEncoding encoding_;
  // Appends to the scratch file in phase 1 and writes the output in phase 3. Declared
  // before store_, whose end waits for the appends it handed.
  BackgroundWriter writer_;
  std::unique_ptr<PartitionStore> store_;
  std::shared_ptr<LineStorage> batch_;  // the batch being decided
  std::int64_t line_count_ = 0;
  std::int64_t text_end_ = 0;
  KeptBits kept_bits_;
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
// soon as that shows, the bar going on from where it stood.
Outcome PartitionedJob::Partition() {
  EncodingSettler settler = SettlerOfTheBom();
  for (;;) {
    store_ = std::make_unique<PartitionStore>(files_, output_name_, writer_);
    TextBlocks blocks(input_, settler.encoding(), plan_.block_bytes, &settler);
    ReportRead(0);
    while (!blocks.settled_another_rule() && blocks.Next(pool_)) {
      if (!store_->Add(blocks.lines(), blocks.lines_before(), pool_))
        return Outcome::not_decided;
      ReportRead(blocks.bytes_read());
    }
    if (!store_->EndAdding())
      return Outcome::not_decided;
    if (blocks.failed())
      return Outcome::no_text;  // as the in-memory job has a failed read
    if (!blocks.settled_another_rule()) {
      encoding_ = settler.Whole(static_cast<std::size_t>(blocks.text_end()));
      line_count_ = blocks.lines_before() + blocks.lines().Count();
      text_end_ = blocks.text_end();
      break;
    }
    progress_.StartOver();
  }
  host_.StageFinished(JobStage::read);
  host_.StageFinished(JobStage::split);
  return line_count_ == 0 ? Outcome::no_text : Outcome::decided;
}

// Phase 2: batches of neighbouring partitions, each as large as the memory left beside
// the kept bits allows, one partition at least.
bool PartitionedJob::Decide() {
  kept_bits_ = KeptBits(line_count_);
  const std::int64_t room = plan_.BatchRoom(line_count_);
  std::int64_t total = 0;
  for (std::int32_t p = 0; p < partition_count; ++p)
    total += store_->Bytes(p);
  std::int64_t decided_bytes = 0;  // of the records
  for (std::int32_t first = 0; first < partition_count;) {
    std::int64_t bytes = store_->Bytes(first), lines = store_->Lines(first);
    std::int32_t end = first + 1;
    for (; end < partition_count; ++end) {
      const std::int64_t more_bytes = bytes + store_->Bytes(end);
      const std::int64_t more_lines = lines + store_->Lines(end);
      if (more_bytes > most_batch_bytes || !MemoryPlan::BatchFits(more_bytes, more_lines, room))
        break;
      bytes = more_bytes;
      lines = more_lines;
    }
    // A partition past 2 GiB of records cannot be read as one batch: only a text made to
    // crowd a few buckets comes to that, and the job then ends as if its scratch file
    // had failed.
    if (bytes > most_batch_bytes)
      return false;
    if (lines > 0 && !DecideBatch(first, end))
      return false;
    decided_bytes += bytes;
    progress_.Report(JobStage::filter, decided_bytes, total);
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
  FilterDuplicates(LineList(storage), kept, pool_, LineChecksums::stored_before_lines);
  // The workers mark the kept lines side by side by their numbers in the text.
  const std::int64_t groups = kept.MarkGroups();
  pool_.Run([&](std::int32_t w) {
    kept.ForEach(
        PieceBegin(groups, pool_.size(), w), PieceBegin(groups, pool_.size(), w + 1),
        [&](auto number) { kept_bits_.Keep(PartitionStore::LineNumber(*storage, number)); });
  });
  kept_count_ += kept.Count();
  // The batch's buckets give back what they grew to: the next batch's are others.
  const std::int32_t buckets = bucket_count / partition_count;
  ResetBucketStorage(first * buckets + 1, end * buckets);
  filter_time_.Stop();
  return true;
}

// Phase 3. The text read a second time must be the one decided: a file whose line count
// or text end changed meanwhile is not written. On Windows the input's share mode keeps
// writers out for the whole job; elsewhere an edit that keeps both is not seen here, and is
// written with the first reading's decisions. The workers gather each block's
// kept lines, a piece each, and the writer writes them while the next block is read and
// gathered: the writes took half of the phase.
bool PartitionedJob::Write(BlockOutput& output) {
  TextBlocks blocks(input_, encoding_, plan_.block_bytes);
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
    progress_.Report(JobStage::write, blocks.bytes_read(), size_);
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
      if (kept_bits_.Kept(before + k))
        visit(k);
    }
  };
  return CopyKeptLines(lines, lines.text.data() + lines.text.size(), encoding_.line_end,
                       for_each_kept, out);
}

}  // namespace

PartitionedResult RunPartitionedJob(InputFile& input, const std::string& output_name,
                                    FileAccess& files, WorkerPool& pool, JobHost& host,
                                    JobProgress& progress, const MemoryPlan& plan) {
  return PartitionedJob(input, output_name, files, pool, host, progress, plan).Run();
}
