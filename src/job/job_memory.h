// How much memory a job may take, and whether the in-memory job fits in it. RunJob asks
// each at most once, on the job's thread, before the job's read; past the budget the job
// works in partitions on disk (partitioned_job.h).
#pragma once

#include <cstdint>

#include "job/job_host.h"

class InputFile;

// The host's budget, or, where it leaves the choice to the program, the memory the
// system has available now less a margin: an eighth of it, and at least 256 MiB, for the
// system, the other programs and the file cache the job reads through, and for the
// estimate's error. 0 where the system cannot tell: the job then stays in memory, unless
// the file may hold more lines than the in-memory job can number (RunJob then goes in
// partitions within fallback_memory_budget).
std::int64_t JobMemoryBudget(JobHost& host);

// The budget of a job that must work in partitions where the system cannot tell its
// memory.
inline constexpr std::int64_t fallback_memory_budget = std::int64_t{1} << 30;

// The in-memory job's peak for `input`, as measured on word lists: the text once, 17
// bytes for each line (its start, its bucket entry, the filter's chunk scratch and lookup
// tables, the kept bits), and 32 MiB besides (blocks, tables of the pass). The lines are estimated
// from the line feeds of the file's first MiB, read only when the answer depends on them.
std::int64_t InMemoryJobBytes(InputFile& input, std::int64_t budget);
