// The job at its limits, natively and (as a Windows build) under Wine: a file past 4 GiB
// in memory, a disk that fills up during the write, and (natively) the benchmark tool
// killed during the write. Slow; run by `make stress`, not `make test`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "base/worker_pool.h"
#include "files/file_access.h"
#include "files/file_handle.h"
#include "run/job_state.h"
#include "run/job_tables.h"
#include "run/run_job.h"
#include "stress/stress_support.h"
#include "support/recording_host.h"
#include "support/split_mix_random.h"
#include "support/test_files.h"
#include "texts/program_texts.h"

namespace {

// A word list as users feed the tool: password-like ASCII lines, GBK words (whose trail
// bytes include ASCII letters), numbers, a few empty and long lines, about 30% repeats,
// and now and then a damaged line (a lone lead byte that hides the CR LF after it, a lone
// CR or LF). Cut at exactly `size` bytes, so the last line may lack its CR LF.
void WriteWordList(const std::string& path, std::uint64_t size, std::uint64_t seed) {
  Random random(seed);
  std::vector<std::string> recent(1 << 16);
  FileWriter writer(path);
  ASSERT_TRUE(writer.valid()) << path;
  static const char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%_.";
  std::string line;
  while (writer.written() < size) {
    const std::uint64_t kind = random.Below(1000);
    std::string& slot = recent[random.Below(recent.size())];
    line.clear();
    if (kind < 300 && !slot.empty()) {
      line = slot;
    } else if (kind < 700) {
      line.resize(6 + random.Below(9));
      for (char& c : line)
        c = letters[random.Below(sizeof letters - 1)];
    } else if (kind < 900) {
      for (int i = 2 + static_cast<int>(random.Below(5)); i > 0; --i) {
        line += static_cast<char>(0x81 + random.Below(0xFE - 0x81 + 1));
        const char trail = static_cast<char>(0x40 + random.Below(0xFE - 0x40 + 1));
        line += trail == 0x7F ? '\x80' : trail;
      }
    } else if (kind < 990) {
      line = std::to_string(13000000000ull + random.Below(1000000000ull));
    } else if (kind < 995) {
      // empty
    } else if (kind < 999) {
      line.assign(100 + random.Below(3000), letters[random.Below(26)]);
    } else {
      static const char* const damaged[] = {"\xB0", "a\rb", "a\nb", "\xD6\xD0\xB0"};
      line = damaged[random.Below(4)];
    }
    if (!line.empty() && kind >= 300)
      slot = line;
    line += "\r\n";
    writer.Append(line.data(), std::min<std::uint64_t>(line.size(), size - writer.written()));
  }
  ASSERT_TRUE(writer.Close());
}

// Free bytes and size of the file system that holds `folder`.
struct DiskSpace {
  std::uint64_t free = 0, total = 0;
};
DiskSpace SpaceOf(const std::string& folder) {
  DiskSpace space;
#ifdef _WIN32
  ULARGE_INTEGER available, total;
  if (GetDiskFreeSpaceExA((folder + "\\").c_str(), &available, &total, nullptr)) {
    space.free = available.QuadPart;
    space.total = total.QuadPart;
  }
#else
  struct statvfs status;
  if (statvfs(folder.c_str(), &status) == 0) {
    space.free = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
    space.total = static_cast<std::uint64_t>(status.f_blocks) * status.f_frsize;
  }
#endif
  return space;
}

// The job's host, and when each stage ended.
class TimedHost final : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  void StageFinished(JobStage stage) override {
    stage_ms[static_cast<int>(stage)] = MillisecondsSince(start);
  }

  std::int64_t MemoryBudgetBytes() override { return budget; }

  Clock::time_point start = Clock::now();
  double stage_ms[4] = {};
  std::int64_t budget = 0;  // the system's
};

// The number in the log line that begins with `prefix`, or -1.
long long LoggedNumber(const std::vector<std::string>& log, const char* prefix) {
  for (const std::string& line : log) {
    if (line.compare(0, std::strlen(prefix), prefix) == 0)
      return std::atoll(line.c_str() + std::strlen(prefix));
  }
  return -1;
}

class JobStressTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareJobTables(); }
  void TearDown() override { ReleaseJobState(); }

  static std::string File(const std::string& name) { return StressFolder() + Separator() + name; }
};

