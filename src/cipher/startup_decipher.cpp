/*
 * Deciphers through text_cipher and carries its progress to a display, with progress_target
 * holding what the callback cannot carry.
 */
#include "cipher/startup_decipher.h"

#include "cipher/text_cipher.h"

ProgressTarget progress_target;

namespace {

ProgressDisplay progress_display = nullptr;

}  // namespace

std::string StartupDecipher(const std::string& data, const std::string& key, int32_t window,
                            int32_t control, int32_t install) {
  // With install 0, a callback and target stored earlier stay in force.
  if (install != 0) {
    progress_target.window = window;
    progress_target.control = control;
    text_cipher->SetProgressCallback(WriteProgress);
  }
  // text_cipher is used unchecked, so it must exist by now.
  return text_cipher->DecipherBytes(data, key);
}

void SetProgressDisplay(ProgressDisplay display) {
  progress_display = display;
}

void WriteProgress(int32_t percentage) {
  if (progress_display != nullptr) {
    progress_display(progress_target.window, progress_target.control, percentage);
  }
}
