// The output's bytes: a byte-order mark, if the file had one, then every kept line
// followed by the line end (CR LF, or its UTF-16 form), in order, written to an open
// output file. Runs on the job's thread; the pool's workers assemble pieces of the
// output side by side while that thread writes the pieces before them.
#pragma once

#include <string_view>

#include "filter/line_list.h"
#include "filter/worker_pool.h"
#include "job/file_access.h"

// True when every write succeeded. The file is neither committed nor removed here.
bool WriteKeptLines(const KeptList& kept, std::string_view bom, std::string_view line_end,
                    OutputFile& file, WorkerPool& pool);
