#include "base/system_memory.h"

#include <windows.h>

// ullAvailPhys counts the free pages and the standby list, which the system hands out
// without writing anything to the page file.
std::int64_t AvailableMemoryBytes() {
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status))
    return -1;
  return static_cast<std::int64_t>(status.ullAvailPhys);
}
