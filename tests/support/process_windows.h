// Test helper: finding another process's windows, as a user's tools would.
#pragma once

#include <windows.h>

#include <string>

// The first visible top-level window of the process with this window class, or null.
inline HWND FindProcessWindow(DWORD process_id, const char* window_class) {
  struct Search {
    DWORD process_id;
    const char* window_class;
    HWND found;
  } search = {process_id, window_class, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto* search = reinterpret_cast<Search*>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        char found_class[64] = {};
        GetClassNameA(window, found_class, sizeof found_class);
        if (owner == search->process_id && IsWindowVisible(window) &&
            std::string(found_class) == search->window_class) {
          search->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}
