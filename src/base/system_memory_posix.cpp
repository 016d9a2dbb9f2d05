#include "base/system_memory.h"

#include <cstdio>

// MemAvailable counts the free memory and the cache and reclaimable memory the kernel can
// hand out without swapping, which MemFree alone leaves out.
std::int64_t AvailableMemoryBytes() {
  std::FILE* meminfo = std::fopen("/proc/meminfo", "r");
  if (meminfo == nullptr)
    return -1;
  std::int64_t bytes = -1;
  char line[256];
  long long kib = 0;
  while (std::fgets(line, sizeof line, meminfo) != nullptr) {
    if (std::sscanf(line, "MemAvailable: %lld kB", &kib) == 1) {
      bytes = static_cast<std::int64_t>(kib) * 1024;
      break;
    }
  }
  std::fclose(meminfo);
  return bytes;
}