// The plain reading of the rules, to check the job against: the text ends at the first
// NUL; a CR LF ends a line unless its CR is the second byte of a two-byte character (a
// byte of 0x80 or more begins one); a last line without CR LF counts when not empty;
// empty and repeated lines are dropped, first occurrences kept in order. It compares the
// kept lines, each with CR LF, with the job's output as it goes.
struct ReferenceResult {
  long long lines = 0, kept = 0;
  bool output_matches = false;
  std::uint64_t first_difference = 0;
};

ReferenceResult CheckAgainstReference(const std::string& input, const std::string& output) {
  ReferenceResult result;
  std::vector<char> text(FileSize(input));
  // A gigabyte a call: some C libraries read no more than 4 GiB in one.
  std::size_t filled = 0;
  if (std::FILE* file = std::fopen(input.c_str(), "rb")) {
    for (std::size_t got = 1; got > 0 && filled < text.size(); filled += got)
      got = std::fread(text.data() + filled, 1,
                       std::min(text.size() - filled, std::size_t{1} << 30), file);
    std::fclose(file);
  }
  text.resize(filled);
  if (const void* nul = std::memchr(text.data(), '\0', text.size()))
    text.resize(static_cast<const char*>(nul) - text.data());
  const std::size_t n = text.size();

  // The lines as (start, length), first counted, then found a second time while kept.
  auto for_each_line = [&](auto&& visit) {
    std::size_t p = 0, s = 0;
    while (p + 2 <= n) {
      if (text[p] == '\r' && text[p + 1] == '\n') {
        visit(s, p - s);
        p += 2;
        s = p;
      } else {
        p += static_cast<unsigned char>(text[p]) >= 0x80 ? 2 : 1;
      }
    }
    if (s < n)
      visit(s, n - s);
  };
  for_each_line([&](std::size_t, std::size_t) { ++result.lines; });

  // Open addressing over (start << 24 | length), the word lists' lines being shorter than
  // 2^24 bytes; all ones is a free slot.
  std::size_t capacity = 1;
  while (capacity < static_cast<std::size_t>(result.lines) + result.lines / 4 + 1)
    capacity <<= 1;
  std::vector<std::uint64_t> slots(capacity, ~0ull);

  std::FILE* written = std::fopen(output.c_str(), "rb");
  std::vector<char> block(1 << 20);
  std::size_t block_used = 0, block_filled = 0;
  std::uint64_t compared = 0;
  bool matches = written != nullptr;
  auto expect_bytes = [&](const char* bytes, std::size_t size) {
    while (matches && size > 0) {
      if (block_used == block_filled) {
        block_filled = std::fread(block.data(), 1, block.size(), written);
        block_used = 0;
        if (block_filled == 0) {
          matches = false;
          break;
        }
      }
      const std::size_t step = std::min(size, block_filled - block_used);
      if (std::memcmp(block.data() + block_used, bytes, step) != 0) {
        matches = false;
        break;
      }
      block_used += step;
      bytes += step;
      size -= step;
      compared += step;
    }
  };

  for_each_line([&](std::size_t start, std::size_t length) {
    if (length == 0)
      return;
    EXPECT_LT(length, std::size_t{1} << 24) << "a line too long for the reference's slots";
    std::uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
    for (std::size_t i = 0; i < length; ++i)
      hash = (hash ^ static_cast<unsigned char>(text[start + i])) * 0x100000001B3ull;
    for (std::size_t slot = hash & (capacity - 1);; slot = (slot + 1) & (capacity - 1)) {
      if (slots[slot] == ~0ull) {
        slots[slot] = (static_cast<std::uint64_t>(start) << 24) | length;
        ++result.kept;
        expect_bytes(text.data() + start, length);
        expect_bytes("\r\n", 2);
        return;
      }
      const std::size_t other = static_cast<std::size_t>(slots[slot] >> 24);
      if ((slots[slot] & 0xFFFFFFu) == length &&
          std::memcmp(text.data() + other, text.data() + start, length) == 0) {
        return;
      }
    }
  });
  if (matches && (block_used < block_filled || std::fread(block.data(), 1, 1, written) != 0))
    matches = false;  // the output goes on after the last kept line
  if (written != nullptr)
    std::fclose(written);
  result.output_matches = matches;
  result.first_difference = compared;
  return result;
}

