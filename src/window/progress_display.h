// Where the text cipher's progress reports would show: the value of a control. Start-up
// installs it with SetProgressDisplay; nothing in the program asks for progress reports.
#pragma once

#include <cstdint>

// Shows the percentage as the text of control `control` in window `window` (a window
// handle as a 32-bit number, which is all of a handle that the system uses).
void ShowProgressInControl(std::int32_t window, std::int32_t control, std::int32_t percentage);
