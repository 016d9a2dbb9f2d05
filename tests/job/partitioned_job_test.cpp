// The job past its memory budget, in partitions on disk, where it differs from the job in
// memory: its scratch file, which may fail, and its second reading of the input. How it
// reads each encoding is job_encodings_test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run/job_state.h"
#include "run/job_tables.h"
#include "run/run_job.h"
#include "support/job_log.h"
#include "support/memory_files.h"
#include "support/recording_host.h"
#include "support/test_files.h"
#include "support/word_lists.h"
#include "texts/program_texts.h"

namespace {

// A budget of a few bytes: the smallest blocks (16 bytes, so lines and characters cross
// every block's end) and a batch for each partition.
constexpr std::int64_t tiny_budget = 1;

const std::string path = "C:\\list.txt";
const std::string output_path = path + texts::output_suffix;

struct JobRun {
  std::vector<std::string> log;
  std::string output;
  bool has_output = false;
  int write_failures = 0;
  std::vector<std::int32_t> progress;
  std::vector<std::string> files;  // every file there after the job
};

JobRun RunOn(MemoryFiles& files, std::int32_t workers, std::int64_t budget) {
  RecordingHost host(path, workers, budget);
  RunJob(host, files);
  JobRun run;
  run.log = WithoutTime(host.log);
  run.write_failures = host.write_failures;
  run.progress = host.progress;
  const auto output = files.files.find(output_path);
  run.has_output = output != files.files.end();
  if (run.has_output)
    run.output = output->second;
  for (const auto& file : files.files)
    run.files.push_back(file.first);
  return run;
}

JobRun RunText(const std::string& content, std::int32_t workers, std::int64_t budget) {
  MemoryFiles files;
  files.files[path] = content;
  return RunOn(files, workers, budget);
}

class PartitionedJobTest : public ::testing::TestWithParam<std::int32_t> {
 protected:
  static void SetUpTestSuite() { PrepareJobTables(); }
  void TearDown() override { ReleaseJobState(); }
};

// A disk that fills while the partitions are written, at every point, and the other
// failures of each phase: the one log line for the write, the earlier output as it was,
// and no file of the job's own left.
TEST_P(PartitionedJobTest, FailuresLeaveTheEarlierOutputAndNothingElse) {
  const std::string content = Words(1000, "\r\n", 7);
  const std::size_t scratch_bytes = 8000;  // less than the records of the words
  const struct {
    const char* name;
    std::function<void(MemoryFiles::Faults&)> fault;
    bool counts_logged;  // the failure comes with the output, after the counts
  } cases[] = {
      {"no scratch file", [](MemoryFiles::Faults& f) { f.scratch_create_fails = true; }, false},
      {"a full disk at once", [](MemoryFiles::Faults& f) { f.scratch_limit = 0; }, false},
      {"a full disk midway", [&](MemoryFiles::Faults& f) { f.scratch_limit = scratch_bytes; },
       false},
      {"the scratch file unreadable", [](MemoryFiles::Faults& f) { f.scratch_read_fails = true; },
       false},
      {"no output file", [](MemoryFiles::Faults& f) { f.create_fails = true; }, true},
      {"a full disk in the output", [](MemoryFiles::Faults& f) { f.write_limit = 1000; }, true},
      {"the output not put in place", [](MemoryFiles::Faults& f) { f.replace_fails = true; }, true},
  };
  const JobRun in_memory = RunText(content, GetParam(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFiles files;
    files.files[path] = content;
    files.files[output_path] = "earlier\r\n";
    c.fault(files.faults);
    const JobRun run = RunOn(files, GetParam(), tiny_budget);
    std::vector<std::string> log = {texts::write_failed};
    if (c.counts_logged) {
      log = in_memory.log;
      log.back() = texts::write_failed;
    }
    EXPECT_EQ(run.log, log);
    EXPECT_EQ(run.write_failures, 1);
    EXPECT_EQ(run.output, "earlier\r\n");
    EXPECT_EQ(run.files, (std::vector<std::string>{path, output_path}));
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, PartitionedJobTest, ::testing::Values(1, 2, 7));

// The input read the second time is not the one decided: nothing is written.
TEST(PartitionedJobInput, ChangedOrUnreadableOnTheSecondReadIsNotWritten) {
  PrepareJobTables();
  const std::string content = Words(500, "\r\n", 3);
  for (const bool shorter : {false, true}) {
    SCOPED_TRACE(shorter ? "shorter" : "unreadable");
    class SecondReadFails final : public FileAccess {
     public:
      SecondReadFails(MemoryFiles& files, bool shorter) : files_(files), shorter_(shorter) {}
      ByteBuffer ReadWholeFile(const std::string& p) override { return files_.ReadWholeFile(p); }
      std::unique_ptr<OutputFile> CreateOutputFile(const std::string& p) override {
        return files_.CreateOutputFile(p);
      }
      std::unique_ptr<ScratchFile> CreateScratchFile(const std::string& p) override {
        return files_.CreateScratchFile(p);
      }
      std::uint32_t TickCount() override { return files_.TickCount(); }
      std::unique_ptr<InputFile> OpenInput(const std::string& p) override {
        struct Input : InputFile {
          std::unique_ptr<InputFile> whole;
          bool shorter;
          // Reads at offset 0: the mark, the first and the second read; the workers read
          // a block's other pieces meanwhile.
          std::atomic<int> from_start{0};
          std::int64_t Size() const override { return whole->Size(); }
          std::int64_t Read(std::int64_t offset, char* bytes, std::int64_t size) override {
            if (offset == 0)
              ++from_start;
            if (from_start.load() >= 3 && offset > Size() / 2)
              return shorter ? 0 : -1;
            return whole->Read(offset, bytes, size);
          }
        };
        auto input = std::make_unique<Input>();
        input->whole = files_.OpenInput(p);
        input->shorter = shorter_;
        return input;
      }

     private:
      MemoryFiles& files_;
      bool shorter_;
    };
    MemoryFiles memory;
    memory.files[path] = content;
    SecondReadFails files(memory, shorter);
    RecordingHost host(path, 2, tiny_budget);
    RunJob(host, files);
    EXPECT_EQ(host.log.back(), texts::write_failed);
    EXPECT_EQ(host.write_failures, 1);
    EXPECT_EQ(memory.files.size(), 1u);
  }
  ReleaseJobState();
}

// On the disk: the same output as in memory, the scratch file never under a name of its
// own while it lives (the system's nameless file), and nothing left.
TEST(PartitionedJobOnDisk, WritesWhatTheJobInMemoryWrites) {
  PrepareJobTables();
  const std::string folder = "partitioned_files";
  MakeFolder(folder);
  const std::string input = folder + "/list.txt";
  const std::string content = Words(200000, "\r\n", 11);
  WriteFileBytes(input, content);
  RecordingHost in_memory(input, 0, 0);
  RunJob(in_memory);
  const std::string expected = ReadFileBytes(input + texts::output_suffix);
  RemoveFile(input + texts::output_suffix);
  RecordingHost partitioned(input, 0, 256 << 10);
  RunJob(partitioned);
  EXPECT_EQ(WithoutTime(partitioned.log), WithoutTime(in_memory.log));
  EXPECT_EQ(ReadFileBytes(input + texts::output_suffix), expected);
  EXPECT_TRUE(ProgressRunsWhole(partitioned.progress));
  for (std::size_t i = 1; i < partitioned.progress.size(); ++i)
    EXPECT_LE(partitioned.progress[i] - partitioned.progress[i - 1], progress_total / 4) << i;
  EXPECT_EQ(TemporaryFilesBeside(input), std::vector<std::string>{});
  ReleaseJobState();
}

}  // namespace
