// The end of the program, seen from outside: each case runs in a child process (this
// executable, started again with --scenario), since the end sequence ends its process.
#include "app/end_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/fatal_error.h"
#include "app/globals.h"
#include "cipher/text_cipher.h"
#include "filter/bucket_table.h"
#include "filter/line_checksum.h"
#include "launch/job_launch.h"
#include "run/job_state.h"
#include "run/job_tables.h"
#include "support/process_windows.h"
#include "support/test_files.h"
#include "texts/program_texts.h"
#include "window/main_window.h"

namespace {

// The child's side. Every case appends to the record file what happened: "ending" just
// before the end, "cleanup" when the exit clean-up runs.

std::string record_path;

void Record(const std::string& text) {
  if (std::FILE* file = std::fopen(record_path.c_str(), "ab")) {
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }
}

void RecordingCleanup() {
  Record("cleanup\n");
}

void RecordEnding() {
  Record("ending\n");
}

// How long a child waits for a step of its own before it gives up: generous, since the
// machine may be loaded.
constexpr DWORD step_timeout_ms = 60000;

// Memory that cannot be had, whatever the machine.
void AllocateTooMuch() {
  volatile std::size_t size = static_cast<std::size_t>(-1) / 4;
  char* bytes = new char[size];
  bytes[0] = 1;
  std::printf("%p\n", static_cast<void*>(bytes));
}

// A job whose path box never answers.
class StuckHost final : public JobLaunchHost {
 public:
  std::string ReadPathBox() override {
    SetEvent(entered);
    Sleep(INFINITE);
    return {};
  }
  void AppendLog(const std::string&) override {}
  void JobEnded() override {}

  HANDLE entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

// The main window of the program, as start-up opens it, with the end sequence after its
// message loop as the program's own entry point has it.
class ProgramWindow {
 public:
  bool Open() {
    AllocateGlobals();
    return MainWindow::RegisterWindowClass(GetModuleHandleA(nullptr)) &&
           window.Open(GetModuleHandleA(nullptr));
  }
  [[noreturn]] void RunUntilClosed() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    EndProgram(0);
  }

  MainWindow window;
};

// A job that runs out of memory on its own thread, in its first step.
class OutOfMemoryHost final : public JobLaunchHost {
 public:
  explicit OutOfMemoryHost(MainWindow& window) : window_(window) {}
  std::string ReadPathBox() override {
    RecordEnding();
    AllocateTooMuch();
    return {};
  }
  void AppendLog(const std::string& message) override { window_.AppendLog(message); }
  void JobEnded() override { window_.JobEnded(); }

 private:
  MainWindow& window_;
};

// A job whose log lines are sent to a window of the main thread, as the main window's are.
class SendingHost final : public JobLaunchHost {
 public:
  explicit SendingHost(HWND window) : window_(window) {}
  std::string ReadPathBox() override { return {}; }
  void AppendLog(const std::string& message) override {
    SendMessageA(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(message.c_str()));
  }
  void JobEnded() override {}

 private:
  HWND window_;
};

int RunScenario(const std::string& scenario) {
  RegisterExitCleanup(RecordingCleanup);
  if (scenario == "close") {
    RecordEnding();
    EndProgram(0);
  }
  if (scenario == "fatal error") {
    RecordEnding();
    FatalError(texts::window_failed);
  }
  if (scenario == "out of memory") {
    InstallOutOfMemoryHandler();
    RecordEnding();
    AllocateTooMuch();
    return 2;
  }
  if (scenario == "out of memory with the window open") {
    static ProgramWindow program;
    if (!program.Open())
      return 5;
    InstallOutOfMemoryHandler();
    RecordEnding();
    AllocateTooMuch();
    return 2;
  }
  if (scenario == "out of memory in the job") {
    static ProgramWindow program;
    if (!program.Open())
      return 5;
    InstallOutOfMemoryHandler();
    static OutOfMemoryHost host(program.window);
    OnProcessClicked(host);
    program.RunUntilClosed();
  }
  if (scenario == "close during a stuck job") {
    static StuckHost host;
    OnProcessClicked(host);
    if (WaitForSingleObject(host.entered, step_timeout_ms) != WAIT_OBJECT_0)
      return 3;
    RecordEnding();
    EndProgram(0);
  }
  if (scenario == "close while the job waits on this thread") {
    HWND window =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    static SendingHost host(window);
    OnProcessClicked(host);
    // The job's first line is waiting for this thread.
    const DWORD start = GetTickCount();
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) {
      if (GetTickCount() - start > step_timeout_ms)
        return 3;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_SENDMESSAGE);
    }
    RecordEnding();
    EndProgram(0);
  }
  return 4;
}

// The parent's side.

struct ChildRun {
  DWORD exit_code = STILL_ACTIVE;
  std::vector<std::string> record;
  std::string box_title, box_text;  // of an error box, answered when seen
  bool box_owned_by_main_window = false;
};

// What the parent does on seeing the child's error box: press its OK, or close the main
// window under it as a user may (the box disables the window, not its close message).
enum class BoxAnswer { ok, close_main_window };

// The child's visible error box, if it shows one.
HWND FindBox(DWORD process_id) {
  return FindProcessWindow(process_id, L"#32770");
}

std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

