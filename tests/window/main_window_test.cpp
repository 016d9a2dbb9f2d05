#include "window/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cipher/text_cipher.h"
#include "filter/bucket_table.h"
#include "filter/line_checksum.h"
#include "support/log_lines.h"
#include "support/process_threads.h"
#include "support/test_files.h"
#include "texts/program_texts.h"
#include "window/main_window_layout.h"
#include "window/window_frame.h"

namespace {

// The deciphered start-up texts (GBK, as the literals compile).
const std::string caption = "文本去重工具 v1.0";
const std::string second_line = "选择或拖入txt文件,然后点击处理";

std::string Text(HWND window) {
  std::string text(GetWindowTextLengthA(window) + 1, '\0');
  text.resize(GetWindowTextA(window, text.data(), static_cast<int>(text.size())));
  return text;
}

// Every append ends in CR LF: a line without one never equals an expected line.
std::vector<std::string> Lines(const std::string& text) {
  return SplitLines(text, "<no CR LF>");
}

// The exit codes of the WM_QUIT messages that the pumps below took from the queue.
std::vector<WPARAM> quit_codes;

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit_codes.push_back(message.wParam);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Serves messages until `done` holds or the (generous) time is up; true when it holds.
template <typename Condition>
bool PumpUntil(Condition done, DWORD timeout_ms = 60000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeout_ms)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    PumpMessages();
  }
  return true;
}

// Stands in for the shell's taskbar button: every call as a line ("normal", "none",
// "error" or "value DONE/TOTAL") with the tick it came at. Window's thread only.
struct TaskbarCalls {
  int opened = 0;  // times the window asked for the button's progress bar
  std::vector<std::string> calls;
  std::vector<DWORD> ticks;
};

class FakeTaskbar final : public TaskbarProgress {
 public:
  explicit FakeTaskbar(TaskbarCalls& record) : record_(record) {}
  void SetState(State state) override {
    static const char* const names[] = {"none", "normal", "error"};
    Add(names[static_cast<int>(state)]);
  }
  void SetValue(std::uint64_t done, std::uint64_t total) override {
    Add("value " + std::to_string(done) + "/" + std::to_string(total));
  }

 private:
  void Add(std::string call) {
    record_.calls.push_back(std::move(call));
    record_.ticks.push_back(GetTickCount());
  }
  TaskbarCalls& record_;
};

class MainWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    OleInitialize(nullptr);
    // What start-up creates before the window opens.
    CreateTextCipher();
    AllocateBucketTable();
    ASSERT_TRUE(MainWindow::RegisterWindowClass(GetModuleHandleA(nullptr)));
    MakeFolder(folder);
  }
  static void TearDownTestSuite() {
    ReleaseBucketTable();
    ReleaseCrcTable();
    DestroyTextCipher();
    OleUninitialize();
  }

  void SetUp() override {
    // A fake stands in for the shell's bar in every test.
    window = std::make_unique<MainWindow>([this](HWND) -> std::unique_ptr<TaskbarProgress> {
      ++taskbar.opened;
      if (!taskbar_exists)
        return nullptr;
      return std::make_unique<FakeTaskbar>(taskbar);
    });
    ASSERT_TRUE(window->Open(GetModuleHandleA(nullptr)));
    hwnd = window->hwnd();
    PumpMessages();
    quit_codes.clear();
  }
  void TearDown() override {
    if (IsWindow(hwnd))
      DestroyWindow(hwnd);
    PumpMessages();
  }

  // A job's thread tells the window of its end after its last log line, and ends only
  // once the window has heard it: then a click may start the next job.
  static bool JobsEnded(const std::set<DWORD>& threads_before) {
    return PumpUntil([&] { return NoThreadSince(GetCurrentProcessId(), threads_before); });
  }

  // What the shell sends once the window's taskbar button exists.
  void AnnounceTaskbarButton() {
    SendMessageA(hwnd, RegisterWindowMessageA("TaskbarButtonCreated"), 0, 0);
  }

  // Runs one job on `path` through the Process button, until the window heard of its end.
  void RunJobOn(const std::string& path) {
    const std::set<DWORD> threads_before = ThreadsOf(GetCurrentProcessId());
    window->SetPathBoxText(path);
    SendMessageA(Control(按钮2), BM_CLICK, 0, 0);
    ASSERT_TRUE(JobsEnded(threads_before));
  }

  HWND Control(int id) const { return GetDlgItem(hwnd, id); }
  std::string Log() const { return Text(Control(编辑框2)); }

  // A key as the program's message loop meets it, with Shift held or not.
  void PressKey(HWND target, UINT key, bool shift = false) {
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE saved = keys[VK_SHIFT];
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
      MSG msg = {target, message, key, message == WM_KEYDOWN ? 1 : 0xC0000001, GetTickCount(), {}};
      if (!window->HandleDialogKeys(msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    keys[VK_SHIFT] = saved;
    SetKeyboardState(keys);
    PumpMessages();
  }

  // The input files of jobs.
  static inline const std::string folder = "main_window_files";

  std::unique_ptr<MainWindow> window;
  HWND hwnd = nullptr;
  TaskbarCalls taskbar;
  bool taskbar_exists = true;
};

TEST_F(MainWindowTest, ControlsStandAsLaidOut) {
  struct Expected {
    int id;
    const char* window_class;
    const char* text;  // null: not checked here
    int left, top, width, height;
    DWORD style, ex_style;
  };
  // WS_CHILD | WS_VISIBLE (0x50000000), WS_TABSTOP 0x10000, WS_CLIPSIBLINGS 0x4000000;
  // edits: ES_READONLY 0x800, ES_AUTOHSCROLL 0x80, multi-line 0x4 | 0x40 | 0x1000 with
  // WS_VSCROLL 0x200000 and WS_EX_CLIENTEDGE 0x200; buttons: BS_CENTER | BS_VCENTER 0xF00.
  const Expected controls[] = {
      {标签1, "Static", "文本文件", 10, 13, 56, 24, 0x50000000, 0},
      {编辑框1, "Edit", "", 61, 14, 223, 20, 0x54010880, 0x200},
      {按钮1, "Button", "浏览", 287, 12, 45, 21, 0x50010F00, 0},
      {按钮2, "Button", "处理", 338, 12, 45, 21, 0x50010F00, 0},
      {编辑框2, "Edit", nullptr, 9, 48, 375, 132, 0x54211844, 0x200},
  };
  const HGDIOBJ gui_font = GetStockObject(DEFAULT_GUI_FONT);
  HWND child = GetWindow(hwnd, GW_CHILD);
  for (const Expected& expected : controls) {
    SCOPED_TRACE(expected.id);
    // In this order among the window's children: the order of Tab.
    ASSERT_EQ(child, Control(expected.id));
    char window_class[32] = {};
    GetClassNameA(child, window_class, sizeof window_class);
    EXPECT_STRCASEEQ(window_class, expected.window_class);
    if (expected.text != nullptr) {
      EXPECT_EQ(Text(child), expected.text);
    }
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, expected.left);
    EXPECT_EQ(rect.top, expected.top);
    EXPECT_EQ(rect.right - rect.left, expected.width);
    EXPECT_EQ(rect.bottom - rect.top, expected.height);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)), expected.style);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE)), expected.ex_style);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(child, WM_GETFONT, 0, 0)), gui_font);
    child = GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(child, nullptr);
  // EM_LIMITTEXT 0 lifts the limit to the largest there is, far beyond the default 32767.
  EXPECT_GT(static_cast<DWORD>(SendMessageA(Control(编辑框1), EM_GETLIMITTEXT, 0, 0)), 0x7FFF0000u);
  EXPECT_GT(static_cast<DWORD>(SendMessageA(Control(编辑框2), EM_GETLIMITTEXT, 0, 0)), 0x7FFF0000u);
}

