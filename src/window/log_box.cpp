/*
 * Appends text at the end of an edit control and subclasses that control, so that it no longer
 * claims every key from the window's dialog key handling.
 */
#include "window/log_box.h"

namespace {

// The edit's own procedure is kept in its user data, which the edit class leaves free.
LRESULT CALLBACK LogBoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto edit_proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(box, GWLP_USERDATA));
  const LRESULT result = CallWindowProcW(edit_proc, box, message, wparam, lparam);
  if (message == WM_GETDLGCODE)
    return result & ~DLGC_WANTALLKEYS;
  return result;
}

}  // namespace

void AppendText(HWND log_box, const std::wstring& text) {
  const int end = GetWindowTextLengthW(log_box);
  // Equal start and end leave an empty selection at the end, so EM_REPLACESEL inserts there and
  // overwrites nothing.
  SendMessageW(log_box, EM_SETSEL, end, end);
  SendMessageW(log_box, EM_SCROLLCARET, 0, 0);
  SendMessageW(log_box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void LeaveDialogKeysToWindow(HWND log_box) {
  // Stored before the switch, because LogBoxProc needs it from its first message. Call once per
  // box: a second call would store LogBoxProc as its own target.
  SetWindowLongPtrW(log_box, GWLP_USERDATA, GetWindowLongPtrW(log_box, GWLP_WNDPROC));
  SetWindowLongPtrW(log_box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LogBoxProc));
}
