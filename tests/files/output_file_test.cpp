// The system's output file with a second job on the same output, and with a job killed at
// each step of its commit: whatever the second job does at whatever stage of the first's
// write, the output's name only ever holds the earlier output or one job's exact bytes, no
// commit fails that had nothing against it, and no temporary file is left but by a kill in
// the one moment between the commit's keep and its move.
#include "files/file_access.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/temporary_output.h"

#include "support/test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const std::string folder = "output_file_files";
const std::string output = folder + "/words.txt_OK.txt";
const std::string earlier = "earlier\r\n";
const char* const killed_writer = "TXTDEDUP_KILLED_WRITER";

std::string Lines(const std::string& word, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i)
    bytes += word + std::to_string(i) + "\r\n";
  return bytes;
}

// A job's bytes, written in three parts.
const std::string first_bytes = Lines("first ", 30000);
const std::string second_bytes = Lines("second ", 20000);

std::unique_ptr<OutputFile> Begin() {
  return SystemFileAccess().CreateOutputFile(PlatformPath(output));
}

bool WritePart(OutputFile& file, const std::string& bytes, int part) {
  const std::size_t third = bytes.size() / 3;
  const std::size_t from = third * part, to = part == 2 ? bytes.size() : from + third;
  return file.Write(bytes.data() + from, to - from);
}

// Where a job in another process ends as if killed: during its write, or right after a
// step of its commit; or, right after the keep, the way the program ends, which holds off
// commits first.
enum class Kill { during_write, after_lock, after_keep, after_move, ended_after_keep };

// The system's temporary file, which tells `after` each step of the commit it took.
class WatchedFile final : public TemporaryFile {
 public:
  enum class Step { lock, keep, move, close };
  WatchedFile(std::unique_ptr<TemporaryFile> file, std::function<void(Step)> after)
      : file_(std::move(file)), after_(std::move(after)) {}

  bool Write(const char* bytes, std::size_t size) override { return file_->Write(bytes, size); }
  std::unique_ptr<MoveLock> LockMoves() override {
    std::unique_ptr<MoveLock> lock = file_->LockMoves();
    after_(Step::lock);
    return lock;
  }
  bool Keep() override { return Took(Step::keep, file_->Keep()); }
  bool MoveTo() override { return Took(Step::move, file_->MoveTo()); }
  bool Close() override { return Took(Step::close, file_->Close()); }
  void Remove() override { file_->Remove(); }

 private:
  bool Took(Step step, bool succeeded) {
    after_(step);
    return succeeded;
  }
  std::unique_ptr<TemporaryFile> file_;
  std::function<void(Step)> after_;
};

[[noreturn]] void Die() {
#ifdef _WIN32
  TerminateProcess(GetCurrentProcess(), 9);
#else
  kill(getpid(), SIGKILL);
#endif
  std::abort();
}

// The child's side of a killed job: it begins the output, writes, and ends as if killed
// where `kill` says, with nothing of its own cleaned up.
[[noreturn]] void WriteAndDie(Kill kill) {
  using Step = WatchedFile::Step;
  std::mutex mutex;
  std::condition_variable changed;
  bool kept = false, ending = false, closed = false;
  auto after = [&](Step step) {
    if ((kill == Kill::after_lock && step == Step::lock) ||
        (kill == Kill::after_keep && step == Step::keep) ||
        (kill == Kill::after_move && step == Step::move)) {
      Die();
    }
    if (kill == Kill::ended_after_keep && step == Step::keep) {
      // Goes on only once the end has begun, so that an end that did not wait would come
      // before the move.
      std::unique_lock<std::mutex> lock(mutex);
      kept = true;
      changed.notify_all();
      changed.wait(lock, [&] { return ending; });
    }
    if (step == Step::close) {
      std::lock_guard<std::mutex> lock(mutex);
      closed = true;
    }
  };
  std::unique_ptr<TemporaryFile> system = CreateTemporaryFile(PlatformPath(output));
  if (!system)
    Die();
  TemporaryOutput file(std::make_unique<WatchedFile>(std::move(system), after));
  if (kill == Kill::during_write) {
    WritePart(file, second_bytes, 0);
    Die();
  }
  file.Write(second_bytes.data(), second_bytes.size());
  if (kill != Kill::ended_after_keep) {
    file.Commit();
    Die();
  }
  std::thread job([&] { file.Commit(); });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return kept; });
    ending = true;
    changed.notify_all();
  }
  HoldOffCommits();
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!closed)
      std::_Exit(7);  // the end did not wait for the commit
  }
  Die();
}

