#include "window/file_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts/program_texts.h"
#include "window/file_dialog_driver.h"
#include "window/file_drag_source.h"

namespace {

// Records what choosing a file does to the main window.
class RecordingHost final : public FileSelectionHost {
 public:
  // Every call is kept, not just the last text, so a second or unwanted call shows up in the
  // comparison.
  std::vector<std::string> path_box_texts;
  std::vector<std::string> log;
  HWND owner = nullptr;

  void SetPathBoxText(const std::string& text) override { path_box_texts.push_back(text); }
  void AppendLog(const std::string& message) override { log.push_back(message); }
  HWND DialogOwner() override { return owner; }
};

const std::vector<std::string> refused = {texts::only_txt_files};

TEST(OnFileDropped, AcceptsExactlyTheTxtEnding) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {u8"C:\\in\\words.txt", true},
      {u8"C:\\资料\\词表.txt", true},
      {u8"C:\\folder.txt", true},  // a folder's path: only the ending is looked at
      {".txt", true},
      {u8"C:\\in\\WORDS.TXT", false},
      {u8"C:\\in\\words.Txt", false},
      {u8"C:\\in\\words.txt ", false},
      {u8"C:\\in\\words.text", false},
      {u8"C:\\a.txt\r\nC:\\b.txt\r\n", false},
      {"txt", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    RecordingHost host;
    OnFileDropped(host, c.text);
    if (c.accepted) {
      EXPECT_EQ(host.path_box_texts, std::vector<std::string>{c.text});
      EXPECT_TRUE(host.log.empty());
    } else {
      EXPECT_TRUE(host.path_box_texts.empty());
      EXPECT_EQ(host.log, refused);
    }
  }
}

constexpr DWORD copy_or_move = DROPEFFECT_COPY | DROPEFFECT_MOVE;

// Real OLE drags (DoDragDrop) onto a window registered the way the main window does it.
TEST(FileDrops, ReachThePathBoxThroughTheRegisteredWindow) {
  ScopedOle ole;
  ASSERT_TRUE(ole.ok());
  DropTestWindow window, other_window(500, 100);
  RecordingHost host;

  ASSERT_TRUE(RegisterDropTarget(window.get(), host));
  EXPECT_FALSE(RegisterDropTarget(other_window.get(), host)) << "already registered";

  TestDataObject one_file;
  one_file.Offer(CF_HDROP, FileListBytes({u8"C:\\资料\\词表.txt"}, true));
  {
    SCOPED_TRACE("before file acceptance is turned on");
    const DragOutcome outcome = DragOnto(window.get(), &one_file, copy_or_move, 0);
    EXPECT_EQ(outcome.last_feedback, DROPEFFECT_NONE);
    EXPECT_EQ(outcome.effect, DROPEFFECT_NONE);
    EXPECT_TRUE(host.path_box_texts.empty());
    EXPECT_TRUE(host.log.empty());
  }

  AcceptDroppedFiles();
  struct Case {
    const char* name;
    std::vector<std::string> files;  // a file list; none at all for a text drag
    bool text_only;
    DWORD keys;
    DWORD feedback;
    std::vector<std::string> path_box_texts;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"one .txt file",
       {u8"C:\\资料\\词表.txt"},
       false,
       0,
       DROPEFFECT_COPY,
       {u8"C:\\资料\\词表.txt"},
       {}},
      {"one .txt file, Shift held",
       {u8"C:\\in\\a.txt"},
       false,
       MK_SHIFT,
       DROPEFFECT_MOVE,
       {u8"C:\\in\\a.txt"},
       {}},
      {"a name in Hangul, outside every ANSI code page",
       {u8"C:\\자료\\단어 목록.txt"},
       false,
       0,
       DROPEFFECT_COPY,
       {u8"C:\\자료\\단어 목록.txt"},
       {}},
      {"capital extension", {u8"C:\\in\\A.TXT"}, false, 0, DROPEFFECT_COPY, {}, refused},
      {"two .txt files", {u8"C:\\a.txt", u8"C:\\b.txt"}, false, 0, DROPEFFECT_COPY, {}, refused},
      {"a list of no files", {}, false, 0, DROPEFFECT_COPY, {}, refused},
      {"selected text", {}, true, 0, DROPEFFECT_NONE, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.path_box_texts.clear();
    host.log.clear();
    TestDataObject data;
    if (c.text_only) {
      data.Offer(CF_TEXT, std::string(u8"C:\\in\\a.txt", 12));
    } else {
      data.Offer(CF_HDROP, FileListBytes(c.files, true));
    }
    const DragOutcome outcome = DragOnto(window.get(), &data, copy_or_move, c.keys);
    EXPECT_EQ(outcome.last_feedback, c.feedback);
    EXPECT_EQ(outcome.effect, DROPEFFECT_NONE) << "the source must leave the files alone";
    EXPECT_EQ(host.path_box_texts, c.path_box_texts);
    EXPECT_EQ(host.log, c.log);
  }

  RevokeDropTarget();
  host.path_box_texts.clear();
  {
    SCOPED_TRACE("after the window's registration was revoked");
    const DragOutcome outcome = DragOnto(window.get(), &one_file, copy_or_move, 0);
    EXPECT_EQ(outcome.last_feedback, DROPEFFECT_NONE);
    EXPECT_TRUE(host.path_box_texts.empty());
  }
  EXPECT_TRUE(RegisterDropTarget(other_window.get(), host));
  RevokeDropTarget();
}

