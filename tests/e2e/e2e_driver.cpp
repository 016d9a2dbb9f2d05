// The end-to-end driver: starts a TxtDedup.exe, drives its window from outside and checks
// the log and the output file.
//   e2e_test.exe PROGRAM [GoogleTest flags]     the tests, on the program file PROGRAM
//   e2e_test.exe PROGRAM --time WORD_LIST       times one job through the window
//   e2e_test.exe PROGRAM --demo WORD_LIST SCREENSHOT.bmp
//     runs one job on a word list, prints the log as UTF-8, saves a screenshot and
//     closes the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "dialog_support.h"
#include "driver_support.h"
#include "support/test_files.h"
#include "txtdedup_version.h"

namespace {

using driver::busy_line;
using driver::done_prefix;
using driver::IsClosingLine;
using driver::Program;

// The program under test, from the first argument.
std::string program_file;
std::string program_folder;

const std::vector<std::string> start_up_lines = {" -支持文件拖放",
                                                 " -选择或拖入txt文件,然后点击处理"};

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The filter's time, with plain digits, becomes "#".
std::string WithoutTime(const std::string& line) {
  const std::string prefix = " -去除重复用时:", suffix = "毫秒";
  if (!StartsWith(line, prefix) || line.size() <= prefix.size() + suffix.size() ||
      line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return line;
  }
  const std::string digits =
      line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos)
    return line;
  return prefix + "#" + suffix;
}

// The lines one job logs from its launch on, for a file that it processes to the end.
std::vector<std::string> JobLines(const std::string& input, int line_count, int kept_count) {
  return {" -",
          " -开始读入文件...",
          " -文件读入完成...",
          " -开始去除重复,请等待...",
          " -原文件行数:" + std::to_string(line_count),
          " -处理后行数:" + std::to_string(kept_count),
          " -去除重复用时:#毫秒",
          "",
          " -",
          " -开始写出文件...",
          done_prefix + input + "_OK.txt..."};
}

std::vector<std::string> Slice(const std::vector<std::string>& lines, std::size_t from) {
  std::vector<std::string> slice;
  for (std::size_t i = from; i < lines.size(); ++i)
    slice.push_back(WithoutTime(lines[i]));
  return slice;
}

// A word list long enough to keep a job busy for a while: `count` lines, line i the
// same as line i % distinct, so the first `distinct` lines are kept.
struct LongList {
  static constexpr int count = 2000000;
  static constexpr int distinct = 1500000;
  std::string input, kept;

  static std::string Line(int i) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%07d", i);
    return std::string("词条") + digits + "\r\n";
  }
  void Write(const std::string& path) {
    input = path;
    std::string bytes, first;
    bytes.reserve(count * 13);
    for (int i = 0; i < count; ++i)
      bytes += Line(i % distinct);
    kept = bytes.substr(0, distinct * Line(0).size());
    WriteFileBytes(path, bytes);
  }
};

class EndToEndTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    folder = std::string(current) + "\\e2e_files";
    MakeFolder(folder);
    long_list.Write(folder + "\\长词表.txt");
  }
  static void TearDownTestSuite() {
    RemoveFile(long_list.input);
    RemoveFile(long_list.input + "_OK.txt");
  }

  static std::string folder;
  static LongList long_list;
  driver::UnmanagedWindowUnderWine unmanaged;  // before any program starts
};

std::string EndToEndTest::folder;
LongList EndToEndTest::long_list;