// Under Windows the killed job is this program started again with the variable set to
// where it dies: it is the job before any test runs.
const bool run_as_killed_job = [] {
  if (const char* kill = std::getenv(killed_writer))
    WriteAndDie(static_cast<Kill>(std::atoi(kill)));
  return false;
}();

// Runs a job in another process that ends as if killed where `kill` says; false when none
// ran.
bool RunKilledJob(Kill kill) {
#ifdef _WIN32
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string command = std::string("\"") + program + "\"";
  SetEnvironmentVariableA(killed_writer, std::to_string(static_cast<int>(kill)).c_str());
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process) != 0;
  SetEnvironmentVariableA(killed_writer, nullptr);
  if (!started)
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code == 9;
#else
  const pid_t child = fork();
  if (child == 0)
    WriteAndDie(kill);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status);
#endif
}

// Takes the output's name by a folder while it lives, keeping the output aside, so that a
// move onto the name fails.
class NameTakenByAFolder {
 public:
  NameTakenByAFolder() {
    std::rename(output.c_str(), aside_.c_str());
    MakeFolder(output);
    MakeFolder(output + "/inside");
  }
  ~NameTakenByAFolder() {
    RemoveFolder(output + "/inside");
    RemoveFolder(output);
    std::rename(aside_.c_str(), output.c_str());
  }

 private:
  const std::string aside_ = folder + "/aside";
};

enum class Second { commits_first, commits_after, is_stopped, is_killed, fails_its_move };

TEST(OutputFileTest, ASecondJobOnTheSameOutput) {
  MakeFolder(folder);
  const struct {
    const char* name;
    Second second;
  } moves[] = {
      {"opens the same output and commits first", Second::commits_first},
      {"opens the same output and commits after the first", Second::commits_after},
      {"is stopped", Second::is_stopped},
      {"is killed", Second::is_killed},
      {"fails its move", Second::fails_its_move},
  };
  const char* const stages[] = {"right after the first's creation", "after its first part",
                                "after its last part"};
  for (const auto& move : moves) {
    for (int stage = 0; stage < 3; ++stage) {
      SCOPED_TRACE(std::string(move.name) + ", " + stages[stage]);
      WriteFileBytes(output, earlier);
      std::unique_ptr<OutputFile> first = Begin();
      ASSERT_TRUE(first);
      for (int part = 0; part < stage; ++part)
        ASSERT_TRUE(WritePart(*first, first_bytes, part));

      std::unique_ptr<OutputFile> second;
      switch (move.second) {
        case Second::commits_first:
        case Second::commits_after:
          second = Begin();
          ASSERT_TRUE(second);
          ASSERT_TRUE(second->Write(second_bytes.data(), second_bytes.size()));
          if (move.second == Second::commits_first) {
            EXPECT_TRUE(second->Commit());
            EXPECT_EQ(ReadFileBytes(output), second_bytes);
          }
          break;
        case Second::is_stopped:
          second = Begin();
          ASSERT_TRUE(second);
          ASSERT_TRUE(WritePart(*second, second_bytes, 0));
          second.reset();
          EXPECT_EQ(ReadFileBytes(output), earlier);
          break;
        case Second::is_killed:
          ASSERT_TRUE(RunKilledJob(Kill::during_write));
          EXPECT_EQ(ReadFileBytes(output), earlier);
          break;
        case Second::fails_its_move: {
          second = Begin();
          ASSERT_TRUE(second);
          ASSERT_TRUE(second->Write(second_bytes.data(), second_bytes.size()));
          {
            NameTakenByAFolder taken;
            EXPECT_FALSE(second->Commit());
          }
          EXPECT_EQ(ReadFileBytes(output), earlier);
          break;
        }
      }

      for (int part = stage; part < 3; ++part)
        ASSERT_TRUE(WritePart(*first, first_bytes, part));
      EXPECT_TRUE(first->Commit());
      EXPECT_EQ(ReadFileBytes(output), first_bytes);
      if (move.second == Second::commits_after) {
        EXPECT_TRUE(second->Commit());
        EXPECT_EQ(ReadFileBytes(output), second_bytes);
      }
      first.reset();
      second.reset();
      EXPECT_EQ(TemporaryFilesBeside(output), std::vector<std::string>{});
    }
  }
}

