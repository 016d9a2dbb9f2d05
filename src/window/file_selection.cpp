/*
 * Feeds the path box from two sources, the open-file dialog and the drop target, each a single
 * object shared by the whole program. The drop handler reaches its window through drop_host, which
 * is set once registration succeeds and cleared on revocation.
 */
#include "window/file_selection.h"

#include <string_view>

#include "texts/program_texts.h"
#include "window/drop_target.h"
#include "window/file_dialog.h"

std::string program_directory;

namespace {

FileSelectionHost* drop_host = nullptr;  // the host of the window registered for drops

OpenFileDialog 通用对话框1;

DropTarget 拖放对象1([](const std::string& text) {
  if (drop_host != nullptr)
    OnFileDropped(*drop_host, text);
});

}  // namespace

void OnBrowseClicked(FileSelectionHost& host) {
  通用对话框1.initial_directory = program_directory;
  if (ShowOpenDialog(通用对话框1, host.DialogOwner()))
    host.SetPathBoxText(通用对话框1.file_name);
}

bool RegisterDropTarget(HWND window, FileSelectionHost& host) {
  if (!拖放对象1.Register(window))
    return false;
  drop_host = &host;
  return true;
}

void AcceptDroppedFiles() {
  拖放对象1.accept_files = true;
}

void RevokeDropTarget() {
  拖放对象1.Revoke();
  drop_host = nullptr;
}

void OnFileDropped(FileSelectionHost& host, const std::string& text) {
  constexpr std::string_view txt = ".txt";
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // four bytes.
  if (text.size() >= txt.size() && text.compare(text.size() - txt.size(), txt.size(), txt) == 0) {
    host.SetPathBoxText(text);
  } else {
    host.AppendLog(texts::only_txt_files);
  }
}
