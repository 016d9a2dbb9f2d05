// The job on a file that arrives in steps, as from a slow disk: the split, the filter and
// the write work on the bytes that are there, and the results, the log and the output are
// those of the pass over the whole text at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "run/job_state.h"
#include "run/job_tables.h"
#include "run/run_job.h"
#include "support/job_log.h"
#include "support/memory_files.h"
#include "support/recording_host.h"
#include "support/reference_text.h"
#include "texts/program_texts.h"

namespace {

// A host whose progress another thread may watch, and which keeps the stages' ends.
class WatchedHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;

  void StageFinished(JobStage stage) override { stages.push_back(stage); }
  std::vector<JobStage> stages;

  void Progress(std::int32_t done) override {
    std::lock_guard<std::mutex> lock(mutex_);
    RecordingHost::Progress(done);
    latest_ = done;
    rose_.notify_all();
  }

  // Waits until the job showed at least `figure`.
  void WaitFor(std::int32_t figure) {
    std::unique_lock<std::mutex> lock(mutex_);
    rose_.wait(lock, [&] { return latest_ >= figure; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable rose_;
  std::int32_t latest_ = -1;
};

// How a stepped read ends: with the whole file, or short of it at `at`, where the
// file ended early or the read failed.
struct ReadEnd {
  enum { whole, shorter, error } kind = whole;
  std::int64_t at = 0;
};

// The files in memory, each read in `steps` parts: a part comes only once the job has
// shown the progress of reading the parts before it, so the read stays just ahead.
class SteppedFiles final : public FileAccess {
 public:
  SteppedFiles(MemoryFiles& files, WatchedHost& host, int steps, ReadEnd end = {})
      : files_(files), host_(host), steps_(steps), end_(end) {}

  ByteBuffer ReadWholeFile(const std::string& path) override { return files_.ReadWholeFile(path); }
  std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) override {
    return files_.CreateOutputFile(path);
  }
  std::unique_ptr<ScratchFile> CreateScratchFile(const std::string& near_path) override {
    return files_.CreateScratchFile(near_path);
  }
  std::uint32_t TickCount() override { return files_.TickCount(); }

  std::unique_ptr<InputFile> OpenInput(const std::string& path) override {
    struct Stepped : InputFile {
      const std::string& bytes;
      WatchedHost& host;
      int steps;
      ReadEnd end;
      Stepped(const std::string& b, WatchedHost& h, int s, ReadEnd e)
          : bytes(b), host(h), steps(s), end(e) {}
      std::int64_t Size() const override { return static_cast<std::int64_t>(bytes.size()); }
      std::int64_t Read(std::int64_t offset, char* out, std::int64_t size) override {
        const auto total = static_cast<std::int64_t>(bytes.size());
        const std::int64_t there = end.kind == ReadEnd::whole ? total : end.at;
        if (offset >= there)
          return end.kind == ReadEnd::error ? -1 : 0;
        // The read's share of the progress for what arrived so far, less one for the
        // rounding: the job has seen the step before this one.
        host.WaitFor(static_cast<std::int32_t>(offset * 100 / total) - 1);
        const std::int64_t step = std::max<std::int64_t>(total / steps, 1);
        const std::int64_t got = std::min({size, step, there - offset});
        std::memcpy(out, bytes.data() + offset, static_cast<std::size_t>(got));
        return got;
      }
    };
    const auto found = files_.files.find(path);
    if (found == files_.files.end() || found->second.empty())
      return nullptr;
    return std::make_unique<Stepped>(found->second, host_, steps_, end_);
  }

 private:
  MemoryFiles& files_;
  WatchedHost& host_;
  const int steps_;
  const ReadEnd end_;
};

// Lines with repeats and empty ones, each made by `line` from a number below `distinct`.
template <typename Line>
std::string Lines(int count, const std::string& end, Line line, int distinct = 1500) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += (i % 97 == 0 ? std::string() : line(static_cast<int>(i * 7919LL % distinct))) + end;
  return text;
}

std::string Utf16Le(const std::string& ascii) {
  std::string units;
  for (char c : ascii)
    units += std::string{c, '\0'};
  return units;
}

const auto ascii = [](int n) { return "w" + std::to_string(n); };

struct Expected {
  std::size_t lines = 0, kept = 0;
  std::string output;
};

Expected ExpectedFor(const std::string& content) {
  const ReferenceText reference = ReferenceRead(content);
  return {reference.lines.size(), FirstOccurrences(reference.lines).size(), reference.Output()};
}

// Enough lines that the filter decides a few chunks while the read still goes on, and
// what the job must give for the first `count` of them: counted here directly, as the
// plain reference takes seconds on a million lines in the sanitizer builds.
constexpr int many_lines = 1'200'000, many_distinct = 600'000;
const std::string& ManyChunks() {
  static const std::string text = Lines(many_lines, "\r\n", ascii, many_distinct);
  return text;
}

Expected ManyChunksExpected(int count = many_lines) {
  Expected expected;
  std::vector<bool> seen(many_distinct);
  for (int i = 0; i < count; ++i) {
    const auto n = static_cast<int>(i * 7919LL % many_distinct);
    if (i % 97 != 0 && !seen[n]) {
      seen[n] = true;
      ++expected.kept;
      expected.output += ascii(n) + "\r\n";
    }
  }
  expected.lines = count;
  return expected;
}

// Runs the job on `content` read in 40 steps, each after the job took the one before.
struct SteppedJob {
  SteppedJob(const std::string& content, std::int32_t threads, ReadEnd end = {},
             std::size_t write_limit = SIZE_MAX)
      : host("in.txt", threads) {
    memory.files["in.txt"] = content;
    memory.faults.write_limit = write_limit;
    SteppedFiles files(memory, host, 40, end);
    RunJob(host, files);
  }
  MemoryFiles memory;
  WatchedHost host;
};

// The ends a completed job tells its host: each stage's once, in order.
const std::vector<JobStage> every_stage_once = {JobStage::read, JobStage::split, JobStage::filter,
                                                JobStage::write};

class ArrivingJobTest : public ::testing::TestWithParam<std::int32_t> {
 protected:
  static void SetUpTestSuite() { PrepareJobTables(); }
  void TearDown() override { ReleaseJobState(); }
};

TEST_P(ArrivingJobTest, SteppedReadGivesTheWholeTextsResults) {
  const std::string plain = Lines(6000, "\r\n", ascii);
  // A separator the two-byte rule passes over: after a lead byte.
  const auto hiding = [](int n) { return std::to_string(n) + "\xE4\xB8\xAD"; };
  // Under the two-byte rule E4 takes the CR: one more line, the last bytes.
  Expected not_utf8_at_the_end = ManyChunksExpected();
  ++not_utf8_at_the_end.lines, ++not_utf8_at_the_end.kept;
  not_utf8_at_the_end.output += "\xE4\r\n\xFF\r\n";
  // Told by the first line: the job starts over while the read goes on.
  Expected not_utf8_at_the_start = ManyChunksExpected();
  ++not_utf8_at_the_start.lines, ++not_utf8_at_the_start.kept;
  not_utf8_at_the_start.output = "\xE4\r\nx\r\n" + not_utf8_at_the_start.output;
  const struct {
    const char* name;
    std::string content;
    Expected expected = {};
  } cases[] = {
      {"ASCII, no final CR LF", plain + "tail"},
      {"NUL inside", plain + std::string("w1\r\n\0w2\r\n", 9) + plain},
      {"UTF-8 mark", "\xEF\xBB\xBF" + Lines(6000, "\r\n", hiding)},
      {"no mark, valid UTF-8, hidden CR LF", Lines(6000, "\r\n", hiding)},
      // Not UTF-8 at the end only: the text goes again by the two-byte rule.
      {"no mark, hidden CR LF, not UTF-8", Lines(6000, "\r\n", hiding) + "\xB0\xA1\xFF"},
      {"UTF-8 mark, not UTF-8", "\xEF\xBB\xBF" + Lines(6000, "\r\n", hiding) + "\xFF"},
      {"UTF-16LE", "\xFF\xFE" + Utf16Le(plain) + std::string("\0\0", 2) + Utf16Le("x\r\n")},
      {"many chunks", ManyChunks(), ManyChunksExpected()},
      {"many chunks, then not UTF-8", ManyChunks() + "\xE4\r\n\xFF", not_utf8_at_the_end},
      {"not UTF-8, then many chunks", "\xE4\r\nx\r\n" + ManyChunks(), not_utf8_at_the_start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Expected& expected = c.expected.output.empty() ? ExpectedFor(c.content) : c.expected;
    const SteppedJob job(c.content, GetParam());
    EXPECT_EQ(WithoutTime(job.host.log), CompletedLog("in.txt", expected.lines, expected.kept));
    EXPECT_EQ(job.memory.files.at("in.txt_OK.txt"), expected.output);
    EXPECT_EQ(job.memory.files.size(), 2u);  // no temporary file left
    EXPECT_EQ(line_list.Count(), static_cast<std::int32_t>(expected.lines));
    EXPECT_EQ(job.host.progress.back(), progress_total);
    EXPECT_EQ(job.host.stages, every_stage_once);  // also when the text went again
  }
}

// A file there whole at once still takes rounds of the split after the read ended.
TEST_P(ArrivingJobTest, FileThereAtOnceTellsEachStageOnce) {
  MemoryFiles memory;
  memory.files["in.txt"] = ManyChunks();
  WatchedHost host("in.txt", GetParam());
  RunJob(host, memory);
  EXPECT_EQ(memory.files.at("in.txt_OK.txt"), ManyChunksExpected().output);
  EXPECT_EQ(host.stages, every_stage_once);
}

// A file that ended early is the bytes that came; a read error leaves nothing done.
TEST_P(ArrivingJobTest, ReadEndingShortOfTheSize) {
  const std::string& content = ManyChunks();
  const std::int64_t half = static_cast<std::int64_t>(content.size() / 2);
  {
    const SteppedJob job(content, GetParam(), {ReadEnd::shorter, half});
    // The half ends inside a line: the part of it that came is one more line.
    const std::size_t whole_lines = content.rfind("\r\n", half - 2) + 2;
    Expected expected = ManyChunksExpected(
        static_cast<int>(std::count(content.begin(), content.begin() + whole_lines, '\n')));
    const std::string part = content.substr(whole_lines, half - whole_lines);
    if (!part.empty()) {
      ++expected.lines;
      if (("\n" + expected.output).find("\n" + part + "\r\n") == std::string::npos)
        ++expected.kept, expected.output += part + "\r\n";
    }
    EXPECT_EQ(WithoutTime(job.host.log), CompletedLog("in.txt", expected.lines, expected.kept));
    EXPECT_EQ(job.memory.files.at("in.txt_OK.txt"), expected.output);
  }
  for (const std::int64_t at : {std::int64_t{0}, half}) {
    SCOPED_TRACE(at);
    const SteppedJob job(content, GetParam(), {ReadEnd::error, at});
    EXPECT_EQ(job.host.log, std::vector<std::string>{texts::empty_file});
    EXPECT_EQ(job.memory.files.size(), 1u);  // neither an output nor a temporary file
  }
}

TEST_P(ArrivingJobTest, FailedWriteLeavesNoOutput) {
  // Fails while the read still goes on.
  const SteppedJob job(ManyChunks(), GetParam(), {}, 1000);
  EXPECT_EQ(job.host.log.back(), texts::write_failed);
  EXPECT_EQ(job.host.write_failures, 1);
  EXPECT_EQ(job.memory.files.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Workers, ArrivingJobTest, ::testing::Values(1, 2, 7));

}  // namespace
