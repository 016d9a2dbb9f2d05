#include "job/run_job.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/worker_pool.h"
#include "filter/filter_duplicates.h"
#include "job/arriving_text.h"
#include "job/find_byte.h"
#include "job/job_progress.h"
#include "job/job_state.h"
#include "job/kept_output.h"
#include "job/split_text.h"
#include "job/text_encoding.h"
#include "job/utf8_check.h"
#include "texts/program_texts.h"

std::string InputPath;
LineList line_list;

void ReleaseJobState() {
  std::string().swap(InputPath);
  line_list = LineList();
}

namespace {

std::string WithNumber(const char* text, std::int32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
  return std::string(text) + digits;
}

// The elapsed milliseconds between two readings of the counter. Subtracting as unsigned
// 32-bit values gives the true difference also when the counter passed 2^31 or wrapped.
std::string ElapsedText(std::uint32_t first, std::uint32_t second) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.13g", static_cast<double>(second - first));
  return digits;
}

// The output's temporary file and its writer, made when the first kept lines are there.
// Short of a Commit, the temporary file goes with it and the output's name keeps what it
// held.
class OutputStream {
 public:
  OutputStream(FileAccess& files, std::string name, WorkerPool& pool)
      : files_(files), name_(std::move(name)), pool_(pool) {}

  // The kept lines of words [written words, end_word), the encoding's mark before them.
  bool WriteWords(const KeptList& kept, const TextEncoding& encoding, std::int64_t end_word,
                  const ProgressCallback& progress = {}, std::size_t text_there = SIZE_MAX) {
    if (failed_)
      return false;
    if (!writer_) {
      file_ = files_.CreateOutputFile(name_);
      if (file_ == nullptr) {
        failed_ = true;
        return false;
      }
      writer_ = std::make_unique<KeptWriter>(*file_, encoding.bom, encoding.line_end, pool_);
    }
    failed_ = !writer_->WriteWords(kept, words_written_, end_word, progress, text_there);
    words_written_ = std::max(words_written_, end_word);
    return !failed_;
  }

  bool Commit() { return writer_ && !failed_ && file_->Commit(); }

  // Back to nothing written: the temporary file goes.
  void Discard() {
    writer_.reset();
    file_.reset();
    words_written_ = 0;
    failed_ = false;
  }

 private:
  FileAccess& files_;
  const std::string name_;
  WorkerPool& pool_;
  std::unique_ptr<OutputFile> file_;
  std::unique_ptr<KeptWriter> writer_;
  std::int64_t words_written_ = 0;
  bool failed_ = false;
};

// Milliseconds added up over the parts of a stage that runs in turns.
class Stopwatch {
 public:
  explicit Stopwatch(FileAccess& files) : files_(files) {}
  void Start() { started_ = files_.TickCount(); }
  void Stop() { total_ += files_.TickCount() - started_; }
  std::uint32_t total() const { return total_; }

 private:
  FileAccess& files_;
  std::uint32_t started_ = 0;
  std::uint32_t total_ = 0;
};

// What the read and the pass over it leave: the lines, the kept ones, and the output
// written up to the last lines.
struct PassResult {
  bool has_text = false;
  TextEncoding encoding;
  std::int32_t kept_count = 0;
};

