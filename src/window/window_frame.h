// The main window's frame: where it opens, and the dialog-style extended style without
// a caption icon that its creation sequence gives it.
#pragma once

#include <windows.h>

// The outer rectangle's top-left corner that centres a window of this outer size on the
// screen; the divisions truncate towards zero.
POINT CentredPosition(int width, int height);

// Replaces the extended style with WS_EX_APPWINDOW | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE
// (0x40101) and has the frame drawn for it at once, then removes the big and the small
// icon. Stops at the first step that reports 0 or less: the previous extended style, then
// the previous big icon. Returns 1 when all three steps ran, else 0.
int AdjustWindowStyle(HWND window);
