#include "run/run_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/file_handle.h"
#include "job/job_progress.h"
#include "run/job_state.h"
#include "run/job_tables.h"
#include "support/job_log.h"
#include "support/recording_host.h"
#include "support/test_files.h"
#include "texts/program_texts.h"

namespace {

std::vector<std::string> FailedWriteLog(int lines, int kept) {
  std::vector<std::string> log = CompletedLog("", lines, kept);
  log.back() = texts::write_failed;
  return log;
}

// Every case at 1, 2 and 7 workers, whatever the machine: the split's and the filter's
// pieces, and how the workers share them, differ with each.
class RunJobTest : public ::testing::TestWithParam<std::int32_t> {
 protected:
  static void SetUpTestSuite() {
    PrepareJobTables();
    MakeFolder(folder);
  }
  void SetUp() override { ReleaseJobState(); }

  static inline const std::string folder = "run_job_files";
};

TEST_P(RunJobTest, FilesToLogAndOutput) {
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> log;  // for a completed run: CompletedLog of the counts
    int lines, kept;
    std::string output;
  } cases[] = {
      {"zero bytes", "", {texts::empty_file}, 0, 0, missing_file},
      {"NUL first", std::string("\0a\r\nb", 5), {texts::empty_file}, 0, 0, missing_file},
      {"one CR LF", "\r\n", {}, 1, 0, ""},
      {"repeat, final CR LF", "a\r\nb\r\na\r\n", {}, 3, 2, "a\r\nb\r\n"},
      {"repeat, no final CR LF", "a\r\nb\r\na", {}, 3, 2, "a\r\nb\r\n"},
      {"CR LF at start and end, two in a row", "\r\na\r\n\r\nb\r\n", {}, 4, 2, "a\r\nb\r\n"},
      {"LF only", "a\nb\na\n", {}, 1, 1, "a\nb\na\n\r\n"},
      {"bytes after a NUL", std::string("a\r\nb\0c\r\nd\r\n", 11), {}, 2, 2, "a\r\nb\r\n"},
      {"UTF-16 text",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0",
                   8),
       {},
       1,
       1,
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0",
                   8)},
      {"lead byte hides a CR LF", "\xB0\r\nx\r\ny\r\n\xB0\r\nx", {}, 3, 2, "\xB0\r\nx\r\ny\r\n"},
      {"GBK words",
       "\xD6\xD0\xCE\xC4\r\n\xB4\xCA\r\n\xD6\xD0\xCE\xC4\r\n",
       {},
       3,
       2,
       "\xD6\xD0\xCE\xC4\r\n\xB4\xCA\r\n"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/case" + std::to_string(++number) + ".txt";
    WriteFileBytes(path, c.content);
    RemoveFile(path + "_OK.txt");
    RecordingHost host(path, GetParam());
    RunJob(host);
    EXPECT_EQ(WithoutTime(host.log), c.log.empty() ? CompletedLog(path, c.lines, c.kept) : c.log);
    // An empty file shows no progress; one that starts with a NUL is refused once read.
    if (c.log.empty()) {
      EXPECT_TRUE(ProgressRunsWhole(host.progress));
    } else if (c.content.empty()) {
      EXPECT_TRUE(host.progress.empty());
    }
    EXPECT_EQ(host.write_failures, 0);
    EXPECT_EQ(ReadFileBytes(path + "_OK.txt"), c.output);
    EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
    EXPECT_EQ(InputPath, path);
    if (c.log.empty()) {
      EXPECT_EQ(line_list.Count(), c.lines);
    }
  }
}

TEST_P(RunJobTest, EmptyPathReadsNothing) {
  RecordingHost earlier(folder + "/earlier.txt", GetParam());
  WriteFileBytes(folder + "/earlier.txt", "x\r\ny\r\n");
  RunJob(earlier);

  RecordingHost host("", GetParam());
  RunJob(host);
  EXPECT_EQ(host.log, std::vector<std::string>{texts::empty_path});
  EXPECT_TRUE(host.progress.empty());
  EXPECT_EQ(InputPath, folder + "/earlier.txt");
  EXPECT_EQ(line_list.Count(), 2);
}

TEST_P(RunJobTest, UnreadableFileKeepsTheEarlierLines) {
  WriteFileBytes(folder + "/earlier.txt", "x\r\ny\r\nz\r\n");
  RecordingHost earlier(folder + "/earlier.txt", GetParam());
  RunJob(earlier);

  const std::string missing = folder + "/no such file.txt";
  RecordingHost host(missing, GetParam());
  RunJob(host);
  EXPECT_EQ(host.log, std::vector<std::string>{texts::empty_file});
  EXPECT_TRUE(host.progress.empty());
  EXPECT_EQ(InputPath, missing);
  EXPECT_EQ(line_list.Count(), 3);
  EXPECT_FALSE(FileExists(missing + "_OK.txt"));
}

