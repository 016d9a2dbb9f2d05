// TxtDedup.exe under stress, driven from outside as the end-to-end driver drives it:
// closed during every stage, killed during the write, Process clicked many times during a
// job, and fifty jobs in one run. Slow; run by `make stress`, not `make test`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver_support.h"
#include "files/temporary_output.h"
#include "stress/stress_support.h"
#include "support/split_mix_random.h"
#include "support/test_files.h"

namespace {

using driver::busy_line;
using driver::done_prefix;
using driver::IsClosingLine;
using driver::Program;

const std::string program_file = PlatformPath(TXTDEDUP_EXE);

const std::string launch_line = " -开始读入文件...";

int CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// A word list whose first `distinct` lines are all different and whose other lines repeat
// them: its output is exactly the start of the file, `kept_bytes` long.
struct WordList {
  std::string path;
  std::uint64_t kept_bytes = 0;

  void Make(const std::string& file, std::uint64_t distinct, std::uint64_t total) {
    path = file;
    FileWriter writer(path);
    char line[64];
    for (std::uint64_t i = 0; i < total; ++i) {
      if (i == distinct)
        kept_bytes = writer.written();
      const int length = std::snprintf(line, sizeof line, "词条%010llu\r\n",
                                       static_cast<unsigned long long>(i % distinct));
      writer.Append(line, static_cast<std::size_t>(length));
    }
    if (kept_bytes == 0)
      kept_bytes = writer.written();
    writer.Close();
  }
  std::string output() const { return path + "_OK.txt"; }
  // The bytes in the job's temporary files beside the output, and how many there are.
  std::uint64_t TemporaryBytes() const {
    std::uint64_t bytes = 0;
    for (const std::string& name : TemporaryFilesBeside(path))
      bytes += FileSize(Folder() + name);
    return bytes;
  }
  std::size_t TemporaryFiles() const { return TemporaryFilesBeside(path).size(); }
  std::string Folder() const { return path.substr(0, path.rfind('\\') + 1); }
  bool OutputIsWhole() const { return FileEqualsStartOf(output(), path, kept_bytes); }
  void RemoveTemporaryFiles() const {
    for (const std::string& name : TemporaryFilesBeside(path))
      RemoveFile(Folder() + name);
  }
  void Remove() const {
    RemoveFile(path);
    RemoveFile(output());
    RemoveTemporaryFiles();
  }
};

class ProgramStressTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = StressFolder() + "\\";
    // Long enough that each stage can be caught: its filter pass takes a while.
    list.Make(folder + "长词表.txt", 12000000, 16000000);
    // Twice a line far longer than the write block: the write is one long call.
    long_line.path = folder + "长行.txt";
    {
      FileWriter writer(long_line.path);
      const std::string line(256u << 20, 'x');
      writer.Append(line);
      writer.Append("\r\n");
      writer.Append(line);
      writer.Append("\r\n");
      long_line.kept_bytes = line.size() + 2;
    }
  }
  static void TearDownTestSuite() {
    list.Remove();
    long_line.Remove();
  }

  static WordList list, long_line;
  driver::UnmanagedWindowUnderWine unmanaged;  // before any program starts
};

WordList ProgramStressTest::list, ProgramStressTest::long_line;

// How long the program took to end after WM_CLOSE was posted, or -1 when it had not ended
// within a minute; `exit_code` gets its exit code.
double CloseAndTime(Program& program, DWORD* exit_code) {
  const Clock::time_point start = Clock::now();
  program.Post(WM_CLOSE);
  *exit_code = program.WaitForExit(60000);
  return *exit_code == STILL_ACTIVE ? -1 : MillisecondsSince(start);
}

// Ends the program as Task Manager does, and waits until it is gone.
void Kill(const Program& program) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, program.process_id());
  ASSERT_NE(process, nullptr);
  TerminateProcess(process, 9);
  WaitForSingleObject(process, 60000);
  CloseHandle(process);
}

// Waits until the temporary files beside `list`'s output hold at least `size` bytes, or
// `give_up` says to stop waiting.
template <typename GiveUp>
bool WaitForTemporaryBytes(const WordList& list, std::uint64_t size, GiveUp give_up) {
  const Clock::time_point start = Clock::now();
  while (list.TemporaryBytes() < size) {
    if (give_up() || MillisecondsSince(start) > 120000)
      return false;
    Sleep(0);
  }
  return true;
}

