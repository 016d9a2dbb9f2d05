#include "window/file_dialog.h"

#include <algorithm>

#include "base/wide_text.h"

std::string PrepareDialogFilter(const std::string& filter) {
  std::string list = filter;
  while (!list.empty() && list.back() == ' ')
    list.pop_back();
  if (list.empty())
    return list;
  if (list.size() < 2 || list.compare(list.size() - 2, 2, "||") != 0)
    list += "||";
  // Byte by byte, which UTF-8 allows: no byte of a longer character is 0x7C.
  std::replace(list.begin(), list.end(), '|', '\0');
  return list;
}

namespace {

const wchar_t* TextOrNull(const std::wstring& text) {
  return text.empty() ? nullptr : text.c_str();
}

}  // namespace

OpenFileRequest::OpenFileRequest(const OpenFileDialog& dialog, HWND owner)
    : filter_list_(WideFromUtf8(PrepareDialogFilter(dialog.filter))),
      default_extension_(WideFromUtf8(dialog.default_extension)),
      initial_directory_(WideFromUtf8(dialog.initial_directory)),
      title_(WideFromUtf8(dialog.title)),
      path_(WideFromUtf8(dialog.file_name)) {
  // A name too long for the buffer is cut rather than overrun; the dialog itself never
  // hands back more than it holds.
  path_.resize(dialog_path_size - 1);
  path_.push_back(L'\0');

  request_.lStructSize = sizeof request_;
  request_.hwndOwner = owner;
  if (!filter_list_.empty()) {
    request_.lpstrFilter = filter_list_.c_str();
    request_.nFilterIndex = 1;
  }
  request_.lpstrFile = path_.data();
  request_.nMaxFile = dialog_path_size;
  request_.lpstrDefExt = TextOrNull(default_extension_);
  request_.lpstrInitialDir = TextOrNull(initial_directory_);
  request_.lpstrTitle = TextOrNull(title_);
  request_.Flags = open_dialog_options;
}

std::string OpenFileRequest::Path() const {
  return Utf8FromWide(std::wstring(path_.c_str()));
}

bool ShowOpenDialog(OpenFileDialog& dialog, HWND owner) {
  OpenFileRequest request(dialog, owner);
  // FALSE both for cancel and for a failure of the dialog (CommDlgExtendedError tells
  // them apart); either way nothing changes.
  if (!GetOpenFileNameW(&request.Request()))
    return false;
  dialog.file_name = request.Path();
  return true;
}