TEST_P(RunJobTest, ReplacesAnExistingOutputFile) {
  const std::string path = folder + u8"/词表.txt";  // a Chinese name, in UTF-8 as the job's
  WriteFileBytes(AnsiPath(path), "b\r\na\r\nb\r\n");
  WriteFileBytes(AnsiPath(path + "_OK.txt"), std::string(100000, 'z'));
  RecordingHost host(path, GetParam());
  RunJob(host);
  EXPECT_EQ(host.log.back(), texts::write_done + path + "_OK.txt...");
  EXPECT_EQ(ReadFileBytes(AnsiPath(path + "_OK.txt")), "b\r\na\r\n");
}

// Lines about as long as a write, and longer: each goes out whole and in order, whether
// it is gathered with whole mark groups of others, with a few neighbours of its own mark
// group, or written from where it stands.
TEST_P(RunJobTest, LinesLongerThanAWriteBlock) {
  const std::string a(3 << 20, 'a'), b(700000, 'b');
  std::string mixed, mixed_output;  // 150 lines, every one twice; 30 of them 90 kB long
  for (int i = 0; i < 300; ++i) {
    const int n = i % 150;
    const std::string line(n % 5 == 0 ? 90000 + n : n, static_cast<char>('a' + n % 26));
    mixed += line + "\r\n";
    if (i < 150)
      mixed_output += line + "\r\n";
  }
  const struct {
    const char* name;
    std::string content, output;
  } cases[] = {
      {"longer than a write", a + "\r\n" + b + "\r\n" + a + "\r\n" + b, a + "\r\n" + b + "\r\n"},
      {"mark groups longer than a write", mixed, mixed_output},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/long.txt";
    WriteFileBytes(path, c.content);
    RecordingHost host(path, GetParam());
    RunJob(host);
    EXPECT_EQ(ReadFileBytes(path + "_OK.txt"), c.output);
  }
}

// 35 MB: blocks of reading, chunks of lines.
std::string ProgressList() {
  std::string content;
  for (int i = 0; i < 2500000; ++i)
    content += "line " + std::to_string(i % 2000000) + "\r\n";
  return content;
}

// One thread reads, decides and writes this list in many steps, the stages side by side:
// the figure moves on with the work, in steps, never in one leap over much of the job;
// also where the first line tells that the text is not UTF-8 and the job starts over.
TEST_F(RunJobTest, ProgressFollowsTheWork) {
  for (const std::string first_line : {"", "\xE4\r\nx\r\n"}) {
    SCOPED_TRACE(first_line);
    const std::string path = folder + "/progress.txt";
    WriteFileBytes(path, first_line + ProgressList());
    RecordingHost host(path, 1);
    RunJob(host);
    ASSERT_EQ(host.log.back(), texts::write_done + path + "_OK.txt...");
    EXPECT_TRUE(ProgressRunsWhole(host.progress));
    EXPECT_GE(host.progress.size(), 6u);
    for (std::size_t i = 1; i < host.progress.size(); ++i)
      EXPECT_LE(host.progress[i] - host.progress[i - 1], progress_total / 3) << i;
  }
}

// A host that tells another thread when the job logged a line and showed a figure.
class WatchedLogHost final : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  void AppendLog(const std::string& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    RecordingHost::AppendLog(message);
    changed_.notify_all();
  }
  void Progress(std::int32_t done) override {
    std::lock_guard<std::mutex> lock(mutex_);
    RecordingHost::Progress(done);
    if (!log.empty() && log.back() == texts::write_started)
      ++figures_since_write_started;
  }
  void WaitForWriteStarted() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(
        lock, [&] { return std::find(log.begin(), log.end(), texts::write_started) != log.end(); });
  }
  int figures_since_write_started = 0;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

// The system's file access, with an output file that fails where it is told to, and a
// look at the disk before each write.
class ScriptedFiles : public FileAccess {
 public:
  bool create_fails = false;
  std::size_t write_limit = SIZE_MAX;  // bytes taken before writes fail
  bool commit_fails = false;           // as when the close or the move fails
  std::function<void()> before_write;

