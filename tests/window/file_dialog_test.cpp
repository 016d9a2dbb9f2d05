#include "window/file_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "window/file_dialog_driver.h"

namespace {

using namespace std::string_literals;  // "..."s keeps the embedded NULs

// Each '|' becomes a NUL and two more NULs close the list. Trailing spaces go first, then one "||"
// ending, so "*.txt|*.*||  " and "*.txt|*.*" give the same list. A filter that is empty or all
// spaces gives an empty string without any NULs.
TEST(PrepareDialogFilter, MakesTheSystemsListOfPairs) {
  struct Case {
    std::string filter;
    std::string list;
  };
  const Case cases[] = {
      {"*.txt|*.*", "*.txt\0*.*\0\0"s},
      {"*.txt|*.*   ", "*.txt\0*.*\0\0"s},
      {"*.txt|*.*||", "*.txt\0*.*\0\0"s},
      {"*.txt|*.*||  ", "*.txt\0*.*\0\0"s},
      {"Text files (*.txt)|*.txt|All|*.*", "Text files (*.txt)\0*.txt\0All\0*.*\0\0"s},
      {"a|b|", "a\0b\0\0\0"s},  // one '|' at the end is not the "||" ending
      {"|", "\0\0\0"s},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("filter \"" + c.filter + "\"");
    // Comparing as std::string takes in the full length, so a missing or extra NUL at the end
    // fails.
    EXPECT_EQ(PrepareDialogFilter(c.filter), c.list);
  }
}

// The list as the system reads it: up to the first empty text.
std::wstring ListUpToDoubleNul(const wchar_t* list) {
  std::wstring units;
  while (*list != L'\0') {
    units += std::wstring(list) + L'\0';
    list += std::wcslen(list) + 1;
  }
  return units;
}

TEST(OpenFileRequest, CarriesEverySetting) {
  OpenFileDialog dialog;
  dialog.initial_directory = u8"C:\\程序";
  dialog.file_name = u8"C:\\资料\\上次.txt";
  OpenFileRequest request(dialog, nullptr);
  const OPENFILENAMEW& r = request.Request();

  EXPECT_EQ(r.lStructSize, sizeof(OPENFILENAMEW));
  ASSERT_NE(r.lpstrFilter, nullptr);
  EXPECT_EQ(ListUpToDoubleNul(r.lpstrFilter), L"*.txt\0*.*\0"s);
  EXPECT_EQ(r.nFilterIndex, 1u);
  EXPECT_STREQ(r.lpstrDefExt, L"txt");
  EXPECT_STREQ(r.lpstrInitialDir, L"C:\\程序");
  EXPECT_EQ(r.lpstrTitle, nullptr);
  EXPECT_EQ(r.nMaxFile, 32768u);
  EXPECT_STREQ(r.lpstrFile, L"C:\\资料\\上次.txt");
  EXPECT_EQ(request.Path(), dialog.file_name);
  EXPECT_EQ(r.Flags, static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY));
  EXPECT_EQ(r.lpstrCustomFilter, nullptr);
  EXPECT_EQ(r.lpfnHook, nullptr);
}

TEST(OpenFileRequest, LeavesOutWhatIsEmpty) {
  OpenFileDialog dialog;
  dialog.filter = "  ";
  dialog.default_extension.clear();
  dialog.title = u8"选择";
  OpenFileRequest request(dialog, nullptr);
  const OPENFILENAMEW& r = request.Request();

  EXPECT_EQ(r.lpstrFilter, nullptr);
  EXPECT_EQ(r.nFilterIndex, 0u);
  EXPECT_EQ(r.lpstrDefExt, nullptr);
  EXPECT_EQ(r.lpstrInitialDir, nullptr);
  EXPECT_STREQ(r.lpstrTitle, L"选择");
  ASSERT_NE(r.lpstrFile, nullptr);  // the result still needs the buffer
  EXPECT_STREQ(r.lpstrFile, L"");
  EXPECT_EQ(r.nMaxFile, 32768u);
}

// The real dialog, driven from a second thread.

struct DialogView {
  std::string folder;
  std::string file_name_field;
  // The starting values here and below are ones the test does not expect, so a view that was never
  // filled in fails the checks.
  int file_types = -1;
  std::string file_type;
  int listed_files = -1;
  bool read_only_box_visible = true;
};

// Runs on the driver's thread. Its messages are answered by the dialog's own message loop on the
// test's thread, so the dialog must still be open.
DialogView Look(HWND dialog) {
  DialogView view;
  view.folder = DialogFolder(dialog);
  view.file_name_field = WindowText(FileNameField(dialog));
  view.file_types = static_cast<int>(SendDlgItemMessageA(dialog, cmb1, CB_GETCOUNT, 0, 0));
  view.file_type = WindowText(GetDlgItem(dialog, cmb1));
  view.listed_files = ListedFiles(dialog);
  view.read_only_box_visible = IsWindowVisible(GetDlgItem(dialog, chx1)) != FALSE;
  return view;
}

