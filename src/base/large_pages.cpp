#include "base/large_pages.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

void PreferLargePages(void* block, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only the whole large pages inside the block can be advised.
  constexpr std::uintptr_t large_page = 2 << 20;
  const auto first = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t begin = (first + large_page - 1) & ~(large_page - 1);
  const std::uintptr_t end = (first + size) & ~(large_page - 1);
  if (end > begin)
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

void* NewLargePageBlock(std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t large_page = 2 << 20;
  void* block = std::aligned_alloc(large_page, (size + large_page - 1) / large_page * large_page);
  if (block == nullptr)
    throw std::bad_alloc();
  PreferLargePages(block, size);
  return block;
#else
  return ::operator new(size);
#endif
}
