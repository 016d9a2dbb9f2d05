#include "job/run_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "job/job_state.h"
#include "support/job_tables.h"
#include "support/recording_host.h"
#include "support/test_files.h"
#include "texts/program_texts.h"

namespace {

// The log with the filter's time, which must be plain digits, replaced by "#".
std::vector<std::string> WithoutTime(std::vector<std::string> log) {
  const std::regex time(std::string(texts::filter_time) + "[0-9]+" + texts::milliseconds);
  for (std::string& line : log) {
    if (std::regex_match(line, time)) {
      line = std::string(texts::filter_time) + "#" + texts::milliseconds;
    }
  }
  return log;
}

std::vector<std::string> CompletedLog(const std::string& path, int lines, int kept) {
  return {texts::file_read,
          texts::filter_started,
          texts::line_count + std::to_string(lines),
          texts::kept_count + std::to_string(kept),
          std::string(texts::filter_time) + "#" + texts::milliseconds,
          texts::write_started,
          texts::write_done + path + "_OK.txt..."};
}

std::vector<std::string> FailedWriteLog(int lines, int kept) {
  std::vector<std::string> log = CompletedLog("", lines, kept);
  log.back() = texts::write_failed;
  return log;
}

class RunJobTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PrepareJobTables();
    MakeFolder(folder);
  }
  void SetUp() override { ReleaseJobState(); }

  static inline const std::string folder = "run_job_files";
};

TEST_F(RunJobTest, FilesToLogAndOutput) {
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
    RecordingHost host(path);
    RunJob(host);
    EXPECT_EQ(WithoutTime(host.log), c.log.empty() ? CompletedLog(path, c.lines, c.kept) : c.log);
    EXPECT_EQ(ReadFileBytes(path + "_OK.txt"), c.output);
    EXPECT_FALSE(FileExists(TemporaryOutputName(path + "_OK.txt")));
    EXPECT_EQ(InputPath, path);
    if (c.log.empty()) {
      EXPECT_EQ(line_list.Count(), c.lines);
    }
  }
}

TEST_F(RunJobTest, EmptyPathReadsNothing) {
  RecordingHost earlier(folder + "/earlier.txt");
  WriteFileBytes(folder + "/earlier.txt", "x\r\ny\r\n");
  RunJob(earlier);

  RecordingHost host("");
  RunJob(host);
  EXPECT_EQ(host.log, std::vector<std::string>{texts::empty_path});
  EXPECT_EQ(InputPath, folder + "/earlier.txt");
  EXPECT_EQ(line_list.Count(), 2);
}

TEST_F(RunJobTest, UnreadableFileKeepsTheEarlierLines) {
  WriteFileBytes(folder + "/earlier.txt", "x\r\ny\r\nz\r\n");
  RecordingHost earlier(folder + "/earlier.txt");
  RunJob(earlier);

  const std::string missing = folder + "/no such file.txt";
  RecordingHost host(missing);
  RunJob(host);
  EXPECT_EQ(host.log, std::vector<std::string>{texts::empty_file});
  EXPECT_EQ(InputPath, missing);
  EXPECT_EQ(line_list.Count(), 3);
  EXPECT_FALSE(FileExists(missing + "_OK.txt"));
}

TEST_F(RunJobTest, ReplacesAnExistingOutputFile) {
  const std::string path = folder + "/\xB4\xCA\xB1\xED.txt";  // a GBK file name
  WriteFileBytes(path, "b\r\na\r\nb\r\n");
  WriteFileBytes(path + "_OK.txt", std::string(100000, 'z'));
  RecordingHost host(path);
  RunJob(host);
  EXPECT_EQ(host.log.back(), texts::write_done + path + "_OK.txt...");
  EXPECT_EQ(ReadFileBytes(path + "_OK.txt"), "b\r\na\r\n");
}

