// How much memory the system can give a job as it starts: the physical memory that is
// free or can be freed at once (the file cache, mostly), without swapping. The job asks
// once, on its own thread, to choose between holding the file in memory and working in
// partitions on disk.
#pragma once

#include <cstdint>

// The bytes available now, or -1 when the system cannot tell.
std::int64_t AvailableMemoryBytes();
