// A hint that a large block of memory is read or written at random: where the system
// can, it backs the block with large pages, so that random accesses do not miss the
// address translation cache at every step. Call it before the block is first written.
// Windows gives large pages only to users with a special privilege, so there it does
// nothing.
#pragma once

#include <cstddef>

void PreferLargePages(void* block, std::size_t size);

// A block of `size` bytes that lasts to the end of the process, placed so that it holds
// whole large pages where the system has them, and preferring them (see above).
void* NewLargePageBlock(std::size_t size);