// Returns before the dialog has acted on OK, because the button press is posted. A script can
// therefore go on to deal with a message box that the choice brings up.
void Choose(HWND dialog, const std::string& name) {
  SetWindowTextA(FileNameField(dialog), name.c_str());
  PressButton(dialog, IDOK);
}

TEST(ShowOpenDialog, OpensInTheInitialFolderAndListsEveryFile) {
  ChoiceFolder folder("first");
  OpenFileDialog dialog;
  dialog.initial_directory = folder.path();

  DialogView view;
  FileDialogDriver driver([&](HWND d) {
    view = Look(d);
    Choose(d, "pick.txt");
  });
  const bool chosen = ShowOpenDialog(dialog);
  ASSERT_TRUE(driver.Finish()) << "no dialog appeared";

  EXPECT_EQ(view.folder, folder.path());
  EXPECT_EQ(view.file_name_field, "");
  EXPECT_EQ(view.file_types, 1);
  // The default filter is a single pair: "*.txt" is the label shown and "*.*" the pattern applied,
  // which is why both pick.txt and other.dat are listed.
  EXPECT_EQ(view.file_type, "*.txt");
  EXPECT_EQ(view.listed_files, 2) << "the one entry's pattern is *.*";
  EXPECT_FALSE(view.read_only_box_visible);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(dialog.file_name, folder.File("pick.txt"));
}

TEST(ShowOpenDialog, OffersThePreviousChoiceNextTime) {
  ChoiceFolder folder("again");
  OpenFileDialog dialog;
  dialog.initial_directory = folder.path();
  {
    // The inner block ends this driver before the second one starts, so two never watch the same
    // thread.
    FileDialogDriver driver([&](HWND d) { Choose(d, "other.dat"); });
    EXPECT_TRUE(ShowOpenDialog(dialog)) << "any extension may be chosen";
    ASSERT_TRUE(driver.Finish());
  }
  EXPECT_EQ(dialog.file_name, folder.File("other.dat"));

  // The name comes back with its folder, even when the initial folder is another one.
  char elsewhere[MAX_PATH] = {};
  // The choice folder lies under the temporary folder, so this is a different folder from the one
  // the remembered file is in.
  GetTempPathA(sizeof elsewhere, elsewhere);
  dialog.initial_directory = elsewhere;
  DialogView view;
  FileDialogDriver driver([&](HWND d) {
    view = Look(d);
    // OK without typing anything: the name already in the field must be enough to choose the file
    // again.
    PressButton(d, IDOK);
  });
  const bool chosen = ShowOpenDialog(dialog);
  ASSERT_TRUE(driver.Finish());
  // The full path in file_name is split by the dialog: its folder overrides initial_directory and
  // the field shows the bare name.
  EXPECT_EQ(view.file_name_field, "other.dat");
  EXPECT_EQ(view.folder, folder.path());
  EXPECT_TRUE(chosen);
  EXPECT_EQ(dialog.file_name, folder.File("other.dat"));
}

TEST(ShowOpenDialog, CancelChangesNothing) {
  ChoiceFolder folder("cancel");
  for (const DialogClosing& c : dialog_closings) {
    SCOPED_TRACE(c.name);
    OpenFileDialog dialog;
    dialog.initial_directory = folder.path();
    dialog.file_name = folder.File("pick.txt");
    FileDialogDriver driver([&](HWND d) {
      // Makes the field differ from file_name, so a dialog that stored the typed text despite
      // being given up would be noticed.
      SetWindowTextA(FileNameField(d), "other.dat");  // typed, then given up
      c.close(d);
    });
    EXPECT_FALSE(ShowOpenDialog(dialog));
    ASSERT_TRUE(driver.Finish());
    EXPECT_EQ(dialog.file_name, folder.File("pick.txt"));
  }
}

TEST(ShowOpenDialog, AMissingFileDoesNotCloseTheDialog) {
  ChoiceFolder folder("missing");
  OpenFileDialog dialog;
  dialog.initial_directory = folder.path();

  bool complained = false, open_after_complaint = false;
  FileDialogDriver driver([&](HWND d) {
    Choose(d, "missing.txt");
    // The complaint is a separate window owned by the dialog. The wait ends with null after about
    // ten seconds, and the script then still cancels the dialog.
    HWND box = WaitForMessageBoxOf(d);
    complained = box != nullptr;
    if (box != nullptr) {
      PressButton(box, IDOK);
      WaitUntilClosed(box);
    }
    open_after_complaint = IsWindow(d) && IsWindowVisible(d);
    // The dialog stays open after the complaint, so the script has to cancel it to let
    // ShowOpenDialog return.
    PressButton(d, IDCANCEL);
  });
  EXPECT_FALSE(ShowOpenDialog(dialog));
  ASSERT_TRUE(driver.Finish());
  EXPECT_TRUE(complained);
  EXPECT_TRUE(open_after_complaint);
  EXPECT_EQ(dialog.file_name, "");
}

}  // namespace