TEST_F(ProgramStressTest, ClosingDuringEveryStageEndsAtOnceAndKeepsTheOutputWhole) {
  enum class Trigger { click, line, temporary_bytes };
  struct Stage {
    const char* name;
    const WordList* input;
    Trigger trigger;
    std::string line;      // Trigger::line: closed once the log shows it
    double written_share;  // Trigger::temporary_bytes: once this share of the output is written
  };
  const Stage stages[] = {
      {"reading and splitting (right after the click)", &list, Trigger::click, "", 0},
      {"filtering", &list, Trigger::line, " -开始去除重复,请等待...", 0},
      {"the write's start", &list, Trigger::line, " -开始写出文件...", 0},
      {"half the output written", &list, Trigger::temporary_bytes, "", 0.5},
      {"the output written, before it is put in place", &list, Trigger::temporary_bytes, "", 1.0},
      {"writing a line longer than the write block", &long_line, Trigger::temporary_bytes, "",
       0.01},
  };
  constexpr int rounds = 3;
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    std::vector<double> times;
    int caught = 0;  // rounds closed before the job had put its output in place
    for (int round = 0; round < rounds; ++round) {
      WriteFileBytes(stage.input->output(), "earlier\r\n");
      Program program;
      ASSERT_TRUE(program.Start(program_file));
      program.SetPath(stage.input->path);
      program.Click(按钮2);
      if (stage.trigger == Trigger::line) {
        ASSERT_GE(program.WaitForLine(stage.line, 0, 120000), 0);
      } else if (stage.trigger == Trigger::temporary_bytes) {
        const auto size = static_cast<std::uint64_t>(stage.input->kept_bytes * stage.written_share);
        WaitForTemporaryBytes(*stage.input, std::max<std::uint64_t>(size, 1), [&] {
          return program.Exited() || FileSize(stage.input->output()) > 9;
        });
      }
      DWORD exit_code = 0;
      const double ms = CloseAndTime(program, &exit_code);
      ASSERT_GE(ms, 0) << "the program did not end";
      times.push_back(ms);
      EXPECT_EQ(exit_code, 0u);
      const std::string left = FileSize(stage.input->output()) == 9
                                   ? ReadFileBytes(stage.input->output())
                                   : std::string();
      const bool earlier = left == "earlier\r\n";
      EXPECT_TRUE(earlier || stage.input->OutputIsWhole())
          << FileSize(stage.input->output()) << " bytes under the output's name";
      EXPECT_EQ(stage.input->TemporaryFiles(), 0u) << "a temporary file was left";
      caught += earlier ? 1 : 0;
    }
    std::sort(times.begin(), times.end());
    ReportFigure(std::string("close during ") + stage.name,
                 "ended in " + Milliseconds(times.front()) + " to " + Milliseconds(times.back()) +
                     ", exit code 0; " + std::to_string(caught) + " of " + std::to_string(rounds) +
                     " closed before the output was put in place");
  }
}

TEST_F(ProgramStressTest, KillingDuringTheWriteLeavesTheEarlierOutput) {
  for (const int percent : {1, 50, 99}) {
    SCOPED_TRACE(percent);
    WriteFileBytes(list.output(), "earlier\r\n");
    Program program;
    ASSERT_TRUE(program.Start(program_file));
    program.SetPath(list.path);
    program.Click(按钮2);
    const bool reached = WaitForTemporaryBytes(list, list.kept_bytes * percent / 100,
                                               [&] { return FileSize(list.output()) > 9; });
    const std::uint64_t at = list.TemporaryBytes();
    Kill(program);
    const bool earlier = ReadFileBytes(list.output()) == "earlier\r\n";
    EXPECT_TRUE(earlier || (!reached && list.OutputIsWhole()))
        << FileSize(list.output()) << " bytes under the output's name";
    EXPECT_EQ(list.TemporaryFiles(), 0u) << "the killed job left its temporary file";
    ReportFigure("killed at " + std::to_string(percent) + "% of the write",
                 reached ? "killed with " + Mebibytes(at) + " of " + Mebibytes(list.kept_bytes) +
                               " written; the output's name holds " +
                               (earlier ? "the earlier output" : "something else")
                         : std::string("the job put its output in place first"));
  }
  // The next run on the same input is whole.
  Program program;
  ASSERT_TRUE(program.Start(program_file));
  program.SetPath(list.path);
  program.Click(按钮2);
  ASSERT_GE(program.WaitForLineWhere(IsClosingLine, 0, 300000), 0);
  EXPECT_TRUE(list.OutputIsWhole());
  EXPECT_EQ(list.TemporaryFiles(), 0u);
  DWORD exit_code = 0;
  CloseAndTime(program, &exit_code);
}

