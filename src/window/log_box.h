// The log box: a read-only multi-line edit control that only ever grows at its end.
// Window's thread only; other threads reach it through the main window's AppendLog.
#pragma once

#include <windows.h>

#include <string>

// Appends `text` at the end of the box, whatever the user selected or scrolled to:
// the selection moves to the end, the end comes into view, and the text is inserted
// there, not undoably.
void AppendText(HWND log_box, const std::wstring& text);

// A multi-line edit asks the dialog keys' handling for every key, so Tab, Shift+Tab,
// Esc and Enter would stay in it. Afterwards the box leaves those keys to the window.
void LeaveDialogKeysToWindow(HWND log_box);
