#include "job/job_pipeline.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "base/worker_pool.h"
#include "filter/bucket_table.h"
#include "filter/filter_duplicates.h"
#include "job/arriving_text.h"
#include "job/stopwatch.h"
#include "lines/encoding_settler.h"
#include "lines/split_text.h"
#include "lines/text_encoding.h"

namespace {

// A round splits this much of the arrived text at most before the filter takes the
// lines, so that the filter starts early and each piece's second look at its bytes (it
// counts its lines, then finds them) finds them in the processor's cache.
constexpr std::size_t round_bytes = 8 << 20;

// Readers of the file side by side: enough that the system's clearing of the buffer's
// fresh pages keeps ahead of the job, few beside the pool's workers.
constexpr std::int32_t most_readers = 4;

constexpr std::size_t no_nul_yet = static_cast<std::size_t>(-1);

// One job's pipeline as its thread runs it, from the first bytes that arrive to the last
// hand-over. Only the job's thread touches the members; the other threads work behind
// `arriving`, `output` and `pool`. The members are made in the order the job needs them:
// the read starts, the byte-order mark is waited for, then the split and the output take
// the encoding it names.
struct Pipeline {
  Pipeline(InputFile& input, const std::string& output_name, KeptList& kept, FileAccess& files,
           WorkerPool& pool, JobHost& host, JobProgress& progress);

  PipelineResult Run() {
    SplitAsTheTextArrives();
    return End();
  }

  ArrivingText::State WaitForBom();
  void SplitAsTheTextArrives();
  std::size_t SplitRound();
  bool SettlesAnotherRule(std::size_t to);
  void StartOver();
  void SearchForNul();
  void DecideAndHandOver(StreamingFilter::Decided how_many);
  void CreateFilter(bool last);
  void ReportProgress(std::int64_t decided);
  PipelineResult End();

