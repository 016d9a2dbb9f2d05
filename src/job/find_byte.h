// Finding the first copy of a byte in a large block, with every worker of the job
// searching a piece of it side by side: the whole file is searched for a NUL before it
// is split, and one thread alone would take longer over it than the parallel read.
#pragma once

#include <cstddef>

#include "filter/worker_pool.h"

// The position of the first `byte` in bytes[0, size), or `size` when there is none.
std::size_t FindFirstByte(const char* bytes, std::size_t size, char byte, WorkerPool& pool);