// Makes a word list of `size` bytes, runs the job on it within `budget` bytes of memory
// (0: what the system has), checks the result against the reference, and reports the
// figures under `name`.
void ProcessAndCheck(const std::string& name, const std::string& path, std::uint64_t size,
                     std::int64_t budget) {
  const std::string output = path + "_OK.txt";
  const Clock::time_point made = Clock::now();
  WriteWordList(path, size, 2024);
  ASSERT_EQ(FileSize(path), size);
  ReportFigure(name + ": making it", Milliseconds(MillisecondsSince(made)));
  RemoveFile(output);

  const ProcessCounters before = ReadProcessCounters();
  TimedHost host(path);
  host.budget = budget;
  RunJob(host);
  const double job_ms = MillisecondsSince(host.start);
  const ProcessCounters after = ReadProcessCounters();
  ASSERT_EQ(host.log.back(), texts::write_done + output + "...");
  ReleaseJobState();  // the reference needs the memory

  const Clock::time_point checked = Clock::now();
  const ReferenceResult reference = CheckAgainstReference(path, output);
  EXPECT_EQ(LoggedNumber(host.log, texts::line_count), reference.lines);
  EXPECT_EQ(LoggedNumber(host.log, texts::kept_count), reference.kept);
  EXPECT_TRUE(reference.output_matches)
      << "first difference after byte " << reference.first_difference;
  EXPECT_EQ(TemporaryFilesBeside(output), std::vector<std::string>{});

  ReportFigure(name + ": bytes", std::to_string(size));
  ReportFigure(name + ": lines, kept",
               std::to_string(reference.lines) + ", " + std::to_string(reference.kept));
  ReportFigure(name + ": output bytes", std::to_string(FileSize(output)));
  ReportFigure(name + ": job", Milliseconds(job_ms));
  static const char* const stages[] = {"read", "split", "filter", "write"};
  std::string stage_figure;
  for (int i = 0; i < 4; ++i) {
    stage_figure += std::string(i ? ", " : "") + stages[i] + " " +
                    Milliseconds(host.stage_ms[i] - (i ? host.stage_ms[i - 1] : 0));
  }
  ReportFigure(name + ": stages", stage_figure);
  ReportFigure(name + ": peak resident memory", Mebibytes(after.peak_resident));
  ReportFigure(name + ": resident memory before the job", Mebibytes(before.resident));
  ReportFigure(name + ": checking against the reference", Milliseconds(MillisecondsSince(checked)));
  RemoveFile(path);
  RemoveFile(output);
}

// Past 4 GiB, where the line starts wrap around their 32 bits.
TEST_F(JobStressTest, AFilePastFourGiBIsProcessedCompletely) {
  ProcessAndCheck("past 4 GiB", File("past_4_gib.txt"), 0x120000007, 0);  // 4.5 GiB and a few
}

// About 6 GB within 2 GiB of memory: in partitions on disk, the scratch file beside it.
// Natively only: the Windows build's reads and writes past 4 GiB are the case above's.
TEST_F(JobStressTest, AListThreeTimesTheBudgetGoesInPartitions) {
#ifdef _WIN32
  GTEST_SKIP() << "natively only";
#endif
  ProcessAndCheck("6 GB in 2 GiB", File("past_the_budget.txt"), 6000000011ull,
                  std::int64_t{2} << 30);
}