  ByteBuffer ReadWholeFile(const std::string& path) override {
    return SystemFileAccess().ReadWholeFile(path);
  }
  std::uint32_t TickCount() override { return SystemFileAccess().TickCount(); }
  std::unique_ptr<ScratchFile> CreateScratchFile(const std::string& near_path) override {
    return SystemFileAccess().CreateScratchFile(near_path);
  }

  std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) override {
    if (create_fails)
      return nullptr;
    struct Scripted : OutputFile {
      std::unique_ptr<OutputFile> file;  // removes its temporary file unless committed
      ScriptedFiles* script;
      bool Write(const char* bytes, std::size_t size) override {
        if (script->before_write)
          script->before_write();
        const std::size_t taken = std::min(size, script->write_limit);
        script->write_limit -= taken;
        return file->Write(bytes, taken) && taken == size;
      }
      bool Commit() override { return !script->commit_fails && file->Commit(); }
    };
    auto scripted = std::make_unique<Scripted>();
    scripted->file = SystemFileAccess().CreateOutputFile(path);
    scripted->script = this;
    if (!scripted->file)
      return nullptr;
    return scripted;
  }
};

// Many lines, so that the output takes several write blocks.
std::string ManyLines(const char* word) {
  std::string content;
  for (int i = 0; i < 300000; ++i)
    content += word + std::to_string(i) + "\r\n";
  return content;
}