TEST_F(MainWindowTest, FrameIsFixedCentredAndWithoutIcon) {
  const DWORD style = GetWindowLongA(hwnd, GWL_STYLE);
  const DWORD present_bits[] = {WS_CAPTION, WS_SYSMENU, WS_CLIPCHILDREN, WS_VISIBLE};
  const DWORD absent_bits[] = {WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_THICKFRAME, WS_CHILD, WS_POPUP};
  for (DWORD present : present_bits) {
    EXPECT_EQ(style & present, present) << std::hex << present;
  }
  for (DWORD absent : absent_bits) {
    EXPECT_EQ(style & absent, 0u) << std::hex << absent;
  }
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)), 0x40101u);
  EXPECT_EQ(GetMenu(hwnd), nullptr);
  EXPECT_EQ(GetParent(hwnd), nullptr);

  RECT rect;
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ(rect.right - rect.left, 399);
  EXPECT_EQ(rect.bottom - rect.top, 221);
  EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - 399) / 2);
  EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - 221) / 2);

  EXPECT_EQ(GetClassLongPtrA(hwnd, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd, WM_GETFONT, 0, 0)),
            GetStockObject(DEFAULT_GUI_FONT));
  EXPECT_EQ(SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(Text(hwnd), caption);
}

// The new extended style brings a dialog frame to a window that had none: the client
// area must shrink to it at once, not at some later resize.
TEST(WindowFrameTest, NewStyleTakesEffectAtOnce) {
  // An extended style that draws nothing, since a previous style of 0 stops the change.
  HWND plain = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "STATIC", "", WS_POPUP, 0, 0, 200, 100,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(plain, nullptr);
  // The big icon step fails for a window without one; the frame is set before it.
  AdjustWindowStyle(plain);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(plain, GWL_EXSTYLE)), 0x40101u);
  RECT frame = {0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_POPUP, FALSE, 0x40101);
  ASSERT_GT(frame.right - frame.left, 0);
  RECT client;
  GetClientRect(plain, &client);
  EXPECT_EQ(client.right, 200 - (frame.right - frame.left));
  EXPECT_EQ(client.bottom, 100 - (frame.bottom - frame.top));
  RECT outer;
  GetWindowRect(plain, &outer);
  EXPECT_EQ(outer.right - outer.left, 200);
  DestroyWindow(plain);
}

TEST_F(MainWindowTest, StartsWithTheTwoStartUpLines) {
  EXPECT_EQ(Log(), " -支持文件拖放\r\n -" + second_line + "\r\n");
  EXPECT_EQ(Text(Control(编辑框1)), "");
  // The creation sequence built the checksum table and gave every bucket its storage.
  ASSERT_NE(crc_table, nullptr);
  EXPECT_EQ(crc_table[128], 0xEDB88320u);
  EXPECT_EQ(bucket_table.bucket_capacities[0], first_capacity);
  EXPECT_EQ(bucket_table.bucket_capacities[bucket_count - 1], first_capacity);
}

