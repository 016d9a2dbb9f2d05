// The state a job leaves behind for the next one: the path it read and the lines it
// split. Only one job runs at a time and nothing here takes a lock; start-up creates
// it empty and the exit clean-up releases it.
#pragma once

#include <string>

#include "filter/line_list.h"

// The path that the latest job read from the path box; names the output file.
extern std::string InputPath;

// The lines of the latest job that split a file.
extern LineList line_list;

void ReleaseJobState();
