// The output's bytes: every kept line followed by CR LF, in order, written to an open
// output file. Runs on the job's thread; the pool's workers assemble pieces of the
// output side by side while that thread writes the pieces before them.
#pragma once

#include "filter/line_list.h"
#include "filter/progress_callback.h"
#include "filter/worker_pool.h"
#include "job/file_access.h"

// True when every write succeeded. The file is neither committed nor removed here.
// `progress` hears the bytes written after each round of blocks.
bool WriteKeptLines(const KeptList& kept, OutputFile& file, WorkerPool& pool,
                    const ProgressCallback& progress = {});