TEST_F(EndToEndTest, ProcessesAWordListAndLogsEveryStage) {
  Program program;
  ASSERT_TRUE(program.Start(program_file));
  const std::string input = folder + "\\词表.txt";
  // Repeats, an empty line, and lines that differ only in case or a trailing blank.
  WriteFileBytes(input, "苹果\r\n香蕉\r\napple\r\n苹果\r\n\r\nApple\r\n香蕉 \r\n橙子\r\napple\r\n");
  RemoveFile(input + "_OK.txt");

  const std::set<DWORD> threads_before = program.Threads();
  program.SetPath(input);
  program.Click(按钮2);
  ASSERT_GE(program.WaitForLineWhere(IsClosingLine), 0);
  std::vector<std::string> expected = start_up_lines;
  for (const std::string& line : JobLines(input, 9, 6))
    expected.push_back(line);
  EXPECT_EQ(Slice(program.LogLines(), 0), expected);
  EXPECT_EQ(ReadFileBytes(input + "_OK.txt"),
            "苹果\r\n香蕉\r\napple\r\nApple\r\n香蕉 \r\n橙子\r\n");

  // A second job on the same file: its lines follow the first job's, and the output is
  // made anew.
  ASSERT_TRUE(program.WaitForThreadsSince(threads_before));
  program.Click(按钮2);
  ASSERT_GE(program.WaitForLineWhere(IsClosingLine, expected.size()), 0);
  for (const std::string& line : JobLines(input, 9, 6))
    expected.push_back(line);
  EXPECT_EQ(Slice(program.LogLines(), 0), expected);
  EXPECT_EQ(ReadFileBytes(input + "_OK.txt"),
            "苹果\r\n香蕉\r\napple\r\nApple\r\n香蕉 \r\n橙子\r\n");

  program.Post(WM_CLOSE);
  EXPECT_EQ(program.WaitForExit(), 0u);
  RemoveFile(input);
  RemoveFile(input + "_OK.txt");
}

