/*
 * Takes address room and memory from Windows in two separate steps.
 */
#include "base/reserved_memory.h"

#include <windows.h>

void* ReservedMemory::ReserveRoom(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

bool ReservedMemory::CommitRoom(void* at, std::size_t bytes) {
  return VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void ReservedMemory::ReleaseRoom(void* base, std::size_t) {
  // MEM_RELEASE requires size 0 and frees the whole reservation.
  VirtualFree(base, 0, MEM_RELEASE);
}