TEST_P(RunJobTest, FailedWritesKeepTheEarlierOutputAndSaySo) {
  const std::string path = folder + "/failing.txt";
  const std::string output = path + "_OK.txt";
  const std::string content = ManyLines("line ");
  WriteFileBytes(path, content);
  const struct {
    const char* name;
    bool create_fails;
    std::size_t write_limit;
    bool commit_fails;
  } cases[] = {
      {"create fails", true, SIZE_MAX, false},
      {"nothing written", false, 0, false},
      {"fails after some blocks", false, 3 << 20, false},
      {"fails in the last bytes", false, content.size() - 1, false},
      {"close or move fails", false, SIZE_MAX, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(output, "earlier\r\n");
    ScriptedFiles files;
    files.create_fails = c.create_fails;
    files.write_limit = c.write_limit;
    files.commit_fails = c.commit_fails;
    RecordingHost host(path, GetParam());
    RunJob(host, files);
    EXPECT_EQ(WithoutTime(host.log), FailedWriteLog(300000, 300000));
    EXPECT_EQ(host.write_failures, 1);
    EXPECT_EQ(ReadFileBytes(output), "earlier\r\n");
    EXPECT_EQ(TemporaryFilesBeside(output), std::vector<std::string>{});
  }
}

// Writes that begin only once the job is done with all but the write: the bar goes on
// moving while the job waits for the rest of the output.
TEST_F(RunJobTest, ProgressGoesOnWhileTheLastLinesAreWritten) {
  const std::string path = folder + "/last_lines.txt";
  WriteFileBytes(path, ProgressList());
  WatchedLogHost host(path, 2);
  ScriptedFiles files;
  // The job's own thread writes the byte-order mark (none here) as the output begins.
  const std::thread::id job_thread = std::this_thread::get_id();
  files.before_write = [&] {
    if (std::this_thread::get_id() != job_thread)
      host.WaitForWriteStarted();
  };
  RunJob(host, files);
  ASSERT_EQ(host.log.back(), texts::write_done + path + "_OK.txt...");
  EXPECT_TRUE(ProgressRunsWhole(host.progress));
  EXPECT_GE(host.figures_since_write_started, 3);
}

// What a process killed at any moment of the write leaves: the earlier output, whole.
TEST_P(RunJobTest, TheEarlierOutputStaysUntilTheNewOneIsWhole) {
  const std::string path = folder + "/replaced.txt";
  const std::string output = path + "_OK.txt";
  const std::string content = ManyLines("new ");
  WriteFileBytes(path, content);
  WriteFileBytes(output, "earlier\r\n");
  ScriptedFiles files;
  int writes = 0;
  files.before_write = [&] {
    ++writes;
    EXPECT_EQ(ReadFileBytes(output), "earlier\r\n") << "before write " << writes;
  };
  RecordingHost host(path, GetParam());
  RunJob(host, files);
  EXPECT_GT(writes, 2);
  EXPECT_EQ(host.log.back(), texts::write_done + output + "...");
  EXPECT_EQ(ReadFileBytes(output), content);
  EXPECT_EQ(TemporaryFilesBeside(output), std::vector<std::string>{});
}

// Files named like a temporary file, another job's or an older version's, are not the
// job's to open or remove, even when they cannot be written.
TEST_P(RunJobTest, FilesNamedLikeATemporaryFileAreLeftAlone) {
  const std::string path = folder + "/bystanders.txt";
  const std::string output = path + "_OK.txt";
  WriteFileBytes(path, "b\r\na\r\nb\r\n");
  RemoveFile(output);
  const std::vector<std::string> others = {folder + "/~TD00000", folder + "/~TDvvvvv",
                                           output + ".tmp"};
  for (const std::string& other : others) {
    WriteFileBytes(other, "not the job's");
#ifdef _WIN32
    SetFileAttributesA(other.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
#endif
  }
  RecordingHost host(path, GetParam());
  RunJob(host);
  EXPECT_EQ(host.log.back(), texts::write_done + output + "...");
  EXPECT_EQ(ReadFileBytes(output), "b\r\na\r\n");
  for (const std::string& other : others) {
    EXPECT_EQ(ReadFileBytes(other), "not the job's") << other;
#ifdef _WIN32
    SetFileAttributesA(other.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
    RemoveFile(other);
  }
}

// The ways the output's name can be kept from being replaced.
enum class Taken { by_a_folder, read_only, held_without_sharing, held_without_delete_sharing };

// Takes the output's name while it lives; "earlier" is the content of a taken file.
class TakenName {
 public:
  TakenName(Taken how, const std::string& path) : how_(how), path_(path) {
    if (how == Taken::by_a_folder) {
      MakeFolder(path);
      return;
    }
    WriteFileBytes(path, "earlier");
#ifdef _WIN32
    if (how == Taken::read_only) {
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    } else {
      // Another program's handle: no sharing at all, or reading and writing but no delete.
      const DWORD sharing =
          how == Taken::held_without_sharing ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
      held_ = std::make_unique<FileHandle>(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                       sharing, nullptr, OPEN_EXISTING,
                                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    }
#endif
  }
  ~TakenName() {
    Release();
    if (how_ == Taken::by_a_folder) {
      RemoveFolder(path_);
      return;
    }
#ifdef _WIN32
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
    RemoveFile(path_);
  }
  bool taken() const {
#ifdef _WIN32
    if (how_ == Taken::held_without_sharing || how_ == Taken::held_without_delete_sharing)
      return held_ && held_->valid();
#endif
    return how_ == Taken::by_a_folder ? FolderExists(path_) : FileExists(path_);
  }
  // Closes another program's handle, so the file can be looked at.
  void Release() {
    held_.reset();
  }
  // Still exactly as it was taken.
  bool Unchanged() const {
    if (how_ == Taken::by_a_folder)
      return FolderExists(path_);
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        ((attributes & FILE_ATTRIBUTE_READONLY) != 0) != (how_ == Taken::read_only)) {
      return false;
    }
#endif
    return ReadFileBytes(path_) == "earlier";
  }

 private:
  Taken how_;
  std::string path_;
  std::unique_ptr<FileHandle> held_;
};

TEST_P(RunJobTest, AnOutputNameThatCannotBeReplacedStaysAsItWas) {
  const struct {
    const char* name;
    Taken how;
  } cases[] = {
      {"a folder of that name", Taken::by_a_folder},
#ifdef _WIN32
      {"a read-only file", Taken::read_only},
      {"held without sharing", Taken::held_without_sharing},
      {"held with read and write sharing, without delete sharing",
       Taken::held_without_delete_sharing},
#endif
  };
  const std::string path = folder + "/taken.txt";
  const std::string output = path + "_OK.txt";
  WriteFileBytes(path, "a\r\nb\r\na\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TakenName taken(c.how, output);
    ASSERT_TRUE(taken.taken());
    RecordingHost host(path, GetParam());
    RunJob(host);
    taken.Release();
    EXPECT_EQ(WithoutTime(host.log), FailedWriteLog(3, 2));
    EXPECT_TRUE(taken.Unchanged());
    EXPECT_EQ(TemporaryFilesBeside(output), std::vector<std::string>{});
  }
}

#ifdef _WIN32
TEST_P(RunJobTest, InputHeldOpenForWriting) {
  const std::string path = folder + "/held_input.txt";
  WriteFileBytes(path, "a\r\nb\r\n");
  // Another program holds it open with a sharing mode that the job cannot share.
  FileHandle held(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held.valid());
  RecordingHost host(path, GetParam());
  RunJob(host);
  EXPECT_EQ(host.log, std::vector<std::string>{texts::empty_file});
}
#endif

INSTANTIATE_TEST_SUITE_P(Workers, RunJobTest, ::testing::Values(1, 2, 7),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

}  // namespace
