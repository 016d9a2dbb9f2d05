#include "window/log_box.h"

namespace {

// The edit's own procedure is kept in its user data, which the edit class leaves free.
LRESULT CALLBACK LogBoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto edit_proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(box, GWLP_USERDATA));
  const LRESULT result = CallWindowProcA(edit_proc, box, message, wparam, lparam);
  if (message == WM_GETDLGCODE)
    return result & ~DLGC_WANTALLKEYS;
  return result;
}

}  // namespace

void AppendText(HWND log_box, const std::string& text) {
  // A length in bytes: where the edit counts in UTF-16 units it is no smaller than the
  // edit's own count, and the edit clamps the selection to its end.
  const int end = GetWindowTextLengthA(log_box);
  SendMessageA(log_box, EM_SETSEL, end, end);
  SendMessageA(log_box, EM_SCROLLCARET, 0, 0);
  SendMessageA(log_box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void LeaveDialogKeysToWindow(HWND log_box) {
  SetWindowLongPtrA(log_box, GWLP_USERDATA, GetWindowLongPtrA(log_box, GWLP_WNDPROC));
  SetWindowLongPtrA(log_box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LogBoxProc));
}
