// The work behind one press of Process: read the file named in the path box, cut it
// into lines, drop empty and repeated lines, and write the rest to the same path with
// "_OK.txt" appended, reporting every stage in the log. Runs on the job's thread and
// ends after exactly one closing message.
#pragma once

#include "files/file_access.h"
#include "job/job_host.h"

void RunJob(JobHost& host, FileAccess& files = SystemFileAccess());
