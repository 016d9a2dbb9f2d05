#include "job/run_job.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "filter/bucket_table.h"
#include "filter/line_checksum.h"
#include "job/job_state.h"
#include "support/test_files.h"
#include "texts/program_texts.h"

namespace {

// Stands in for the main window: a fixed path box, and a log kept as a list.
class RecordingHost : public JobHost {
 public:
  explicit RecordingHost(std::string path) : path_(std::move(path)) {}
  std::string ReadPathBox() override { return path_; }
  void AppendLog(const std::string& message) override { log.push_back(message); }
  // Asked before the output is created and before each block written to it.
  bool StopRequested() override { return stop_checks_left-- == 0; }

  std::vector<std::string> log;
  int stop_checks_left = -1;  // how many checks answer "go on"; -1 for all

 private:
  std::string path_;
};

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
    AllocateCrcTable();
    BuildCrcTable();
    AllocateBucketTable();
    InitBucketStorage();
    MakeFolder(folder);
  }
  void SetUp() override { ReleaseJobState(); }

  static inline const std::string folder = "run_job_files";
};

TEST_F(RunJobTest, FilesToLogAndOutput) {
  const std::string kMissing = "<missing>";
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> log;  // for a completed run: CompletedLog of the counts
    int lines, kept;
    std::string output;
  } cases[] = {
      {"zero bytes", "", {texts::empty_file}, 0, 0, kMissing},
      {"NUL first", std::string("\0a\r\nb", 5), {texts::empty_file}, 0, 0, kMissing},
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
       "\xFF\xFE"
       "a\r\n"},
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

TEST_F(RunJobTest, OutputNameTakenByAFolder) {
  const std::string path = folder + "/folder.txt";
  WriteFileBytes(path, "a\r\na\r\n");
  MakeFolder(path + "_OK.txt");
  RecordingHost host(path);
  RunJob(host);
  EXPECT_EQ(WithoutTime(host.log), FailedWriteLog(2, 1));
  RemoveFolder(path + "_OK.txt");
}

TEST_F(RunJobTest, LinesLongerThanAWriteBlock) {
  const std::string path = folder + "/long.txt";
  const std::string a(3 << 20, 'a'), b(700000, 'b');
  WriteFileBytes(path, a + "\r\n" + b + "\r\n" + a + "\r\n" + b);
  RecordingHost host(path);
  RunJob(host);
  EXPECT_EQ(ReadFileBytes(path + "_OK.txt"), a + "\r\n" + b + "\r\n");
}

// The system's file access, with an output file that refuses bytes after a limit or
// fails to close.
class FailingFiles : public FileAccess {
 public:
  FailingFiles(std::size_t limit, bool close_fails) : limit_(limit), close_fails_(close_fails) {}

  ByteBuffer ReadWholeFile(const std::string& path) override {
    return SystemFileAccess().ReadWholeFile(path);
  }
  std::uint32_t TickCount() override { return SystemFileAccess().TickCount(); }

  std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) override {
    struct Failing : OutputFile {
      std::unique_ptr<OutputFile> file;
      std::size_t left;
      bool close_fails;
      bool Write(const char* bytes, std::size_t size) override {
        const std::size_t taken = size < left ? size : left;
        left -= taken;
        return file->Write(bytes, taken) && taken == size;
      }
      bool Close() override { return file->Close() && !close_fails; }
      void Discard() override { file->Discard(); }
    };
    auto failing = std::make_unique<Failing>();
    failing->file = SystemFileAccess().CreateOutputFile(path);
    failing->left = limit_;
    failing->close_fails = close_fails_;
    return failing;
  }

 private:
  std::size_t limit_;
  bool close_fails_;
};

TEST_F(RunJobTest, FailedWritesRemoveTheOutputAndSaySo) {
  const std::string path = folder + "/failing.txt";
  std::string content;
  for (int i = 0; i < 300000; ++i)
    content += "line " + std::to_string(i) + "\r\n";
  WriteFileBytes(path, content);
  const struct {
    const char* name;
    std::size_t limit;
    bool close_fails;
  } cases[] = {
      {"nothing written", 0, false},
      {"fails after some blocks", 3 << 20, false},
      {"fails in the last bytes", content.size() - 1, false},
      {"close fails", content.size(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingFiles files(c.limit, c.close_fails);
    RecordingHost host(path);
    RunJob(host, files);
    EXPECT_EQ(WithoutTime(host.log), FailedWriteLog(300000, 300000));
    EXPECT_FALSE(FileExists(path + "_OK.txt"));
  }
}

TEST_F(RunJobTest, StopLeavesNoOutputAndNoClosingMessage) {
  const std::string path = folder + "/stopped.txt";
  std::string content;
  for (int i = 0; i < 300000; ++i)
    content += "stop " + std::to_string(i) + "\r\n";
  WriteFileBytes(path, content);
  for (int checks : {0, 1, 2, 3}) {  // before creating, then before blocks 1 to 3
    SCOPED_TRACE(checks);
    RemoveFile(path + "_OK.txt");
    RecordingHost host(path);
    host.stop_checks_left = checks;
    RunJob(host);
    EXPECT_EQ(host.log.back(), texts::write_started);
    EXPECT_FALSE(FileExists(path + "_OK.txt"));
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

TEST_F(RunJobTest, OutputHeldOpenWithoutSharing) {
  const std::string path = folder + "/held_output.txt";
  WriteFileBytes(path, "a\r\nb\r\n");
  WriteFileBytes(path + "_OK.txt", "earlier");
  {
    HeldOpen held(path + "_OK.txt", GENERIC_READ, 0);
    ASSERT_TRUE(held.valid());
    RecordingHost host(path);
    RunJob(host);
    EXPECT_EQ(WithoutTime(host.log), FailedWriteLog(2, 2));
  }
  EXPECT_EQ(ReadFileBytes(path + "_OK.txt"), "earlier");
}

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
