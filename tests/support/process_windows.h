// Test helper: finding another process's windows, as a user's tools would.
#pragma once

#include <windows.h>

#include <string>

// The first visible top-level window of the process with this window class, or null.
inline HWND FindProcessWindow(DWORD process_id, const wchar_t* window_class) {
  struct Search {
    DWORD process_id;
    const wchar_t* window_class;
    HWND found;
  } search = {process_id, window_class, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto* search = reinterpret_cast<Search*>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t found_class[64] = {};
        GetClassNameW(window, found_class, 64);
        if (owner == search->process_id && IsWindowVisible(window) &&
            std::wstring(found_class) == search->window_class) {
          search->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}
