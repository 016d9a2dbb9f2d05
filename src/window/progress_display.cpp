#include "window/progress_display.h"

#include <windows.h>

void ShowProgressInControl(std::int32_t window, std::int32_t control, std::int32_t percentage) {
  // Sign-extends, as the system does for handles passed through 32 bits.
  SetDlgItemInt(reinterpret_cast<HWND>(static_cast<INT_PTR>(window)), control,
                static_cast<UINT>(percentage), TRUE);
}