TEST_F(ProgramStressTest, ClicksDuringAJobAreEachRefusedWithALine) {
  // Its job must outlast a hundred clicks, each a log line, on a loaded machine too:
  // the shared list's job takes about as long as the clicks under Wine.
  WordList words;
  words.Make(StressFolder() + "\\点击词表.txt", 40000000, 64000000);
  Program program;
  ASSERT_TRUE(program.Start(program_file));
  program.SetPath(words.path);
  const Clock::time_point start = Clock::now();
  program.Click(按钮2);
  constexpr int sent = 50, posted = 50;
  for (int i = 0; i < sent; ++i)
    program.Click(按钮2);
  for (int i = 0; i < posted; ++i)
    program.PostClick(按钮2);
  const double clicks_ms = MillisecondsSince(start);
  const int closing = program.WaitForLineWhere(IsClosingLine, 0, 300000);
  ASSERT_GE(closing, 0);
  const double job_ms = MillisecondsSince(start);
  const std::vector<std::string> lines = program.LogLines();
  EXPECT_EQ(CountOf(lines, launch_line), 1) << "more than one job ran";
  EXPECT_EQ(CountOf(lines, busy_line), sent + posted);
  // All of them while the job ran: a click after it would have started another.
  EXPECT_EQ(CountOf(std::vector<std::string>(lines.begin(), lines.begin() + closing), busy_line),
            sent + posted)
      << "the job ended before the clicks did: make the word words longer";
  EXPECT_EQ(lines[closing], done_prefix + words.output() + "...");
  EXPECT_TRUE(words.OutputIsWhole());
  DWORD exit_code = 0;
  CloseAndTime(program, &exit_code);
  EXPECT_EQ(exit_code, 0u);
  ReportFigure("clicks during one job",
               std::to_string(sent + posted) + " clicks (" + std::to_string(sent) + " sent, " +
                   std::to_string(posted) + " posted), " +
                   std::to_string(CountOf(lines, busy_line)) + " refusal lines, " +
                   std::to_string(CountOf(lines, launch_line)) + " job, which took " +
                   Milliseconds(job_ms) + "; the clicks took " + Milliseconds(clicks_ms));
  words.Remove();
}

TEST_F(ProgramStressTest, FiftyJobsInOneRunKeepMemoryFlat) {
  WordList words;
  words.Make(StressFolder() + "\\词表50.txt", 1500000, 2000000);
  Program program;
  ASSERT_TRUE(program.Start(program_file));
  const std::string process = LinuxProcessOf(program_file);
  ASSERT_FALSE(process.empty()) << "TxtDedup.exe not found in /proc";
  program.SetPath(words.path);
  constexpr int jobs = 50;
  std::vector<std::uint64_t> anonymous, resident;
  int refused = 0;  // clicks that came before the window had heard of the last job's end
  for (int job = 1; job <= jobs; ++job) {
    SCOPED_TRACE(job);
    std::size_t from = 0;
    for (;;) {
      from = program.LogLines().size();
      program.Click(按钮2);
      // Refused only just after the previous job, until the window hears of its end.
      if (program.LogLines().back() != busy_line)
        break;
      ++refused;
      ASSERT_LT(refused, 10000);
      Sleep(1);
    }
    const int closing = program.WaitForLineWhere(IsClosingLine, from, 120000);
    ASSERT_GE(closing, 0);
    ASSERT_EQ(program.LogLines()[closing], done_prefix + words.output() + "...");
    const ProcessCounters counters = ReadProcessCounters(process);
    ASSERT_TRUE(counters.valid);
    anonymous.push_back(counters.anonymous);
    resident.push_back(counters.resident);
  }
  EXPECT_TRUE(words.OutputIsWhole());
  DWORD exit_code = 0;
  CloseAndTime(program, &exit_code);
  EXPECT_EQ(exit_code, 0u);
  words.Remove();

  const std::uint64_t first = anonymous.front();
  const std::uint64_t highest = *std::max_element(anonymous.begin() + 1, anonymous.end());
  const std::uint64_t lowest = *std::min_element(anonymous.begin() + 1, anonymous.end());
  // Flat: what the first job left (its lines, the buckets' storage) is reused, not added to.
  EXPECT_LT(highest, first + (16u << 20)) << "memory grows from job to job";
  ReportFigure("fifty jobs: heap memory after job 1, lowest and highest after jobs 2 to 50",
               Mebibytes(first) + ", " + Mebibytes(lowest) + ", " + Mebibytes(highest));
  ReportFigure("fifty jobs: resident memory after job 1 and after job 50",
               Mebibytes(resident.front()) + ", " + Mebibytes(resident.back()));
  ReportFigure("fifty jobs: clicks refused while a job's end was on its way",
               std::to_string(refused));
}

