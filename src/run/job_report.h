// The log of a job once its lines are decided, the same whichever way the job went (in
// memory or in partitions): the counts, the filter's time, the write and how it ended.
// Runs on the job's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "files/file_access.h"
#include "job/decided_lines.h"
#include "job/job_host.h"
#include "job/job_progress.h"

// Logs the counts and the time, then puts the output in place by `commit` and logs
// whether that succeeded.
void ReportAndCommit(JobHost& host, FileAccess& files, JobProgress& progress,
                     const DecidedLines& decided, const std::string& output_name,
                     const std::function<bool()>& commit);

// The output could not be written: the host hears it, then the log line.
void ReportWriteFailed(JobHost& host);
