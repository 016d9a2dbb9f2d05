// StartupDecipher: deciphers a stored start-up text with text_cipher, optionally routing
// its progress to a control through WriteProgress. Called by the main window's creation
// sequence, on the window's thread, after CreateTextCipher.
#pragma once

#include <cstdint>
#include <string>

// The window and control that WriteProgress writes to; both 0 until StartupDecipher
// installs progress reports.
struct ProgressTarget {
  int32_t window = 0;
  int32_t control = 0;
};
extern ProgressTarget progress_target;

// Returns text_cipher's DecipherBytes of the data under the key. When install is not 0,
// first stores window and control in progress_target and installs WriteProgress as the
// progress callback, which then stays for the object's life. The window's creation
// passes 0, so start-up reports no progress.
std::string StartupDecipher(const std::string& data, const std::string& key, int32_t window,
                            int32_t control, int32_t install);

// Shows a percentage as the value of a control; the window program supplies it, since
// this folder cannot reach a window.
using ProgressDisplay = void (*)(int32_t window, int32_t control, int32_t percentage);
void SetProgressDisplay(ProgressDisplay display);

// The callback StartupDecipher installs: hands the percentage and progress_target to the
// display, or drops it while no display is set.
void WriteProgress(int32_t percentage);