// The output's file system fills up during the write: the run fails, says so, and gives
// the space back; the earlier output stays as it was.
TEST_F(JobStressTest, DiskFillingUpDuringTheWrite) {
  const std::string folder = FolderFromEnvironment("TXTDEDUP_SMALL_DISK");
  if (folder.empty()) {
    GTEST_SKIP() << "no small file system mounted for the test (TXTDEDUP_SMALL_DISK unset: "
                    "mounting is not allowed here)";
  }
  const std::string path = folder + Separator() + "words.txt";
  const std::string output = path + "_OK.txt";
  const std::uint64_t total = SpaceOf(folder).total;
  ASSERT_GT(total, 0u);
  struct Case {
    const char* name;
    bool held;  // another program holds the output open with read and write sharing
  };
  std::vector<Case> cases = {{"nothing else holds the output", false}};
#ifdef _WIN32
  cases.push_back({"the output held with read and write sharing", true});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The input takes 40% of the space and the earlier output 25%: the new output, as
    // large as the input, cannot fit in what is left.
    ASSERT_GT(WriteDistinctLines(path, total * 2 / 5), 0u);
    ASSERT_GT(WriteDistinctLines(output, total / 4, "earlier"), 0u);
    const std::string earlier = ReadFileBytes(output);
    const DiskSpace before = SpaceOf(folder);
    ASSERT_LT(before.free, FileSize(path));
    FileHandle held;
#ifdef _WIN32
    if (c.held) {
      held = FileHandle(CreateFileA(output.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(held.valid());
    }
#endif
    RecordingHost host(path);
    RunJob(host);
    held.Close();
    const DiskSpace after = SpaceOf(folder);
    EXPECT_EQ(host.log.back(), texts::write_failed);
    EXPECT_TRUE(ReadFileBytes(output) == earlier) << "the earlier output changed";
    EXPECT_EQ(TemporaryFilesBeside(output), std::vector<std::string>{});
    EXPECT_EQ(after.free, before.free) << "space not given back";
    ReportFigure(
        std::string("disk full, ") + c.name + ": space, input, free before the job",
        Mebibytes(total) + ", " + Mebibytes(FileSize(path)) + ", " + Mebibytes(before.free));
    ReportFigure(std::string("disk full, ") + c.name + ": log", "failure line, earlier kept");
    RemoveFile(path);
    RemoveFile(output);
  }
}

#if !defined(_WIN32) && defined(TXTDEDUP_BENCH)
// The benchmark tool runs the job as the program does; killed at several points of its
// write, it leaves the earlier output under the output's name and no temporary file, and
// the next run on the same input is whole.
TEST_F(JobStressTest, KilledDuringTheWriteLeavesTheEarlierOutput) {
  const std::string path = File("killed.txt");
  const std::string output = path + "_OK.txt";
  const std::uint64_t whole = WriteDistinctLines(path, 192u << 20);
  ASSERT_GT(whole, 0u);
  auto start_bench = [&] {
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execl(TXTDEDUP_BENCH, TXTDEDUP_BENCH, path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  };
  for (const int percent : {1, 50, 99}) {
    SCOPED_TRACE(percent);
    WriteFileBytes(output, "earlier\r\n");
    const pid_t bench = start_bench();
    ASSERT_GT(bench, 0);
    // The temporary file has no name while it is written: the process's written bytes
    // (its log goes to /dev/null, a few hundred bytes) tell how far it got. Polls, with no
    // timeout of its own: the job ends by itself if it outruns the poll.
    const std::string process = std::to_string(bench);
    int status = 0;
    bool ended = false;
    while (ReadProcessCounters(process).written_bytes < whole * percent / 100) {
      if (waitpid(bench, &status, WNOHANG) == bench) {
        ended = true;
        break;
      }
      sched_yield();
    }
    const std::uint64_t at = ReadProcessCounters(process).written_bytes;
    if (!ended) {
      kill(bench, SIGKILL);
      waitpid(bench, &status, 0);
    }
    const std::string left = ReadFileBytes(output);
    EXPECT_TRUE(left == "earlier\r\n" || (ended && FileEqualsStartOf(output, path)))
        << left.size() << " bytes under the output's name";
    EXPECT_EQ(TemporaryFilesBeside(output), std::vector<std::string>{});
    ReportFigure("killed at " + std::to_string(percent) + "% of the write",
                 ended ? std::string("the job ended first")
                       : "killed with " + Mebibytes(at) + " of " + Mebibytes(whole) +
                             " written; the output's name holds " + std::to_string(left.size()) +
                             " bytes, the earlier output");
  }
  const pid_t bench = start_bench();
  int status = 0;
  ASSERT_EQ(waitpid(bench, &status, 0), bench);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(FileEqualsStartOf(output, path));
  EXPECT_EQ(TemporaryFilesBeside(output), std::vector<std::string>{});
  RemoveFile(path);
  RemoveFile(output);
}
#endif

}  // namespace