// The lists Windows' own tools write: Notepad's UTF-8, whose lines ending in a Chinese
// character of three bytes the two-byte rule would join, and PowerShell's UTF-16.
TEST_F(EndToEndTest, UnicodeWordListsComeOutInTheirOwnEncoding) {
  auto utf16le = [](const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  };
  const struct {
    const char* name;
    std::string content;
    int lines, kept;
    std::string output;
  } cases[] = {
      {"UTF-8词表.txt", u8"桃\r\n苹果\r\n桃\r\n\r\n梨子树\r\n苹果\r\n", 6, 3,
       u8"桃\r\n苹果\r\n梨子树\r\n"},
      {"UTF-16词表.txt", utf16le(u"桃\r\n苹果\r\n桃\r\n梨\r\n"), 4, 3,
       utf16le(u"桃\r\n苹果\r\n梨\r\n")},
  };
  Program program;
  ASSERT_TRUE(program.Start(program_file));
  std::size_t from = start_up_lines.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = folder + "\\" + c.name;
    WriteFileBytes(input, c.content);
    RemoveFile(input + "_OK.txt");
    const std::set<DWORD> threads_before = program.Threads();
    program.SetPath(input);
    program.Click(按钮2);
    ASSERT_GE(program.WaitForLineWhere(IsClosingLine, from), 0);
    EXPECT_EQ(Slice(program.LogLines(), from), JobLines(input, c.lines, c.kept));
    EXPECT_EQ(ReadFileBytes(input + "_OK.txt"), c.output);
    ASSERT_TRUE(program.WaitForThreadsSince(threads_before));
    from = program.LogLines().size();
    RemoveFile(input);
    RemoveFile(input + "_OK.txt");
  }
  program.Post(WM_CLOSE);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST_F(EndToEndTest, EmptyPathBoxLogsTheLaunchThenTheError) {
  Program program;
  ASSERT_TRUE(program.Start(program_file));
  const std::set<DWORD> threads_before = program.Threads();
  program.Click(按钮2);
  ASSERT_GE(program.WaitForLine(" -错误-文件路径不能为空"), 0);
  ASSERT_TRUE(program.WaitForThreadsSince(threads_before));  // nothing more may follow
  const std::vector<std::string> expected = {" -", " -开始读入文件...", " -错误-文件路径不能为空"};
  EXPECT_EQ(Slice(program.LogLines(), 2), expected);
  program.Post(WM_CLOSE);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST_F(EndToEndTest, ClickDuringAJobIsRefusedAndTheWindowStaysResponsive) {
  Program program;
  ASSERT_TRUE(program.Start(program_file));
  RemoveFile(long_list.input + "_OK.txt");
  const std::set<DWORD> threads_before = program.Threads();
  program.SetPath(long_list.input);
  program.Click(按钮2);
  program.Click(按钮2);
  // The window's thread answers while the job runs (not hung: it takes up messages).
  DWORD_PTR result = 0;
  EXPECT_TRUE(
      SendMessageTimeoutA(program.window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 60000, &result));

  const int done = program.WaitForLineWhere(IsClosingLine);
  ASSERT_GE(done, 0);
  const std::vector<std::string> lines = program.LogLines();
  std::vector<std::string> job_lines;  // the log without the refusal
  int refusals = 0;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (lines[i] == busy_line) {
      ++refusals;
      EXPECT_GT(i, 3u) << "refused before the launch line";
    } else {
      job_lines.push_back(WithoutTime(lines[i]));
    }
  }
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(job_lines, JobLines(long_list.input, LongList::count, LongList::distinct));
  EXPECT_EQ(ReadFileBytes(long_list.input + "_OK.txt"), long_list.kept);

  // Once the job is over, a click starts the next one.
  ASSERT_TRUE(program.WaitForThreadsSince(threads_before));
  program.SetPath("");
  program.Click(按钮2);
  ASSERT_GE(program.WaitForLine(" -错误-文件路径不能为空", lines.size()), 0);
  const std::vector<std::string> next = {" -", " -开始读入文件...", " -错误-文件路径不能为空"};
  EXPECT_EQ(Slice(program.LogLines(), lines.size()), next);
  program.Post(WM_CLOSE);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST_F(EndToEndTest, EveryWayOfClosingEndsWithExitCodeZero) {
  struct Way {
    const char* name;
    UINT message;
    WPARAM wparam;
    bool to_path_box;
  };
  const Way ways[] = {
      {"Esc in the path box", WM_KEYDOWN, VK_ESCAPE, true},
      {"close button", WM_SYSCOMMAND, SC_CLOSE, false},
      {"WM_CLOSE", WM_CLOSE, 0, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Program program;
    ASSERT_TRUE(program.Start(program_file));
    program.Post(way.message, way.wparam, way.message == WM_KEYDOWN ? 1 : 0,
                 way.to_path_box ? program.Control(编辑框1) : nullptr);
    EXPECT_EQ(program.WaitForExit(), 0u);
  }
}

TEST_F(EndToEndTest, ClosingDuringAJobEndsAtOnceAndLeavesNoPartialOutput) {
  // Twice a line longer than the write block, which goes out in one long write.
  const std::string long_line_input = folder + "\\长行.txt";
  const std::string long_line(48 << 20, 'x');
  WriteFileBytes(long_line_input, long_line + "\r\n" + long_line + "\r\n");
  const struct {
    const char* name;
    std::string input, kept, stage;  // closed once the log shows `stage`
  } cases[] = {
      {"right after the click", long_list.input, long_list.kept, ""},
      {"while filtering", long_list.input, long_list.kept, " -开始去除重复,请等待..."},
      {"once writing has begun", long_list.input, long_list.kept, " -开始写出文件..."},
      {"while writing a long line", long_line_input, long_line + "\r\n", " -开始写出文件..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = c.input + "_OK.txt";
    WriteFileBytes(output, "earlier\r\n");
    Program program;
    ASSERT_TRUE(program.Start(program_file));
    program.SetPath(c.input);
    program.Click(按钮2);
    if (!c.stage.empty())
      program.WaitForLine(c.stage);
    program.Post(WM_CLOSE);
    EXPECT_EQ(program.WaitForExit(), 0u);
    // The earlier output, or the new one whole: never a part.
    const std::string left = ReadFileBytes(output);
    EXPECT_TRUE(left == "earlier\r\n" || left == c.kept) << left.size() << " bytes";
  }
  RemoveFile(long_line_input);
  RemoveFile(long_line_input + "_OK.txt");
}

TEST_F(EndToEndTest, RelativePathsNameFilesInTheProgramsFolder) {
  // The program sets its current directory to its own folder, wherever it was started.
  const std::string input = program_folder + "\\相对路径.txt";
  WriteFileBytes(input, "b\r\na\r\nb\r\n");
  RemoveFile(input + "_OK.txt");
  Program program;
  ASSERT_TRUE(program.Start(program_file));
  program.SetPath("相对路径.txt");
  program.Click(按钮2);
  EXPECT_GE(program.WaitForLine(done_prefix + "相对路径.txt_OK.txt..."), 0);
  EXPECT_EQ(ReadFileBytes(input + "_OK.txt"), "b\r\na\r\n");
  program.Post(WM_CLOSE);
  EXPECT_EQ(program.WaitForExit(), 0u);
  RemoveFile(input);
  RemoveFile(input + "_OK.txt");
}

// Explorer's drop on the icon, Send To and Open with start the program with the file's
// path. It lands in the path box as Browse would put it there, and nothing starts.
TEST_F(EndToEndTest, TheFirstArgumentIsInThePathBoxAndWaitsForProcess) {
  TempFolder folder("命令行");
  const std::string input = folder.File("词表 一.txt");
  const std::string output = folder.File("词表 一.txt_OK.txt");
  WriteFileBytes(input, "北京\r\n上海\r\n北京\r\n");
  RemoveFile(output);
  struct Case {
    const char* name;
    std::string arguments, path_box;
  };
  const Case cases[] = {
      {"quoted, with a second argument", "\"" + input + "\" \"" + folder.File("二.txt") + "\"",
       input},
      {"relative to where it started, missing, not .txt", "缺少的文件.doc",
       folder.File("缺少的文件.doc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program;
    ASSERT_TRUE(program.Start(program_file, folder.path(), c.arguments));
    ASSERT_TRUE(program.Sync());  // start-up is done once the loop serves messages
    EXPECT_EQ(program.Text(program.Control(编辑框1)), c.path_box);
    EXPECT_EQ(program.LogLines(), start_up_lines);
    EXPECT_FALSE(FileExists(output));
    program.Post(WM_CLOSE);
    EXPECT_EQ(program.WaitForExit(), 0u);
  }

  Program program;
  ASSERT_TRUE(program.Start(program_file, folder.path(), "\"" + input + "\""));
  program.Click(按钮2);
  EXPECT_GE(program.WaitForLine(done_prefix + output + "..."), 0);
  EXPECT_EQ(ReadFileBytes(output), "北京\r\n上海\r\n");
  program.Post(WM_CLOSE);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

// Read with the wide calls, the window shows the program's own characters, whatever the
// system's code page: make test runs these in code pages 936, 1252 and 932.
TEST_F(EndToEndTest, TheWindowsTextsAreTheSameInEveryCodePage) {
  if (const char* code_page = std::getenv("TXTDEDUP_CODE_PAGE")) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(code_page))) << "the locale did not take";
  }
  Program program;
  ASSERT_TRUE(program.Start(program_file));
  ASSERT_TRUE(program.Sync());
  EXPECT_EQ(program.WideText(program.window()), L"文本去重工具 v1.0");
  EXPECT_EQ(program.WideText(program.Control(标签1)), L"文本文件");
  EXPECT_EQ(program.WideText(program.Control(按钮1)), L"浏览");
  EXPECT_EQ(program.WideText(program.Control(按钮2)), L"处理");
  EXPECT_EQ(program.WideText(program.Control(编辑框2)),
            L" -支持文件拖放\r\n -选择或拖入txt文件,然后点击处理\r\n");
  program.Post(WM_CLOSE);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

namespace wide {

// The test's own file calls on names outside every ANSI code page, long ones included.
std::wstring Long(const std::wstring& path) {
  return path.size() < MAX_PATH ? path : L"\\\\?\\" + path;
}
void Write(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}
std::string Read(const std::wstring& path) {
  HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return "<missing>";
  std::string bytes(4096, '\0');
  DWORD got = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  bytes.resize(got);
  return bytes;
}
void Remove(const std::wstring& path) {
  DeleteFileW(Long(path).c_str());
}

}  // namespace wide

// Names that no ANSI code page holds, and a path past MAX_PATH, through the window: the
// path box, the input, the temporary output and its move, and the log's last line.
TEST_F(EndToEndTest, AnyFileNameAndLongPathsFromEndToEnd) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring base =
      std::wstring(temp) + L"宽路径_" + std::to_wstring(GetCurrentProcessId());
  std::wstring deep = base;
  std::vector<std::wstring> folders = {base};
  while (deep.size() < 280) {
    deep += L"\\" + std::wstring(40, L'd');
    folders.push_back(deep);
  }
  for (const std::wstring& folder : folders)
    CreateDirectoryW(wide::Long(folder).c_str(), nullptr);

  const std::wstring inputs[] = {base + L"\\단어 목록.txt", base + L"\\words 😀.txt",
                                 deep + L"\\长路径.txt"};
  Program program;
  ASSERT_TRUE(program.Start(program_file));
  std::size_t from = start_up_lines.size();
  for (const std::wstring& input : inputs) {
    SCOPED_TRACE(driver::CodePageFromWide(CP_UTF8, input));
    const std::wstring output = input + L"_OK.txt";
    wide::Write(input, "b\r\na\r\nb\r\n");
    wide::Remove(output);
    program.SetWideText(program.Control(编辑框1), input);
    const std::set<DWORD> threads_before = program.Threads();
    program.Click(按钮2);
    const int closing = program.WaitForLineWhere(IsClosingLine, from);
    ASSERT_GE(closing, 0);
    ASSERT_TRUE(program.WaitForThreadsSince(threads_before));  // so the next click is no busy one
    from = static_cast<std::size_t>(closing) + 1;
    const std::wstring log = program.WideText(program.Control(编辑框2));
    EXPECT_NE(log.find(L" -文件写出完成 - " + output + L"...\r\n"), std::wstring::npos);
    EXPECT_EQ(wide::Read(output), "b\r\na\r\n");
    wide::Remove(input);
    wide::Remove(output);
  }
  program.Post(WM_CLOSE);
  EXPECT_EQ(program.WaitForExit(), 0u);
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    RemoveDirectoryW(wide::Long(*folder).c_str());
}

// Browse through the real dialog. The program starts in a folder of the driver's, so
// the dialog's folder can only come from the program's own.

TEST_F(EndToEndTest, BrowseOpensInTheProgramsFolderAndGivingUpChangesNothing) {
  TempFolder elsewhere("浏览_放弃");
  const std::string existing = elsewhere.File("词表.txt");
  WriteFileBytes(existing, "a\r\n");
  Program program;
  ASSERT_TRUE(program.Start(program_file, elsewhere.path()));

  for (const DialogClosing& way : dialog_closings) {
    SCOPED_TRACE(way.name);
    const HWND dialog = driver::OpenBrowseDialog(program);
    ASSERT_NE(dialog, nullptr) << "no dialog owned by the main window";
    EXPECT_FALSE(IsWindowEnabled(program.window())) << "the dialog must be modal";
    EXPECT_EQ(driver::ShownFolder(dialog), program_folder);
    EXPECT_EQ(program.Text(FileNameField(dialog)), "") << "nothing chosen yet";
    program.SetText(FileNameField(dialog), existing);  // typed, then given up
    way.close(dialog);
    ASSERT_TRUE(driver::WaitUntilBrowseEnds(program, dialog));
    EXPECT_EQ(program.Text(program.Control(编辑框1)), "");
    EXPECT_EQ(program.LogLines(), start_up_lines);
  }
  program.Post(WM_CLOSE);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST_F(EndToEndTest, ABrowsedWordListIsOfferedAgainAndProcessed) {
  TempFolder folder("浏览_词表");
  const std::string input = folder.File("词表.txt");
  const std::string output = folder.File("词表.txt_OK.txt");
  WriteFileBytes(input, "北京\r\n上海\r\n北京\r\n\r\n广州\r\n上海\r\n");
  Program program;
  ASSERT_TRUE(program.Start(program_file, folder.path()));

  {
    SCOPED_TRACE("choosing the word list");
    const HWND dialog = driver::OpenBrowseDialog(program);
    ASSERT_NE(dialog, nullptr);
    program.SetText(FileNameField(dialog), input);
    PressButton(dialog, IDOK);
    ASSERT_TRUE(driver::WaitUntilBrowseEnds(program, dialog));
    EXPECT_EQ(program.Text(program.Control(编辑框1)), input);
    EXPECT_EQ(program.LogLines(), start_up_lines);
  }
  {
    SCOPED_TRACE("a missing name, then Cancel");
    const HWND dialog = driver::OpenBrowseDialog(program);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(driver::OfferedPath(program, dialog), input);
    program.SetText(FileNameField(dialog), "不存在的词表.txt");
    PressButton(dialog, IDOK);
    const HWND complaint = WaitForMessageBoxOf(dialog);
    EXPECT_NE(complaint, nullptr) << "no message about the missing file";
    if (complaint != nullptr) {
      PressButton(complaint, IDOK);
      EXPECT_TRUE(WaitUntilClosed(complaint));
    }
    EXPECT_TRUE(IsWindow(dialog) && IsWindowVisible(dialog)) << "a missing file was confirmed";
    PressButton(dialog, IDCANCEL);
    ASSERT_TRUE(driver::WaitUntilBrowseEnds(program, dialog));
    EXPECT_EQ(program.Text(program.Control(编辑框1)), input);
    EXPECT_EQ(program.LogLines(), start_up_lines);
  }

  program.Click(按钮2);
  ASSERT_GE(program.WaitForLineWhere(IsClosingLine), 0);
  std::vector<std::string> expected = start_up_lines;
  for (const std::string& line : JobLines(input, 6, 3))
    expected.push_back(line);
  EXPECT_EQ(Slice(program.LogLines(), 0), expected);
  EXPECT_EQ(ReadFileBytes(output), "北京\r\n上海\r\n广州\r\n");
  program.Post(WM_CLOSE);
  EXPECT_EQ(program.WaitForExit(), 0u);
}

// The version resource: its numbers and texts follow the project's version, its first
// block is Chinese (PRC) like the resource's own language tag, an English one follows.
TEST(ProgramFileTest, VersionInformationIsChineseFirstAndFollowsTheVersion) {
  const DWORD size = GetFileVersionInfoSizeA(program_file.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::string info(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(program_file.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  const unsigned numbers[] = {TXTDEDUP_VERSION_NUMBERS};
  EXPECT_EQ(fixed->dwFileVersionMS, numbers[0] << 16 | numbers[1]);
  EXPECT_EQ(fixed->dwFileVersionLS, numbers[2] << 16 | numbers[3]);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  WORD* translations = nullptr;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translations), &length));
  ASSERT_EQ(length, 8u);
  EXPECT_EQ(translations[0], 0x0804);
  EXPECT_EQ(translations[2], 0x0409);

  const auto value_of = [&info](const std::string& block, const std::string& name) {
    const std::string path = "\\StringFileInfo\\" + block + "\\" + name;
    char* value = nullptr;
    UINT value_length = 0;
    return VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value),
                          &value_length)
               ? std::string(value)
               : std::string("(none)");
  };
  struct Field {
    const char* block;
    const char* name;
    const char* contains;
  };
  const Field fields[] = {
      {"080404b0", "ProductName", "TxtDedup"},
      {"080404b0", "FileDescription", "重复行"},
      {"080404b0", "LegalCopyright", "MIT"},
      {"040904b0", "ProductName", "TxtDedup"},
      {"040904b0", "FileDescription", "repeated lines"},
      {"040904b0", "LegalCopyright", "MIT"},
  };
  for (const Field& field : fields) {
    EXPECT_NE(value_of(field.block, field.name).find(field.contains), std::string::npos)
        << field.block << " " << field.name << ": " << value_of(field.block, field.name);
  }
  for (const char* block : {"080404b0", "040904b0"}) {
    for (const char* name : {"FileVersion", "ProductVersion"})
      EXPECT_EQ(value_of(block, name), TXTDEDUP_VERSION_TEXT) << block << " " << name;
  }
}

// Explorer's icon, and the language tag of the resources.
TEST(ProgramFileTest, ResourcesAreChineseAndHoldAnIcon) {
  const HMODULE program = LoadLibraryExA(program_file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr);
  const WORD chinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
  EXPECT_NE(FindResourceExA(program, RT_VERSION, MAKEINTRESOURCEA(1), chinese), nullptr);
  EXPECT_NE(FindResourceExA(program, RT_GROUP_ICON, MAKEINTRESOURCEA(1), chinese), nullptr);
  FreeLibrary(program);
}

// The caption and the second start-up line are built in only enciphered; the program shows
// them, so finding them among its bytes would mean the cipher was skipped.
TEST(ProgramFileTest, StartupTextsAreNotAmongItsBytes) {
  const std::string bytes = ReadFileBytes(program_file);
  ASSERT_GT(bytes.size(), 100000u);
  for (const std::string plain : {"文本去重工具", "选择或拖入txt文件"}) {
    EXPECT_EQ(bytes.find(plain), std::string::npos) << plain;
  }
}

// Closes the window at the end of a demonstration run and reports how it ended.
int RunDemo(const std::string& word_list, const std::string& screenshot) {
  SetConsoleOutputCP(CP_UTF8);
  driver::UnmanagedWindowUnderWine unmanaged;
  Program program;
  if (!program.Start(program_file)) {
    std::fprintf(stderr, "TxtDedup.exe did not open its window\n");
    return 1;
  }
  const std::set<DWORD> threads_before = program.Threads();
  program.SetPath(PlatformPath(word_list));
  program.Click(按钮2);
  const bool closed = program.WaitForLineWhere(IsClosingLine, 2) >= 0;
  program.WaitForThreadsSince(threads_before);
  program.Repaint();
  for (const std::string& line : program.LogLines()) {
    std::printf("%s\n", driver::GbkToUtf8(line).c_str());
  }
  std::fflush(stdout);
  const bool saved = program.SaveScreenshot(PlatformPath(screenshot));
  if (!saved)
    std::fprintf(stderr, "could not save the screenshot\n");
  program.Post(WM_CLOSE);
  const DWORD exit_code = program.WaitForExit();
  std::printf("TxtDedup.exe ended with exit code %ld\n", static_cast<long>(exit_code));
  return closed && saved && exit_code == 0 ? 0 : 1;
}

// Times one job through the window, from the click to the closing line, and meanwhile
// keeps asking the window for an answer, to see how long it ever keeps one waiting.
int RunTiming(const std::string& word_list) {
  Program program;
  if (!program.Start(program_file)) {
    std::fprintf(stderr, "TxtDedup.exe did not open its window\n");
    return 1;
  }
  program.SetPath(PlatformPath(word_list));
  LARGE_INTEGER frequency, clicked, now;
  QueryPerformanceFrequency(&frequency);
  auto milliseconds = [&](LARGE_INTEGER from, LARGE_INTEGER to) {
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / frequency.QuadPart;
  };
  QueryPerformanceCounter(&clicked);
  program.Click(按钮2);
  double slowest_answer = 0;
  bool closed = false;
  while (!closed && !program.Exited()) {
    LARGE_INTEGER asked;
    QueryPerformanceCounter(&asked);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(program.window(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
    QueryPerformanceCounter(&now);
    slowest_answer = std::max(slowest_answer, milliseconds(asked, now));
    const std::vector<std::string> lines = program.LogLines();
    closed = !lines.empty() && IsClosingLine(lines.back());
  }
  QueryPerformanceCounter(&now);
  std::printf("click to closing line: %.1f ms\nslowest answer meanwhile: %.1f ms\n",
              milliseconds(clicked, now), slowest_answer);
  program.Post(WM_CLOSE);
  return closed && program.WaitForExit(60000) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);  // takes its own flags out
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: e2e_test PROGRAM [--time WORD_LIST | --demo WORD_LIST SHOT.bmp]\n");
    return 2;
  }
  // Whole, since the tests compare the folders the program shows with the program's.
  char whole[MAX_PATH];
  const DWORD length = GetFullPathNameA(PlatformPath(argv[1]).c_str(), MAX_PATH, whole, nullptr);
  program_file = length > 0 && length < MAX_PATH ? whole : PlatformPath(argv[1]);
  program_folder = program_file.substr(0, program_file.rfind('\\'));
  if (argc == 4 && std::string(argv[2]) == "--time")
    return RunTiming(argv[3]);
  if (argc == 5 && std::string(argv[2]) == "--demo")
    return RunDemo(argv[3], argv[4]);
  if (argc != 2) {
    std::fprintf(stderr, "unknown arguments after the program\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
