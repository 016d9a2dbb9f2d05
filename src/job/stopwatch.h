// Milliseconds added up over the turns of a stage that runs in turns, in FileAccess's
// ticks.
#pragma once

#include <cstdint>

#include "files/file_access.h"

class Stopwatch {
 public:
  explicit Stopwatch(FileAccess& files) : files_(files) {}
  void Start() { started_ = files_.TickCount(); }
  // Unsigned, the difference is right also across the counter's wrap at 2^32.
  void Stop() { total_ += files_.TickCount() - started_; }
  std::uint32_t total() const { return total_; }

 private:
  FileAccess& files_;
  std::uint32_t started_ = 0;
  std::uint32_t total_ = 0;
};
