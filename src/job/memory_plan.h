// The job's memory, planned in one place as the job starts: the budget, whether the
// in-memory job fits in it, and past it the shares of the job in partitions. RunJob plans
// once, on the job's thread, before the job's read. Every figure of the plan is here;
// the filter pass sizes its own chunks from its list
// (filter_duplicates.h), and the plan counts them in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "job/job_host.h"

class InputFile;

struct MemoryPlan {
  // What the job may take: the host's budget or, where the host leaves the choice to the
  // program, the memory the system has available now less a margin (an eighth of it, at
  // least 256 MiB) for the system, the other programs, the file cache the job reads
  // through and the estimate's error. 0 where the system cannot tell.
  std::int64_t budget = 0;

  // Whether the job works in partitions on disk: past the budget, or for a file that may
  // hold more lines than the in-memory job numbers, whatever the memory (then within
  // 1 GiB where the system cannot tell).
  bool in_partitions = false;

  // In partitions: the text's block, read and split in the first phase and again to
  // write; with its starts, its lines' partitions and two blocks' records, one being
  // appended, it takes about six times its bytes.
  std::size_t block_bytes = 0;

  // In partitions: the room left for a batch of records beside the kept bits of a text
  // of `lines` lines, and whether a batch of `bytes` of records holding `lines` lines
  // fits in it, with what deciding them takes.
  std::int64_t BatchRoom(std::int64_t lines) const;
  static bool BatchFits(std::int64_t bytes, std::int64_t lines, std::int64_t room);
};

// Plans the job on `input`. Reads the first MiB of the file at most, and only when the
// answer depends on how many lines it has.
MemoryPlan PlanJobMemory(JobHost& host, InputFile& input);