TEST_F(RunJobTest, LinesLongerThanAWriteBlock) {
  const std::string path = folder + "/long.txt";
  const std::string a(3 << 20, 'a'), b(700000, 'b');
  WriteFileBytes(path, a + "\r\n" + b + "\r\n" + a + "\r\n" + b);
  RecordingHost host(path);
  RunJob(host);
  EXPECT_EQ(ReadFileBytes(path + "_OK.txt"), a + "\r\n" + b + "\r\n");
}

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

TEST_F(RunJobTest, FailedWritesKeepTheEarlierOutputAndSaySo) {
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
    RecordingHost host(path);
    RunJob(host, files);
    EXPECT_EQ(WithoutTime(host.log), FailedWriteLog(300000, 300000));
    EXPECT_EQ(ReadFileBytes(output), "earlier\r\n");
    EXPECT_FALSE(FileExists(TemporaryOutputName(output)));
  }
}

// What a process killed at any moment of the write leaves: the earlier output, whole.
TEST_F(RunJobTest, TheEarlierOutputStaysUntilTheNewOneIsWhole) {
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
  RecordingHost host(path);
  RunJob(host, files);
  EXPECT_GT(writes, 2);
  EXPECT_EQ(host.log.back(), texts::write_done + output + "...");
  EXPECT_EQ(ReadFileBytes(output), content);
  EXPECT_FALSE(FileExists(TemporaryOutputName(output)));
}

// A killed run leaves its temporary file, longer here than the next output; the next job
// on the same input replaces it.
TEST_F(RunJobTest, ATemporaryFileLeftByAKilledRunIsReplaced) {
  const std::string path = folder + "/killed.txt";
  const std::string output = path + "_OK.txt";
  WriteFileBytes(path, "b\r\na\r\nb\r\n");
  RemoveFile(output);
  WriteFileBytes(TemporaryOutputName(output), std::string(100000, 'z'));
  RecordingHost host(path);
  RunJob(host);
  EXPECT_EQ(host.log.back(), texts::write_done + output + "...");
  EXPECT_EQ(ReadFileBytes(output), "b\r\na\r\n");
  EXPECT_FALSE(FileExists(TemporaryOutputName(output)));
}

// The ways the output's name can be kept from being replaced. Each run finds a temporary
// file left by a killed run too, and removes it.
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
      held_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
      return held_ != INVALID_HANDLE_VALUE;
#endif
    return how_ == Taken::by_a_folder ? FolderExists(path_) : FileExists(path_);
  }
  // Closes another program's handle, so the file can be looked at.
  void Release() {
#ifdef _WIN32
    if (held_ != INVALID_HANDLE_VALUE)
      CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
#endif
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
#ifdef _WIN32
  HANDLE held_ = INVALID_HANDLE_VALUE;
#endif
};

TEST_F(RunJobTest, AnOutputNameThatCannotBeReplacedStaysAsItWas) {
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
    WriteFileBytes(TemporaryOutputName(output), "left by a killed run");
    TakenName taken(c.how, output);
    ASSERT_TRUE(taken.taken());
    RecordingHost host(path);
    RunJob(host);
    taken.Release();
    EXPECT_EQ(WithoutTime(host.log), FailedWriteLog(3, 2));
    EXPECT_TRUE(taken.Unchanged());
    EXPECT_FALSE(FileExists(TemporaryOutputName(output)));
  }
}

#ifdef _WIN32
// Another program holds the file open with a sharing mode that the job cannot share.
class HeldOpen {
 public:
  HeldOpen(const std::string& path, DWORD access, DWORD sharing)
      : handle_(CreateFileA(path.c_str(), access, sharing, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() {
    if (handle_ != INVALID_HANDLE_VALUE)
      CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST_F(RunJobTest, InputHeldOpenForWriting) {
  const std::string path = folder + "/held_input.txt";
  WriteFileBytes(path, "a\r\nb\r\n");
  HeldOpen held(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(held.valid());
  RecordingHost host(path);
  RunJob(host);
  EXPECT_EQ(host.log, std::vector<std::string>{texts::empty_file});
}
#endif

}  // namespace