TEST_F(MainWindowTest, BoxesPaintBlackTextOnWhite) {
  window->SetPathBoxText("X");
  RedrawWindow(hwnd, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  GdiFlush();
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  for (int id : {编辑框1, 编辑框2}) {
    SCOPED_TRACE(id);
    HWND box = Control(id);
    RECT client;
    GetClientRect(box, &client);
    HDC dc = GetDC(box);
    // Below the text (the path box has one line, the log box two).
    EXPECT_EQ(GetPixel(dc, client.right - 3, client.bottom - 2), white);
    bool text_is_black = false;
    for (int y = 0; y < 14 && !text_is_black; ++y) {
      for (int x = 0; x < 40 && !text_is_black; ++x)
        text_is_black = GetPixel(dc, x, y) == black;
    }
    EXPECT_TRUE(text_is_black);
    ReleaseDC(box, dc);
  }
  // The label keeps the window's button face.
  HDC dc = GetDC(hwnd);
  EXPECT_EQ(GetPixel(dc, 12, 34), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(hwnd, dc);
}

TEST_F(MainWindowTest, AppendLandsAtTheEndWhateverTheUserSelected) {
  for (int i = 0; i < 30; ++i)
    window->AppendLog("填充行 " + std::to_string(i));
  HWND log_box = Control(编辑框2);
  SendMessageA(log_box, EM_SETSEL, 3, 12);
  SendMessageA(log_box, WM_VSCROLL, SB_TOP, 0);
  ASSERT_EQ(SendMessageA(log_box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

  window->AppendLog("最后一行");
  const std::string log = Log();
  const std::string last = " -最后一行\r\n";
  ASSERT_GE(log.size(), last.size());
  EXPECT_EQ(log.substr(log.size() - last.size()), last);
  EXPECT_EQ(Lines(log).size(), 2u + 30u + 1u);

  // The selection is gone: the caret stands at the end, after the last CR LF.
  DWORD start = 0, end = 0;
  SendMessageA(log_box, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, end);
  const LRESULT line_count = SendMessageA(log_box, EM_GETLINECOUNT, 0, 0);
  EXPECT_EQ(SendMessageA(log_box, EM_LINEFROMCHAR, start, 0), line_count - 1);
  // And the last line of text is in view.
  EXPECT_GT(SendMessageA(log_box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  const LRESULT last_line_start = SendMessageA(log_box, EM_LINEINDEX, line_count - 2, 0);
  const LRESULT position = SendMessageA(log_box, EM_POSFROMCHAR, last_line_start, 0);
  RECT client;
  GetClientRect(log_box, &client);
  EXPECT_GE(static_cast<short>(HIWORD(position)), 0);
  EXPECT_LT(static_cast<short>(HIWORD(position)), client.bottom);
}

TEST_F(MainWindowTest, AppendsFromAnotherThreadNeverSplitTheWindowsOwn) {
  constexpr int count = 150;
  struct Worker {
    MainWindow* window;
    static DWORD WINAPI Run(LPVOID parameter) {
      auto* self = static_cast<Worker*>(parameter);
      for (int i = 0; i < count; ++i) {
        self->window->AppendLog("工作线程的一行 " + std::to_string(i) + " " +
                                std::string(i % 40, 'w'));
      }
      return 0;
    }
  } worker{window.get()};
  HANDLE thread = CreateThread(nullptr, 0, Worker::Run, &worker, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  for (int i = 0; i < count; ++i) {
    window->AppendLog("窗口线程的一行 " + std::to_string(i) + " " + std::string(i % 30, 'v'));
    PumpMessages();  // takes up the worker's waiting append
  }
  EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }));
  CloseHandle(thread);

  // Every line is one whole append; each thread's lines come in its own order.
  const std::vector<std::string> lines = Lines(Log());
  ASSERT_EQ(lines.size(), 2u + 2 * count);
  int next_worker = 0, next_window = 0;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string worker_line = " -工作线程的一行 " + std::to_string(next_worker) + " " +
                                    std::string(next_worker % 40, 'w');
    const std::string window_line = " -窗口线程的一行 " + std::to_string(next_window) + " " +
                                    std::string(next_window % 30, 'v');
    if (lines[i] == worker_line) {
      ++next_worker;
    } else if (lines[i] == window_line) {
      ++next_window;
    } else {
      ADD_FAILURE() << "line " << i << " is not a whole append: " << lines[i];
      break;
    }
  }
  EXPECT_EQ(next_worker, count);
  EXPECT_EQ(next_window, count);
}

TEST_F(MainWindowTest, TabAndShiftTabCycleThroughTheFourControls) {
  const std::vector<int> order = {编辑框1, 按钮1, 按钮2, 编辑框2};
  ASSERT_EQ(GetFocus(), Control(编辑框1));
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "Shift+Tab" : "Tab");
    for (std::size_t step = 1; step <= order.size(); ++step) {
      PressKey(GetFocus(), VK_TAB, shift);
      const std::size_t at = shift ? (order.size() - step) % order.size() : step % order.size();
      EXPECT_EQ(GetFocus(), Control(order[at])) << "step " << step;
    }
  }
}

TEST_F(MainWindowTest, KeysAndTypingChangeNothingButEscCloses) {
  const std::string log = Log();
  window->SetPathBoxText("C:\\a.txt");
  if (OpenClipboard(hwnd)) {
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    std::memcpy(GlobalLock(block), "pasted", 7);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }
  for (int id : {编辑框1, 编辑框2}) {
    SCOPED_TRACE(id);
    HWND box = Control(id);
    SetFocus(box);
    PressKey(box, VK_RETURN);  // must not press Process
    PressKey(box, 'A');
    PressKey(box, VK_BACK);
    PressKey(box, VK_DELETE);
    SendMessageA(box, WM_CHAR, 'x', 0);
    SendMessageA(box, WM_PASTE, 0, 0);
    SendMessageA(box, WM_CUT, 0, 0);
    PressKey(box, VK_ESCAPE, /*shift=*/true);
    EXPECT_TRUE(IsWindow(hwnd));
  }
  EXPECT_EQ(Text(Control(编辑框1)), "C:\\a.txt");
  EXPECT_EQ(Log(), log);
  EXPECT_TRUE(quit_codes.empty());

  // The window is gone and the message loop told to end, with 0.
  PressKey(Control(编辑框2), VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
  EXPECT_EQ(quit_codes, std::vector<WPARAM>{0});
}

TEST_F(MainWindowTest, ProcessLogsTheLaunchFirstAndRefusesASecondJob) {
  HWND process = Control(按钮2);
  const std::set<DWORD> threads_before = ThreadsOf(GetCurrentProcessId());
  ASSERT_EQ(threads_before.count(GetCurrentThreadId()), 1u);
  const std::string start_up = Log();
  // The job waits for this thread to read it the path box, so it is surely still running
  // at the second click.
  SendMessageA(process, BM_CLICK, 0, 0);
  SendMessageA(process, BM_CLICK, 0, 0);
  const std::string launched = start_up + " -\r\n -开始读入文件...\r\n";
  const std::string refused = launched + " -错误-正在处理上一个文件,请稍候...\r\n";
  EXPECT_EQ(Log(), refused);

  const std::string finished = refused + " -错误-文件路径不能为空\r\n";
  ASSERT_TRUE(PumpUntil([&] { return Log() == finished; })) << Log();
  // Once the window has heard of the job's end, a click starts a job again.
  ASSERT_TRUE(JobsEnded(threads_before));
  SendMessageA(process, BM_CLICK, 0, 0);
  EXPECT_EQ(Log(), finished + " -\r\n -开始读入文件...\r\n");
  EXPECT_TRUE(PumpUntil([&] { return Lines(Log()).back() == " -错误-文件路径不能为空"; }));
  EXPECT_TRUE(JobsEnded(threads_before));
}

// A whole job on the taskbar button: the normal state, figures rising to the whole at
// least a tenth of a second apart (the last one may follow at once, at the end), then no
// progress once the completion line is there.
TEST_F(MainWindowTest, TaskbarButtonShowsAJobFromStartToEnd) {
  const std::string path = folder + "\\words.txt";
  std::string content;
  for (int i = 0; i < 1000000; ++i)
    content += std::to_string(i % 700000) + "\r\n";
  WriteFileBytes(path, content);
  AnnounceTaskbarButton();
  RunJobOn(path);
  EXPECT_EQ(Lines(Log()).back(), " -文件写出完成 - " + path + "_OK.txt...");

  const std::vector<std::string>& calls = taskbar.calls;
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front(), "normal");
  EXPECT_EQ(calls[calls.size() - 2], "value 1000/1000");
  EXPECT_EQ(calls.back(), "none");
  std::uint64_t last = 0;
  for (std::size_t i = 1; i + 1 < calls.size(); ++i) {
    SCOPED_TRACE(calls[i]);
    std::uint64_t done = 0, total = 0;
    ASSERT_EQ(std::sscanf(calls[i].c_str(), "value %llu/%llu", &done, &total), 2);
    EXPECT_EQ(total, 1000u);
    EXPECT_GE(done, last);
    last = done;
    if (i >= 2 && i + 2 < calls.size()) {
      EXPECT_GE(taskbar.ticks[i] - taskbar.ticks[i - 1], 80u);
    }
  }
}

// Figures that come faster than the bar is drawn are held back, the latest kept.
TEST_F(MainWindowTest, TaskbarButtonTakesAFigureAtMostTenTimesASecond) {
  AnnounceTaskbarButton();
  std::atomic<int> shown{0};
  struct Poster {
    MainWindow* window;
    std::atomic<int>* shown;
    int posted = 0;
    static DWORD WINAPI Run(LPVOID parameter) {
      auto* self = static_cast<Poster*>(parameter);
      while (self->shown->load() < 5)
        self->window->Progress(++self->posted % 1000);
      return 0;
    }
  } poster{window.get(), &shown};
  HANDLE thread = CreateThread(nullptr, 0, Poster::Run, &poster, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(PumpUntil([&] {
    shown.store(static_cast<int>(taskbar.calls.size()) - 1);  // after "normal"
    return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
  }));
  shown.store(5);  // stops it also when the figures never came through
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  ASSERT_GE(taskbar.calls.size(), 6u);
  EXPECT_GT(poster.posted, 100);
  for (std::size_t i = 2; i < taskbar.calls.size(); ++i)
    EXPECT_GE(taskbar.ticks[i] - taskbar.ticks[i - 1], 80u) << taskbar.calls[i];
}

TEST_F(MainWindowTest, TaskbarButtonTurnsRedWhenTheWriteFails) {
  const std::string path = folder + "\\blocked.txt";
  WriteFileBytes(path, "a\r\nb\r\na\r\n");
  RemoveFile(path + "_OK.txt");
  MakeFolder(path + "_OK.txt");  // a folder cannot be replaced by the output
  AnnounceTaskbarButton();
  RunJobOn(path);
  EXPECT_EQ(Lines(Log()).back(), " -文件写出失败,请确定有磁盘权限,或请重试...");
  ASSERT_GE(taskbar.calls.size(), 3u);
  EXPECT_EQ(taskbar.calls.front(), "normal");
  EXPECT_EQ(taskbar.calls.back(), "error");
  // It stays red through a refusal, until the next job shows its progress.
  const std::size_t red = taskbar.calls.size();
  RunJobOn("");
  EXPECT_EQ(taskbar.calls.size(), red);
  RemoveFolder(path + "_OK.txt");
  RunJobOn(path);
  ASSERT_GT(taskbar.calls.size(), red);
  EXPECT_EQ(taskbar.calls[red], "normal");
  EXPECT_EQ(taskbar.calls.back(), "none");
}

// No file to process, or a job already running: not a single call to the button.
TEST_F(MainWindowTest, RefusalsShowNoProgress) {
  WriteFileBytes(folder + "\\empty.txt", "");
  AnnounceTaskbarButton();
  for (const std::string& path :
       {std::string(), folder + "\\empty.txt", folder + "\\missing.txt"}) {
    SCOPED_TRACE(path);
    const std::set<DWORD> threads_before = ThreadsOf(GetCurrentProcessId());
    window->SetPathBoxText(path);
    // The job waits for this thread to read it the path box: the second click is refused.
    SendMessageA(Control(按钮2), BM_CLICK, 0, 0);
    SendMessageA(Control(按钮2), BM_CLICK, 0, 0);
    ASSERT_TRUE(JobsEnded(threads_before));
  }
  EXPECT_EQ(taskbar.calls, std::vector<std::string>{});
}

// Before Windows 7, or when the shell never announces the button, or its bar cannot be
// had, a job runs and logs as ever.
TEST_F(MainWindowTest, WithoutATaskbarButtonJobsRunAsEver) {
  const std::string path = folder + "\\plain.txt";
  WriteFileBytes(path, "a\r\nb\r\na\r\n");
  const std::string start_up = Log();
  RunJobOn(path);
  EXPECT_EQ(taskbar.opened, 0);
  taskbar_exists = false;
  AnnounceTaskbarButton();
  RunJobOn(path);
  EXPECT_EQ(taskbar.opened, 1);
  EXPECT_EQ(taskbar.calls, std::vector<std::string>{});
  const std::vector<std::string> lines = Lines(Log().substr(start_up.size()));
  const std::string done = " -文件写出完成 - " + path + "_OK.txt...";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), done), 2);
}

// The shell's own bar, where Wine or Windows has one, takes the calls.
TEST_F(MainWindowTest, TheShellsBarTakesTheCalls) {
  std::unique_ptr<TaskbarProgress> bar = OpenTaskbarProgress(hwnd);
  if (bar == nullptr)
    GTEST_SKIP() << "no taskbar list here";
  bar->SetState(TaskbarProgress::State::normal);
  bar->SetValue(500, 1000);
  bar->SetState(TaskbarProgress::State::error);
  bar->SetState(TaskbarProgress::State::none);
}

}  // namespace
