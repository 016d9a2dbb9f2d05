#include "window/file_dialog.h"

#include <algorithm>

std::string PrepareDialogFilter(const std::string& filter) {
  std::string list = filter;
  while (!list.empty() && list.back() == ' ')
    list.pop_back();
  if (list.empty())
    return list;
  if (list.size() < 2 || list.compare(list.size() - 2, 2, "||") != 0)
    list += "||";
  // Byte by byte: right for the ASCII filter the program uses, but a double-byte
  // character whose second byte is 0x7C would be split.
  std::replace(list.begin(), list.end(), '|', '\0');
  return list;
}

namespace {

const char* TextOrNull(const std::string& text) {
  return text.empty() ? nullptr : text.c_str();
}

}  // namespace

OpenFileRequest::OpenFileRequest(const OpenFileDialog& dialog, HWND owner)
    : filter_list_(PrepareDialogFilter(dialog.filter)),
      default_extension_(dialog.default_extension),
      initial_directory_(dialog.initial_directory),
      title_(dialog.title) {
  // A name too long for the buffer is cut rather than overrun; the dialog itself never
  // hands back more than it holds.
  dialog.file_name.copy(path_, dialog_path_size - 1);

  request_.lStructSize = sizeof request_;
  request_.hwndOwner = owner;
  if (!filter_list_.empty()) {
    request_.lpstrFilter = filter_list_.c_str();
    request_.nFilterIndex = 1;
  }
  request_.lpstrFile = path_;
  request_.nMaxFile = dialog_path_size;
  request_.lpstrDefExt = TextOrNull(default_extension_);
  request_.lpstrInitialDir = TextOrNull(initial_directory_);
  request_.lpstrTitle = TextOrNull(title_);
  request_.Flags = open_dialog_options;
}

std::string OpenFileRequest::Path() const {
  return std::string(path_, std::find(path_, path_ + dialog_path_size, '\0'));
}

bool ShowOpenDialog(OpenFileDialog& dialog, HWND owner) {
  OpenFileRequest request(dialog, owner);
  // FALSE both for cancel and for a failure of the dialog (CommDlgExtendedError tells
  // them apart); either way nothing changes.
  if (!GetOpenFileNameA(&request.Request()))
    return false;
  dialog.file_name = request.Path();
  return true;
}
