// The job on a file that arrives in steps, as from a slow disk: the split, the filter and
// the write work on the bytes that are there, and the results, the log and the output are
// those of the pass over the whole text at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "filter/filter_duplicates.h"
#include "job/job_state.h"
#include "job/kept_output.h"
#include "job/run_job.h"
#include "job/split_text.h"
#include "job/text_encoding.h"
#include "support/job_tables.h"
#include "support/memory_files.h"
#include "support/recording_host.h"
#include "texts/program_texts.h"

namespace {

// A host whose progress another thread may watch.
class WatchedHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;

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

// The files in memory, each read in `steps` parts: a part comes only once the job has
// shown the progress of reading the parts before it, so the read stays just ahead.
class SteppedFiles final : public FileAccess {
 public:
  SteppedFiles(MemoryFiles& files, WatchedHost& host, int steps)
      : files_(files), host_(host), steps_(steps) {}

  ByteBuffer ReadWholeFile(const std::string& path) override { return files_.ReadWholeFile(path); }
  std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) override {
    return files_.CreateOutputFile(path);
  }
  std::uint32_t TickCount() override { return files_.TickCount(); }

  std::unique_ptr<InputFile> OpenInput(const std::string& path) override {
    struct Stepped : InputFile {
      const std::string& bytes;
      WatchedHost& host;
      int steps;
      Stepped(const std::string& b, WatchedHost& h, int s) : bytes(b), host(h), steps(s) {}
      std::int64_t Size() const override { return static_cast<std::int64_t>(bytes.size()); }
      std::int64_t Read(std::int64_t offset, char* out, std::int64_t size) override {
        const auto total = static_cast<std::int64_t>(bytes.size());
        // The read's share of the progress for what arrived so far, less one for the
        // rounding: the job has seen the step before this one.
        host.WaitFor(static_cast<std::int32_t>(offset * 100 / total) - 1);
        const std::int64_t step = std::max<std::int64_t>(total / steps, 1);
        const std::int64_t got = std::min({size, step, total - offset});
        std::memcpy(out, bytes.data() + offset, static_cast<std::size_t>(got));
        return got;
      }
    };
    const auto found = files_.files.find(path);
    if (found == files_.files.end() || found->second.empty())
      return nullptr;
    return std::make_unique<Stepped>(found->second, host_, steps_);
  }

 private:
  MemoryFiles& files_;
  WatchedHost& host_;
  const int steps_;
};

// The output and counts of the whole text split and filtered at once by one thread.
struct Reference {
  std::string output;
  std::int32_t lines = 0, kept = 0;
};

Reference WholeTextAtOnce(const std::string& content) {
  WorkerPool one_thread(1);
  ByteBuffer text = ByteBuffer::TryAllocate(content.size());
  std::memcpy(text.data(), content.data(), content.size());
  const TextEncoding encoding = DetectEncoding(text, one_thread);
  text.Shrink(encoding.end);
  const LineList lines =
      SplitText(std::move(text), encoding.bom.size(), encoding.line_end, encoding.rule, one_thread);
  KeptList kept;
  Reference reference;
  reference.lines = lines.Count();
  reference.kept = FilterDuplicates(lines, kept);
  MemoryFiles files;
  {
    std::unique_ptr<OutputFile> file = files.CreateOutputFile("out");
    EXPECT_TRUE(WriteKeptLines(kept, encoding.bom, encoding.line_end, *file, one_thread) &&
                file->Commit());
  }
  reference.output = files.files["out"];
  return reference;
}

std::vector<std::string> WithoutTime(std::vector<std::string> log) {
  const std::regex time(std::string(texts::filter_time) + "[0-9]+" + texts::milliseconds);
  for (std::string& line : log) {
    if (std::regex_match(line, time))
      line = std::string(texts::filter_time) + "#" + texts::milliseconds;
  }
  return log;
}

// Lines with repeats and empty ones, each made by `line` from a number.
template <typename Line>
std::string Lines(int count, const std::string& end, Line line) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += (i % 97 == 0 ? std::string() : line(i * 7919 % 1500)) + end;
  return text;
}

std::string Utf16Le(const std::string& ascii) {
  std::string units;
  for (char c : ascii)
    units += std::string{c, '\0'};
  return units;
}

class ArrivingJobTest : public ::testing::TestWithParam<std::int32_t> {
 protected:
  static void SetUpTestSuite() { PrepareJobTables(); }
};

TEST_P(ArrivingJobTest, SteppedReadGivesTheWholeTextsResults) {
  const auto ascii = [](int n) { return "w" + std::to_string(n); };
  const std::string plain = Lines(6000, "\r\n", ascii);
  // A separator the two-byte rule passes over: after a lead byte.
  const auto hiding = [](int n) { return std::to_string(n) + "\xE4\xB8\xAD"; };
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"ASCII, no final CR LF", plain + "tail"},
      {"NUL inside", plain + std::string("w1\r\n\0w2\r\n", 9) + plain},
      {"UTF-8 mark", "\xEF\xBB\xBF" + Lines(6000, "\r\n", hiding)},
      {"no mark, valid UTF-8, hidden CR LF", Lines(6000, "\r\n", hiding)},
      // Not UTF-8 at the end only: the text goes again by the two-byte rule.
      {"no mark, hidden CR LF, not UTF-8", Lines(6000, "\r\n", hiding) + "\xB0\xA1\xFF"},
      {"UTF-8 mark, not UTF-8", "\xEF\xBB\xBF" + Lines(6000, "\r\n", hiding) + "\xFF"},
      {"UTF-16LE", "\xFF\xFE" + Utf16Le(plain) + std::string("\0\0", 2) + Utf16Le("x\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reference reference = WholeTextAtOnce(c.content);
    MemoryFiles memory;
    memory.files["in.txt"] = c.content;
    WatchedHost host("in.txt", GetParam());
    SteppedFiles files(memory, host, 40);
    RunJob(host, files);
    EXPECT_EQ(WithoutTime(host.log),
              (std::vector<std::string>{texts::file_read, texts::filter_started,
                                        texts::line_count + std::to_string(reference.lines),
                                        texts::kept_count + std::to_string(reference.kept),
                                        std::string(texts::filter_time) + "#" + texts::milliseconds,
                                        texts::write_started,
                                        texts::write_done + std::string("in.txt_OK.txt...")}));
    EXPECT_EQ(memory.files["in.txt_OK.txt"], reference.output);
    EXPECT_EQ(memory.files.size(), 2u);  // no temporary file left
    EXPECT_EQ(line_list.Count(), reference.lines);
    EXPECT_EQ(host.progress.back(), progress_total);
  }
}

TEST_P(ArrivingJobTest, FailedWriteLeavesNoOutput) {
  MemoryFiles memory;
  memory.files["in.txt"] = Lines(6000, "\r\n", [](int n) { return "w" + std::to_string(n); });
  memory.faults.write_limit = 1000;  // fails while the read still goes on
  WatchedHost host("in.txt", GetParam());
  SteppedFiles files(memory, host, 40);
  RunJob(host, files);
  EXPECT_EQ(host.log.back(), texts::write_failed);
  EXPECT_EQ(host.write_failures, 1);
  EXPECT_EQ(memory.files.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Workers, ArrivingJobTest, ::testing::Values(1, 2, 7));

}  // namespace