// A job killed at each step of its commit, then another job on the same output: the
// output's name holds the earlier output or the killed job's exact bytes, and no temporary
// file is left, but for a kill between the keep and the move, the one moment that leaves
// the file, whole, under its temporary name. The program's end holds off commits, so its
// end there leaves none. The next job commits as ever: the killed one's lock went with it.
TEST(OutputFileTest, AJobKilledAtEachStepOfItsCommit) {
  MakeFolder(folder);
  const struct {
    const char* name;
    Kill kill;
    const std::string& left;  // under the output's name
    bool leaves_its_file;
  } kills[] = {
      {"killed holding the move lock", Kill::after_lock, earlier, false},
      {"killed between its keep and its move", Kill::after_keep, earlier, true},
      {"killed between its move and its close", Kill::after_move, second_bytes, false},
      {"ended as the program ends, after its keep", Kill::ended_after_keep, second_bytes, false},
  };
  for (const auto& k : kills) {
    SCOPED_TRACE(k.name);
    WriteFileBytes(output, earlier);
    ASSERT_TRUE(RunKilledJob(k.kill));
    EXPECT_EQ(ReadFileBytes(output), k.left);
    const std::vector<std::string> left = TemporaryFilesBeside(output);
    if (k.leaves_its_file) {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(ReadFileBytes(folder + "/" + left[0]), second_bytes);
      RemoveFile(folder + "/" + left[0]);
    } else {
      EXPECT_EQ(left, std::vector<std::string>{});
    }

    std::unique_ptr<OutputFile> next = Begin();
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->Write(first_bytes.data(), first_bytes.size()));
    EXPECT_TRUE(next->Commit());
    EXPECT_EQ(ReadFileBytes(output), first_bytes);
    EXPECT_EQ(TemporaryFilesBeside(output), std::vector<std::string>{});
  }
}

// The temporary file's path is never longer than the output's, so an output whose name
// is as long as the system takes (the whole path on Windows, each name natively) is
// written too.
TEST(OutputFileTest, AnOutputNameAsLongAsTheSystemTakes) {
  MakeFolder(folder);
  std::string longest;
  for (std::size_t length = 300; longest.empty() && length > 16; --length) {
    const std::string leaf = std::string(length - 16, 'w') + ".txt_OK.txt";
    const std::string candidate = PlatformPath(folder + "/" + leaf);
    WriteFileBytes(candidate, earlier);
    if (ReadFileBytes(candidate) == earlier)
      longest = candidate;
  }
  ASSERT_FALSE(longest.empty());
  std::unique_ptr<OutputFile> file = SystemFileAccess().CreateOutputFile(longest);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Write(first_bytes.data(), first_bytes.size()));
  EXPECT_TRUE(file->Commit());
  EXPECT_EQ(ReadFileBytes(longest), first_bytes);
  RemoveFile(longest);
  EXPECT_EQ(TemporaryFilesBeside(longest), std::vector<std::string>{});
}

}  // namespace
