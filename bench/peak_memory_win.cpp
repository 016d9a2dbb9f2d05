/*
 * Reads the process's peak working set, which Windows already counts in bytes.
 */
#include "peak_memory.h"

#include <windows.h>

#include <psapi.h>  // needs <windows.h> first

std::uint64_t PeakMemoryBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
}
