// The output's bytes: a byte-order mark, if the file had one, then every kept line
// followed by the line end (CR LF, or its UTF-16 form), in order, written to an open
// output file. Runs on the job's thread; the pool's workers assemble blocks of the
// output side by side while that thread writes the blocks before them.
#pragma once

#include <string_view>

#include "base/progress_callback.h"
#include "filter/line_list.h"
#include "job/file_access.h"

class WorkerPool;

// True when every write succeeded. The file is neither committed nor removed here.
// `progress` hears the bytes written after each round of blocks.
bool WriteKeptLines(const KeptList& kept, std::string_view bom, std::string_view line_end,
                    OutputFile& file, WorkerPool& pool, const ProgressCallback& progress = {});
