#include "base/reserved_memory.h"

#include <sys/mman.h>

void* ReservedMemory::ReserveRoom(std::size_t bytes) {
  // Inaccessible until committed; no swap is set aside for it either.
  void* base = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return base == MAP_FAILED ? nullptr : base;
}

bool ReservedMemory::CommitRoom(void* at, std::size_t bytes) {
  return mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0;
}

void ReservedMemory::ReleaseRoom(void* base, std::size_t bytes) {
  munmap(base, bytes);
}