// Switches the process's current directory for as long as the object lives, then puts the old one
// back.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& path) {
    // The old directory has to be read before it is changed, or there would be nothing to return
    // to.
    GetCurrentDirectoryA(sizeof saved_, saved_);
    SetCurrentDirectoryA(path.c_str());
  }
  ~CurrentDirectory() { SetCurrentDirectoryA(saved_); }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  char saved_[MAX_PATH] = {};
};

TEST(OnBrowseClicked, OpensInTheProgramsFolderAndSetsOnlyThePathBox) {
  // The same file name in both folders means a wrong starting folder would still produce a path,
  // and only the comparison of the full path reveals it.
  ChoiceFolder program_folder("program"), current_folder("current");  // both hold pick.txt
  program_directory = program_folder.path();
  // Declared after current_folder and so destroyed before it: the process has left that folder by
  // the time the folder object goes.
  CurrentDirectory current(current_folder.path());
  DropTestWindow owner;
  RecordingHost host;
  host.owner = owner.get();

  bool owner_disabled = false;
  {
    FileDialogDriver driver([&](HWND dialog) {
      // Has to be read while the dialog is open, since the owner is enabled again once it closes.
      owner_disabled = !IsWindowEnabled(owner.get());
      // Only a bare name is typed, so the folder in the resulting path comes from the dialog.
      SetWindowTextA(FileNameField(dialog), "pick.txt");
      PressButton(dialog, IDOK);
    });
    OnBrowseClicked(host);
    ASSERT_TRUE(driver.Finish()) << "no dialog appeared";
  }
  EXPECT_EQ(host.path_box_texts, std::vector<std::string>{program_folder.File("pick.txt")});
  EXPECT_TRUE(host.log.empty());
  EXPECT_TRUE(owner_disabled) << "the dialog must be modal to the main window";
  EXPECT_TRUE(IsWindowEnabled(owner.get()));

  std::string offered;
  {
    FileDialogDriver driver([&](HWND dialog) {
      // The test passes nothing from the first choice to the second call, so a name in the field
      // shows that OnBrowseClicked remembers it between calls.
      offered = WindowText(FileNameField(dialog));
      PressButton(dialog, IDCANCEL);
    });
    OnBrowseClicked(host);
    ASSERT_TRUE(driver.Finish()) << "no dialog appeared";
  }
  EXPECT_EQ(offered, "pick.txt");
  // The one entry is from the first dialog; a cancelled dialog adds neither a text nor a log
  // message.
  EXPECT_EQ(host.path_box_texts.size(), 1u) << "cancel must not touch the path box";
  EXPECT_TRUE(host.log.empty());
}

}  // namespace
