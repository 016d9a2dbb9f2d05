#include "window/window_frame.h"

POINT CentredPosition(int width, int height) {
  return {(GetSystemMetrics(SM_CXSCREEN) - width) / 2,
          (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
}

int AdjustWindowStyle(HWND window) {
  const LONG previous_style =
      SetWindowLongW(window, GWL_EXSTYLE, WS_EX_APPWINDOW | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE);
  if (previous_style <= 0)
    return 0;
  // The frame is worked out when the window is sized; without this the old one would
  // stay until the next resize, which this fixed frame never gets.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // The results are icon handles, read as signed 32-bit numbers.
  if (static_cast<LONG>(SendMessageW(window, WM_SETICON, ICON_BIG, 0)) <= 0)
    return 0;
  SendMessageW(window, WM_SETICON, ICON_SMALL, 0);
  return 1;
}