// Reads the file, and meanwhile splits the bytes that arrived, decides the lines split
// and writes the kept lines decided, each in order. The split follows the byte-order
// mark; a text without one is split at every CR LF, noting those the two-byte rule
// would pass over, and whether those count is known only once the whole text is there.
// Where the text turns out to need the other rule, the split, the filter and the output
// start again from the bytes in memory.
PassResult ReadAndFilter(InputFile& input, KeptList& kept, OutputStream& output,
                         Stopwatch& filter_time, WorkerPool& pool, JobProgress& progress) {
  PassResult result;
  auto storage = std::make_shared<LineStorage>();
  const auto file_size = static_cast<std::size_t>(input.Size());
  ArrivingText arriving(input, storage->text);
  ArrivingText::State state = arriving.WaitBeyond(0);
  if (state.failed)
    return result;
  progress.Report(JobStage::read, 0, static_cast<std::int64_t>(file_size));
  constexpr std::size_t mark_bytes = 3;
  while (!state.ended && state.arrived < mark_bytes)
    state = arriving.WaitBeyond(state.arrived);
  progress.Report(JobStage::read, static_cast<std::int64_t>(state.arrived),
                  static_cast<std::int64_t>(file_size));
  const char* bytes = storage->text.data();
  TextEncoding encoding = EncodingFromMark(bytes, state.arrived);
  const bool utf16 = encoding.rule == SplitRule::whole_units;
  const std::size_t begin = encoding.bom.size();

  LineSplitter splitter(*storage, begin, file_size, encoding.line_end, encoding.rule);
  const LineList lines(storage);
  std::unique_ptr<StreamingFilter> filter;
  const std::int64_t most_lines = LineSplitter::MostLines(file_size - begin, encoding.line_end);
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t text_end = none;  // at the first NUL, once one is found
  std::size_t searched = begin;
  std::size_t split_to = begin;  // the bytes split
  // Decides the lines split and writes the kept lines of the chunks decided.
  auto filter_and_write = [&](bool last) {
    if (!filter) {
      // Chunks sized for as many lines as the text so far foretells.
      const std::size_t seen = split_to - begin;
      const auto expected = static_cast<std::int64_t>(
          static_cast<double>(lines.Count()) * static_cast<double>(file_size - begin) /
          static_cast<double>(std::max<std::size_t>(seen, 1)));
      filter = std::make_unique<StreamingFilter>(lines, most_lines, last ? lines.Count() : expected,
                                                 kept, pool);
    }
    filter_time.Start();
    const std::int64_t decided = filter->Decide(lines.Count(), last);
    filter_time.Stop();
    const std::int64_t written_words = last ? (decided + 63) / 64 : decided / 64;
    output.WriteWords(kept, encoding, written_words, {}, split_to);
    // The lines yet to come, as the text so far foretells them.
    const auto split_bytes = static_cast<std::int64_t>(split_to);
    const std::int64_t size = static_cast<std::int64_t>(file_size);
    const std::int64_t expected_lines =
        std::max<std::int64_t>(lines.Count() * size / std::max<std::int64_t>(split_bytes, 1), 1);
    progress.ReportSideBySide(
        {static_cast<std::int64_t>(state.arrived), split_bytes, decided, written_words * 64},
        {size, size, expected_lines, expected_lines});
  };
  for (;;) {
    if (text_end == none) {
      const std::size_t to = utf16 ? searched + (state.arrived - searched) / 2 * 2 : state.arrived;
      const std::size_t found =
          utf16 ? FindZeroUnit(bytes, searched, to, pool)
                : searched + FindFirstByte(bytes + searched, to - searched, '\0', pool);
      if (found < to)
        text_end = found;
      searched = to;
    }
    // A round splits a few chunks' worth at most, so that the split's own scratch stays
    // small beside the filter's.
    constexpr std::size_t round_bytes = 8 << 20;
    const std::size_t available = std::min(state.arrived, text_end);
    split_to = std::min(available, split_to + round_bytes);
    splitter.Split(split_to, pool);
    if (lines.Count() > 0)
      filter_and_write(false);
    if (split_to < available)
      continue;
    if (state.ended)
      break;
    state = arriving.WaitBeyond(state.arrived);
    progress.Report(JobStage::read, static_cast<std::int64_t>(state.arrived),
                    static_cast<std::int64_t>(file_size));
  }
  if (state.failed)
    return result;
  encoding.end = std::min(state.arrived, text_end);
  const bool other_rule = encoding.rule == SplitRule::every_separator
                              ? !IsUtf8(bytes, encoding.end, pool)
                              : encoding.rule == SplitRule::two_byte_unless_utf8 &&
                                    splitter.hides_one() && !IsUtf8(bytes, encoding.end, pool);
  if (other_rule) {
    // The rare path: the whole pass again on the bytes in memory, as one piece.
    filter.reset();
    output.Discard();
    storage->starts = ReservedArray<std::uint32_t>();
    ByteBuffer text = std::move(storage->text);
    encoding = DetectEncoding(text, pool);
    text.Shrink(encoding.end);
    line_list =
        SplitText(std::move(text), encoding.bom.size(), encoding.line_end, encoding.rule, pool);
    filter_time.Start();
    result.kept_count = FilterDuplicates(line_list, kept, pool);
    filter_time.Stop();
    result.has_text = true;
    result.encoding = encoding;
    return result;
  }
  if (encoding.EmptyText())
    return result;
  splitter.Finish(encoding.end);
  filter_and_write(true);
  filter_time.Start();
  result.kept_count = filter->Finish();
  filter_time.Stop();
  line_list = lines;
  result.has_text = true;
  result.encoding = encoding;
  return result;
}

}  // namespace

void RunJob(JobHost& host, FileAccess& files) {
  // Two readings: one for the empty-box test, one kept as InputPath. A Browse or drop in
  // between gives the newer path, whole (each reading runs on the window's thread), and
  // never an empty one: once filled, the box is only ever given another full path.
  if (host.ReadPathBox().empty()) {
    host.AppendLog(texts::empty_path);
    return;
  }
  InputPath = host.ReadPathBox();

  WorkerPool pool(host.Threads());
  JobProgress progress(host);
  std::unique_ptr<InputFile> input = files.OpenInput(InputPath);
  KeptList kept;
  OutputStream output(files, InputPath + texts::output_suffix, pool);
  Stopwatch filter_time(files);
  const PassResult pass =
      input ? ReadAndFilter(*input, kept, output, filter_time, pool, progress) : PassResult();
  if (!pass.has_text) {
    host.AppendLog(texts::empty_file);
    return;
  }
  host.StageFinished(JobStage::read);
  const std::int32_t line_count = line_list.Count();
  progress.Report(JobStage::split, 1, 1);
  host.StageFinished(JobStage::split);

  host.AppendLog(texts::file_read);
  host.AppendLog(texts::filter_started);
  progress.Report(JobStage::filter, 1, 1);
  filter_time.Start();
  host.AppendLog(WithNumber(texts::line_count, line_count));
  host.AppendLog(WithNumber(texts::kept_count, pass.kept_count));
  filter_time.Stop();
  host.StageFinished(JobStage::filter);
  host.AppendLog(texts::filter_time + ElapsedText(0, filter_time.total()) + texts::milliseconds);
  host.AppendLog(texts::write_started);

  if (output.WriteWords(kept, pass.encoding, kept.Words(), progress.Of(JobStage::write)) &&
      output.Commit()) {
    progress.Report(JobStage::write, 1, 1);
    host.StageFinished(JobStage::write);
    host.AppendLog(texts::write_done + InputPath + texts::output_suffix + texts::write_done_end);
  } else {
    host.WriteFailed();
    host.AppendLog(texts::write_failed);
  }
}