const std::string write_line = " -开始写出文件...";

// When the file was last written, read without opening it (an open handle would keep a
// move off its name); 0 for a missing file.
std::uint64_t LastWrite(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
    return 0;
  return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

// The lock that every TxtDedup takes for its commit, held while this lives, as another
// program's commit would hold it. It is taken as the program takes it, through a temporary
// file of its own, in the system's temporary folder: away from the folder the rounds check.
class HeldMoveLock {
 public:
  HeldMoveLock() {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    file_ = CreateTemporaryFile(std::string(folder, length) + "txtdedup-held-lock.txt");
    EXPECT_NE(file_, nullptr);
    if (file_ != nullptr)
      lock_ = file_->LockMoves();
  }
  HeldMoveLock(const HeldMoveLock&) = delete;
  HeldMoveLock& operator=(const HeldMoveLock&) = delete;
  ~HeldMoveLock() {
    lock_.reset();
    if (file_ != nullptr)
      file_->Remove();
  }

 private:
  std::unique_ptr<TemporaryFile> file_;
  std::unique_ptr<MoveLock> lock_;
};

// Moments around a job's commit, as seen from outside, in their order: its temporary file
// holding the whole output, the last log lines to come; the write's start line, which the
// job logs right before the commit; and that file gone, moved, the close to follow.
enum class CommitMoment { file_whole, write_line, file_moved };

// Waits, polling without a pause, until `program`'s job reaches `moment`, or the program
// ends; false when the job got past the moment unseen. Its temporary file is the only one.
bool WaitForMoment(const Program& program, const WordList& words, CommitMoment moment) {
  bool seen_file = false;
  for (;;) {
    if (program.Exited())
      return false;
    if (moment == CommitMoment::write_line) {
      const std::vector<std::string> lines = program.LogLines();
      if (std::find(lines.begin(), lines.end(), write_line) != lines.end())
        return true;
      continue;
    }
    const std::size_t files = words.TemporaryFiles();
    if (moment == CommitMoment::file_whole && files > 0 &&
        words.TemporaryBytes() >= words.kept_bytes) {
      return true;
    }
    if (seen_file && files == 0)
      return moment == CommitMoment::file_moved;
    seen_file = seen_file || files > 0;
  }
}

// Two, then three TxtDedup.exe on one 100 MB list, clicked a little apart; each is left
// to finish, closed (the end sequence) or killed at a random moment. No job logs a failure;
// at the end the output is whole, or the earlier one when no job put its own in place,
// and no temporary file is left. The jobs' results are the same bytes, so the output is
// checked once they have all ended: reading it meanwhile would keep their moves off the
// name, as any program's open handle does. Then two programs again, the second started
// once the first's output is in place and closed or killed around its own commit, at each
// CommitMoment, and once while its commit waits for the move lock: the output stays whole
// and no temporary file is left.
TEST_F(ProgramStressTest, SeveralProgramsOnOneInput) {
  WordList words;
  words.Make(StressFolder() + "\\并发词表.txt", 5000000, 6500000);
  Random random(14);
  enum Fate { finishes, closed, killed };
  for (const int programs : {2, 3}) {
    SCOPED_TRACE(std::to_string(programs) + " programs");
    constexpr int rounds = 30;
    int ends[3] = {};
    int left_file = 0;  // rounds that left a temporary file
    double longest_job = 0;
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      WriteFileBytes(words.output(), "earlier\r\n");
      std::vector<std::unique_ptr<Program>> running;
      std::vector<Fate> fates;
      for (int i = 0; i < programs; ++i) {
        running.push_back(std::make_unique<Program>());
        ASSERT_TRUE(running.back()->Start(program_file));
        running.back()->SetPath(words.path);
        fates.push_back(static_cast<Fate>(random.Below(3)));
      }
      const Clock::time_point start = Clock::now();
      for (auto& program : running) {
        program->Click(按钮2);
        Sleep(static_cast<DWORD>(random.Below(300)));  // a random moment, not a wait
      }
      for (int i = 0; i < programs; ++i) {
        if (fates[i] == finishes)
          continue;
        Sleep(static_cast<DWORD>(random.Below(2500)));
        if (fates[i] == closed) {
          running[i]->Post(WM_CLOSE);
          EXPECT_EQ(running[i]->WaitForExit(60000), 0u);
        } else {
          Kill(*running[i]);
        }
      }
      for (int i = 0; i < programs; ++i) {
        ++ends[fates[i]];
        if (fates[i] != finishes)
          continue;
        const int closing = running[i]->WaitForLineWhere(IsClosingLine, 0, 300000);
        ASSERT_GE(closing, 0);
        EXPECT_EQ(running[i]->LogLines()[closing], done_prefix + words.output() + "...")
            << "program " << i << " failed";
      }
      longest_job = std::max(longest_job, MillisecondsSince(start));
      for (auto& program : running) {
        if (!program->Exited()) {
          program->Post(WM_CLOSE);
          EXPECT_EQ(program->WaitForExit(60000), 0u);
        }
      }
      const bool earlier =
          FileSize(words.output()) == 9 && ReadFileBytes(words.output()) == "earlier\r\n";
      const bool any_finished = std::count(fates.begin(), fates.end(), finishes) > 0;
      EXPECT_TRUE(words.OutputIsWhole() || (!any_finished && earlier))
          << FileSize(words.output()) << " bytes under the output's name";
      EXPECT_EQ(words.TemporaryFiles(), 0u) << "a temporary file was left";
      left_file += words.TemporaryFiles() > 0 ? 1 : 0;
      words.RemoveTemporaryFiles();
    }
    ReportFigure(
        std::to_string(programs) + " programs on one input, " + std::to_string(rounds) + " rounds",
        std::to_string(ends[finishes]) + " jobs finished, all done and whole, " +
            std::to_string(ends[closed]) + " closed, " + std::to_string(ends[killed]) +
            " killed; " + std::to_string(left_file) +
            " rounds left a temporary file; longest round " + Milliseconds(longest_job));
  }

  const struct {
    const char* name;
    CommitMoment moment;
    bool lock_held;  // by this test, as by another program's commit
  } moments[] = {
      {"once its temporary file is whole", CommitMoment::file_whole, false},
      {"at its write's start line", CommitMoment::write_line, false},
      {"at its write's start line, its commit waiting for the move lock", CommitMoment::write_line,
       true},
      {"once that file is moved", CommitMoment::file_moved, false},
  };
  constexpr int repeats = 10;
  for (const auto& moment : moments) {
    for (const bool kill : {false, true}) {
      const std::string stop = std::string(kill ? "killed " : "closed ") + moment.name;
      SCOPED_TRACE(stop);
      int seen = 0, moved = 0, left_file = 0, whole = 0;
      for (int round = 0; round < repeats; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteFileBytes(words.output(), "earlier\r\n");
        Program first, second;
        ASSERT_TRUE(first.Start(program_file));
        ASSERT_TRUE(second.Start(program_file));
        first.SetPath(words.path);
        second.SetPath(words.path);
        first.Click(按钮2);
        ASSERT_GE(first.WaitForLineWhere(IsClosingLine, 0, 300000), 0);
        const std::uint64_t firsts_output = LastWrite(words.output());
        std::unique_ptr<HeldMoveLock> lock;
        if (moment.lock_held)
          lock = std::make_unique<HeldMoveLock>();
        second.Click(按钮2);
        seen += WaitForMoment(second, words, moment.moment) ? 1 : 0;
        if (kill) {
          Kill(second);
        } else {
          second.Post(WM_CLOSE);
          EXPECT_EQ(second.WaitForExit(60000), 0u);
        }
        lock.reset();
        first.Post(WM_CLOSE);
        EXPECT_EQ(first.WaitForExit(60000), 0u);
        moved += LastWrite(words.output()) != firsts_output ? 1 : 0;
        // A kill between the commit's keep and its move leaves the file, whole: the one
        // moment the README names, some microseconds long.
        const std::vector<std::string> left = TemporaryFilesBeside(words.path);
        const bool killed_in_the_gap =
            kill && !moment.lock_held && left.size() == 1 &&
            FileEqualsStartOf(words.Folder() + left[0], words.path, words.kept_bytes);
        if (!killed_in_the_gap) {
          EXPECT_EQ(left.size(), 0u) << "a temporary file was left";
        }
        left_file += left.empty() ? 0 : 1;
        words.RemoveTemporaryFiles();
        const bool output_whole = words.OutputIsWhole();
        EXPECT_TRUE(output_whole) << FileSize(words.output()) << " bytes under the output's name";
        whole += output_whole ? 1 : 0;
      }
      ReportFigure("the second of 2 programs " + stop,
                   std::to_string(repeats) + " rounds, the moment seen in " + std::to_string(seen) +
                       ", its output put in place in " + std::to_string(moved) + "; " +
                       std::to_string(left_file) + " left a temporary file, " +
                       std::to_string(whole) + " left the output whole");
    }
  }
  words.Remove();
}

}  // namespace