ChildRun RunChild(const std::string& scenario, BoxAnswer answer) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string record = std::string(self) + ".record";
  RemoveFile(record);
  std::string command_line =
      "\"" + std::string(self) + "\" --scenario \"" + scenario + "\" \"" + record + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ChildRun run;
  if (!CreateProcessA(self, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return run;
  }
  // Generous: only a child that never ends is stopped.
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT) {
    if (GetTickCount() - start > 120000) {
      TerminateProcess(process.hProcess, 99);
      break;
    }
    if (HWND box = FindBox(process.dwProcessId); box != nullptr && run.box_title.empty()) {
      run.box_title = TextOf(box);
      run.box_text = TextOf(GetDlgItem(box, 0xFFFF));  // the box's message
      const HWND main_window = FindProcessWindow(process.dwProcessId, main_window_class);
      run.box_owned_by_main_window =
          main_window != nullptr && GetWindow(box, GW_OWNER) == main_window;
      if (answer == BoxAnswer::close_main_window && main_window != nullptr) {
        PostMessageA(main_window, WM_CLOSE, 0, 0);
      } else {
        PostMessageA(box, WM_COMMAND, IDOK, 0);
      }
    }
  }
  GetExitCodeProcess(process.hProcess, &run.exit_code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  const std::string bytes = ReadFileBytes(record);
  std::size_t start_of_line = 0;
  for (std::size_t end; (end = bytes.find('\n', start_of_line)) != std::string::npos;
       start_of_line = end + 1) {
    run.record.push_back(bytes.substr(start_of_line, end - start_of_line));
  }
  RemoveFile(record);
  return run;
}

TEST(EndProgramTest, EndsAsEachCaseRequires) {
  constexpr DWORD fatal = static_cast<DWORD>(-1);
  struct Case {
    const char* scenario;
    DWORD exit_code;
    bool cleanup;
    const char* box_text;  // null: no error box
    bool box_owned;        // by the main window
    BoxAnswer answer;
  };
  const Case cases[] = {
      {"close", 0, true, nullptr, false, BoxAnswer::ok},
      // The end waits for no job: the globals stay with a running job, and the process
      // ends all the same, whatever the job is waiting for.
      {"close while the job waits on this thread", 0, false, nullptr, false, BoxAnswer::ok},
      {"close during a stuck job", 0, false, nullptr, false, BoxAnswer::ok},
      {"fatal error", fatal, false, texts::window_failed, false, BoxAnswer::ok},
      {"out of memory", fatal, false, texts::out_of_memory, false, BoxAnswer::ok},
      {"out of memory with the window open", fatal, false, texts::out_of_memory, true,
       BoxAnswer::ok},
      {"out of memory with the window open", fatal, false, texts::out_of_memory, true,
       BoxAnswer::close_main_window},
      {"out of memory in the job", fatal, false, texts::out_of_memory, true, BoxAnswer::ok},
      {"out of memory in the job", fatal, false, texts::out_of_memory, true,
       BoxAnswer::close_main_window},
  };
  for (const Case& expected : cases) {
    SCOPED_TRACE(std::string(expected.scenario) +
                 (expected.answer == BoxAnswer::ok ? "" : ", main window closed under the box"));
    const ChildRun run = RunChild(expected.scenario, expected.answer);
    EXPECT_EQ(run.exit_code, expected.exit_code);
    ASSERT_GE(run.record.size(), 1u);
    ASSERT_EQ(run.record[0], "ending");
    std::vector<std::string> after(run.record.begin() + 1, run.record.end());
    EXPECT_EQ(after,
              expected.cleanup ? std::vector<std::string>{"cleanup"} : std::vector<std::string>{});
    if (expected.box_text != nullptr) {
      EXPECT_EQ(run.box_title, texts::fatal_title);
      EXPECT_EQ(run.box_text, expected.box_text);
      EXPECT_EQ(run.box_owned_by_main_window, expected.box_owned);
    } else {
      EXPECT_EQ(run.box_title, "");
    }
  }
}

TEST(GlobalsTest, StartUpCreatesEmptyGlobalsAndTheCleanUpFreesThemAll) {
  AllocateGlobals();
  EXPECT_EQ(line_list.Count(), 0);
  ASSERT_NE(text_cipher, nullptr);
  EXPECT_EQ(text_cipher->key_text, "");
  EXPECT_EQ(text_cipher->progress_callback, nullptr);
  for (int i = 0; i < StreamCipher::state_size; ++i)
    ASSERT_EQ(text_cipher->state_table[i], 0);
  for (int b = 0; b < bucket_count; ++b) {
    ASSERT_EQ(bucket_table.bucket_checksums[b], nullptr);
    ASSERT_EQ(bucket_table.bucket_lines[b], nullptr);
    ASSERT_EQ(bucket_table.bucket_counts[b], 0);
    ASSERT_EQ(bucket_table.bucket_capacities[b], 0);
  }
  EXPECT_EQ(crc_table, nullptr);

  // As the window's creation and a job leave them.
  PrepareJobTables();
  InputPath = "C:\\words.txt";
  ExitCleanup();
  EXPECT_EQ(InputPath, "");
  EXPECT_EQ(line_list.Count(), 0);
  EXPECT_EQ(bucket_table.bucket_checksums, nullptr);
  EXPECT_EQ(bucket_table.bucket_lines, nullptr);
  EXPECT_EQ(bucket_table.bucket_counts, nullptr);
  EXPECT_EQ(bucket_table.bucket_capacities, nullptr);
  EXPECT_EQ(crc_table, nullptr);
  EXPECT_EQ(text_cipher, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--scenario") {
    record_path = argv[3];
    return RunScenario(argv[2]);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
