// The output's bytes: every kept line followed by CR LF, in order, written to an open
// output file. Runs on the job's thread; the pool's workers assemble pieces of the
// output side by side while that thread writes the pieces before them.
#pragma once

#include "filter/line_list.h"
#include "filter/worker_pool.h"
#include "job/file_access.h"
#include "job/job_host.h"

enum class WriteOutcome { kWritten, kFailed, kStopped };

// Before each write it asks the host whether the program is ending, so a stop is seen
// within one piece's time. The file is neither closed nor removed here.
WriteOutcome WriteKeptLines(const KeptList& kept, OutputFile& file, JobHost& host,
                            WorkerPool& pool);
