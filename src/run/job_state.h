// The latest job's input as process-wide state: the path it read, which names its output,
// and the lines it split. RunJob sets both and reads them while it runs; nothing reads them
// once it has returned but the tests, which check what a job took in. They stay until a
// later job replaces them or the exit clean-up releases them, and the lines hold that job's
// whole text in memory meanwhile. Only one job runs at a time and nothing here takes a
// lock; both start empty.
#pragma once

#include <string>

#include "lines/line_list.h"

// The path that the latest job read from the path box; names the output file.
extern std::string InputPath;

// The lines of the latest job that split a file.
extern LineList line_list;

void ReleaseJobState();
