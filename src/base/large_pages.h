// A hint that a large region of memory is read or written at random: where the system
// can, it backs the region with large pages, so that random accesses do not miss the
// address translation cache at every step. Call it before the region is first written.
// Windows gives large pages only to users with a special privilege, so there it does
// nothing.
#pragma once

#include <cstddef>

void PreferLargePages(void* region, std::size_t size);

// A region of `size` bytes that lasts to the end of the process, placed so that it holds
// whole large pages where the system has them, and preferring them (see above).
void* NewLargePageRegion(std::size_t size);
