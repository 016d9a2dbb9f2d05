/*
 * Takes the process's peak resident set from the kernel, scaled to bytes.
 */
#include "peak_memory.h"

#include <sys/resource.h>

std::uint64_t PeakMemoryBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // Linux counts kilobytes
}
