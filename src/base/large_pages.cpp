#include "base/large_pages.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

void PreferLargePages(void* region, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only the whole large pages inside the region can be advised.
  constexpr std::uintptr_t large_page = 2 << 20;
  const auto first = reinterpret_cast<std::uintptr_t>(region);
  const std::uintptr_t begin = (first + large_page - 1) & ~(large_page - 1);
  const std::uintptr_t end = (first + size) & ~(large_page - 1);
  if (end > begin)
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)region;
  (void)size;
#endif
}

void* NewLargePageRegion(std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t large_page = 2 << 20;
  void* region = std::aligned_alloc(large_page, (size + large_page - 1) / large_page * large_page);
  if (region == nullptr)
    throw std::bad_alloc();
  PreferLargePages(region, size);
  return region;
#else
  return ::operator new(size);
#endif
}
