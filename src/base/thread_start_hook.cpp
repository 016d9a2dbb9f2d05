#include "base/thread_start_hook.h"

#include <atomic>

namespace {
std::atomic<void (*)()> thread_start_hook{nullptr};
}  // namespace

void SetThreadStartHook(void (*hook)()) {
  thread_start_hook.store(hook);
}

void RunThreadStartHook() {
  if (void (*hook)() = thread_start_hook.load())
    hook();
}
