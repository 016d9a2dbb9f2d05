// The counts of a job whose every line is decided, which its log reports.
#pragma once

#include <cstdint>

struct DecidedLines {
  std::int64_t lines = 0;
  std::int64_t kept = 0;
  std::uint32_t filter_ms = 0;  // what the filter's own work took, in FileAccess's ticks
};
