// The main window's layout: its frame, and one table of its controls in tab order.
// Positions are client coordinates in pixels, sizes outer sizes, as the window was
// designed at 96 DPI; the window and all controls use DEFAULT_GUI_FONT.
#pragma once

#include <windows.h>

#include "texts/program_texts.h"

// The controls' ids. None is IDOK or IDCANCEL: the dialog keys send those, and Enter
// must not press a button through them.
enum ControlId : int {
  标签1 = 1001,  // label
  编辑框1,       // path box
  按钮1,         // Browse
  按钮2,         // Process
  编辑框2,       // log box
};

struct ControlLayout {
  ControlId id;
  const wchar_t* window_class;
  const char* text;  // GBK, as every text of the program
  DWORD style;
  DWORD ex_style;
  int left, top, width, height;
};

namespace layout {

// Read-only, so neither box can be typed or pasted into; the selection hides without
// the focus (no ES_NOHIDESEL).
inline constexpr DWORD edit_style =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | ES_LEFT | ES_READONLY;
// Plain push buttons: neither is the default one.
inline constexpr DWORD button_style =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER;

inline constexpr ControlLayout controls[] = {
    {标签1, L"Static", texts::label_text, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 10, 13, 56, 24},
    {编辑框1, L"Edit", "", edit_style | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 61, 14, 223, 20},
    {按钮1, L"Button", texts::browse_button, button_style, 0, 287, 12, 45, 21},
    {按钮2, L"Button", texts::process_button, button_style, 0, 338, 12, 45, 21},
    // No horizontal scrolling, so long lines wrap at the box's width.
    {编辑框2, L"Edit", "", edit_style | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
     WS_EX_CLIENTEDGE, 9, 48, 375, 132},
};

// A fixed frame: caption, system menu and close button; no minimize, maximize or
// sizing border. The extended style is replaced by AdjustWindowStyle after creation.
inline constexpr DWORD window_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
inline constexpr int window_width = 399;  // outer size, frame and caption included
inline constexpr int window_height = 221;

}  // namespace layout
