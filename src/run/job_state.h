// The latest job's input as process-wide state: the path it read, which names its output,
// and the lines the latest in-memory job split. RunJob sets both and reads them while it
// runs; nothing reads them once it has returned but the tests, which check what a job took
// in. The lines hold that job's whole text in memory until a later in-memory job that
// finds lines replaces them, a job in partitions empties them for the memory, or the exit
// clean-up releases them: a job whose file is empty or unreadable leaves them as they
// were. Only one job runs at a time and nothing here takes a lock; both start empty.
#pragma once

#include <string>

#include "lines/line_list.h"

// The path that the latest job found in the path box; names the output file.
extern std::string InputPath;

// The lines of the latest in-memory job that found any.
extern LineList line_list;

void ReleaseJobState();