  const std::string& output_name;
  KeptList& kept;
  FileAccess& files;
  WorkerPool& pool;
  JobHost& host;
  JobProgress& progress;
  const std::shared_ptr<LineStorage> storage = std::make_shared<LineStorage>();
  const std::size_t file_size;
  ArrivingText arriving;
  ArrivingText::State state;
  const char* const bytes;
  EncodingSettler settler;
  const TextEncoding& encoding;  // the settler's: the rule the split takes
  const bool utf16;
  std::size_t begin;
  std::optional<LineSplitter> splitter;
  const LineList lines;
  std::unique_ptr<StreamingFilter> filter;  // made once lines are there to decide
  std::unique_ptr<StreamedOutput> output;
  Stopwatch filter_time;
  std::size_t text_end = no_nul_yet;
  std::size_t searched;  // for the NUL that ends the text
  std::size_t split_to;
  std::size_t settled_to;  // the text before it went to the settler
  bool read_end_told = false;
};

Pipeline::Pipeline(InputFile& input, const std::string& output_name, KeptList& kept,
                   FileAccess& files, WorkerPool& pool, JobHost& host, JobProgress& progress)
    : output_name(output_name),
      kept(kept),
      files(files),
      pool(pool),
      host(host),
      progress(progress),
      file_size(static_cast<std::size_t>(input.Size())),
      arriving(input, storage->text, std::min(pool.size(), most_readers)),
      state(WaitForBom()),
      bytes(storage->text.data()),
      settler(bytes, std::min(state.arrived, bom_bytes), true),
      encoding(settler.encoding()),
      utf16(encoding.rule == SplitRule::whole_units),
      begin(encoding.bom.size()),
      splitter(std::in_place, *storage, begin, file_size, encoding.line_end, encoding.rule),
      lines(storage),
      output(std::make_unique<StreamedOutput>(files, output_name, encoding.bom, encoding.line_end)),
      filter_time(files),
      searched(begin),
      split_to(begin),
      settled_to(begin) {}

// The first bytes, which hold any byte-order mark, or all there are. The read's progress
// shows from the first bytes on.
ArrivingText::State Pipeline::WaitForBom() {
  ArrivingText::State first = arriving.WaitBeyond(0);
  progress.Report(JobStage::read, 0, static_cast<std::int64_t>(file_size));
  while (!first.ended && first.arrived < bom_bytes)
    first = arriving.WaitBeyond(first.arrived);
  return first;
}

// Rounds of the split, each followed by the filter and the hand-over, until the read
// ended and every byte that came is split. A failed read is acted on once it ended: the
// readers' blocks under way come in first, and the job takes them meanwhile as it would
// any.
void Pipeline::SplitAsTheTextArrives() {
  for (;;) {
    const std::size_t available = SplitRound();
    if (SettlesAnotherRule(storage->Start(lines.Count()))) {
      StartOver();
      continue;
    }
    // Caught up with the read, the job would only wait: it decides what it can meanwhile,
    // so that little is left once the last bytes come. Ahead of the job, the read leaves
    // it whole chunks.
    const bool caught_up = split_to == available && !state.ended;
    if (lines.Count() > 0)
      DecideAndHandOver(caught_up ? StreamingFilter::Decided::whole_mark_groups
                                  : StreamingFilter::Decided::whole_chunks);
    if (state.ended && !read_end_told) {
      host.StageFinished(JobStage::read);
      read_end_told = true;
    }
    if (split_to < available)
      state = arriving.Now();
    else if (state.ended)
      return;
    else
      state = arriving.WaitBeyond(state.arrived);
  }
}

// Splits at most a round of the text that arrived, up to any NUL; returns where the text
// that arrived ends.
std::size_t Pipeline::SplitRound() {
  SearchForNul();
  const std::size_t available = std::min(state.arrived, text_end);
  split_to = std::min(available, split_to + round_bytes);
  splitter->Split(split_to, pool);
  return available;
}

// Hands the settler the text split since it was last handed some, up to `to`.
bool Pipeline::SettlesAnotherRule(std::size_t to) {
  const std::size_t from = settled_to;
  settled_to = to;
  return settler.Take(bytes + from, to - from, splitter->hides_one(), pool);
}

// The lines split so far were cut by a rule the text turned out not to have: the split,
// the filter and the output start over with the settled one from the text's first byte,
// on the bytes already there, while the read goes on. The output goes first, as its
// writer reads the kept list; the bar goes on from where it stood.
void Pipeline::StartOver() {
  output.reset();
  filter.reset();
  begin = encoding.bom.size();
  splitter.emplace(*storage, begin, file_size, encoding.line_end, encoding.rule);
  output = std::make_unique<StreamedOutput>(files, output_name, encoding.bom, encoding.line_end);
  split_to = begin;
  settled_to = begin;
  progress.StartOver();
}

// Looks for the NUL that ends the text among the bytes that arrived since the last look,
// in whole units in UTF-16, until it is found.
void Pipeline::SearchForNul() {
  if (text_end != no_nul_yet)
    return;
  const std::size_t to = utf16 ? searched + (state.arrived - searched) / 2 * 2 : state.arrived;
  const std::size_t found = FindTextEnd(encoding, bytes, searched, to, pool);
  if (found < to)
    text_end = found;
  searched = to;
}

// Decides lines split, as many as `how_many` says, and hands the kept lines of the
// mark groups decided to the output.
void Pipeline::DecideAndHandOver(StreamingFilter::Decided how_many) {
  const bool last = how_many == StreamingFilter::Decided::all;
  if (!filter)
    CreateFilter(last);
  filter_time.Start();
  const std::int64_t decided = filter->Decide(lines.Count(), how_many);
  filter_time.Stop();
  // Only the last hand-over may end inside a mark group: the one of the last lines.
  const std::int64_t mark_groups =
      last ? (decided + mark_group_lines - 1) / mark_group_lines : decided / mark_group_lines;
  output->WriteUpTo(kept, mark_groups, state.arrived);
  ReportProgress(decided);
}

// Chunks sized for as many lines as the text so far foretells, or, once every line is
// split (`last`), for the lines there are.
void Pipeline::CreateFilter(bool last) {
  const double seen = static_cast<double>(std::max<std::size_t>(split_to - begin, 1));
  const auto expected = static_cast<std::int64_t>(static_cast<double>(lines.Count()) *
                                                  static_cast<double>(file_size - begin) / seen);
  filter = std::make_unique<StreamingFilter>(
      lines, LineSplitter::MostLines(file_size - begin, encoding.line_end),
      last ? lines.Count() : expected, !last, kept, pool);
}

// The stages side by side; their totals in lines, as the text so far foretells them.
void Pipeline::ReportProgress(std::int64_t decided) {
  const auto size = static_cast<std::int64_t>(file_size);
  const auto split = static_cast<std::int64_t>(split_to);
  const std::int64_t expected_lines =
      std::max<std::int64_t>(lines.Count() * size / std::max<std::int64_t>(split, 1), 1);
  progress.ReportSideBySide({static_cast<std::int64_t>(state.arrived), split, decided,
                             output->mark_groups_written() * mark_group_lines},
                            {size, size, expected_lines, expected_lines});
}

// The read ended and every byte that came went through the split: the text's end and
// rule settle, and the last lines are split, decided and handed over.
PipelineResult Pipeline::End() {
  if (state.failed)
    return {};
  const std::size_t end = std::min(state.arrived, text_end);
  if (SettlesAnotherRule(end)) {
    // Told only by the last line: all of the text is there, and it is split again.
    StartOver();
    SplitAsTheTextArrives();
  }
  const TextEncoding whole = settler.Whole(end);
  if (whole.EmptyText())
    return {};
  splitter->Finish(whole.end);
  host.StageFinished(JobStage::split);
  DecideAndHandOver(StreamingFilter::Decided::all);
  filter_time.Start();
  PipelineResult result;
  result.kept_count = filter->Finish();
  filter_time.Stop();
  host.StageFinished(JobStage::filter);
  result.lines = lines;
  result.output = std::move(output);
  result.filter_ms = filter_time.total();
  return result;
}

}  // namespace

bool PipelineTakes(std::int64_t size) {
  // CR LF is the shortest line end, so it gives the most lines.
  return LineSplitter::MostLines(static_cast<std::size_t>(size), crlf) <= most_table_lines;
}

PipelineResult RunPipeline(InputFile& input, const std::string& output_name, KeptList& kept,
                           FileAccess& files, WorkerPool& pool, JobHost& host,
                           JobProgress& progress) {
  return Pipeline(input, output_name, kept, files, pool, host, progress).Run();
}
