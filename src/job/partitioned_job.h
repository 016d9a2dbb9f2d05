// The job for a file whose in-memory job would need more memory than it may take. The
// same log, counts and output bytes as the in-memory job, but where the scratch file
// fails, when the log is the failed write alone; the text is never held whole,
// and is read at least twice (again after a change of rule), besides its first bytes:
//   1. Partitions: the text is read in blocks and cut into lines by the job's rules
//      (TextBlocks), and each non-empty line goes, with its line number, to the partition
//      of its bucket range in a scratch file (PartitionStore). Should the text turn out to
//      take another rule than its mark named (EncodingSettler), this starts again under
//      that rule, as the in-memory job's second pass does.
//   2. Decision: the partitions are read back, as many neighbouring ones at a time as
//      the memory holds, and go through FilterDuplicates. A bucket's lines all lie in one
//      batch, in input order, so each line's fate is the one the whole pass decides; a
//      bit for each line of the text marks the kept ones. The scratch file then goes.
//   3. Output: the text is read and cut a second time, and the kept lines written in
//      order (BlockOutput); RunJob then commits it and logs as for any job.
//
//   phase      run by                         reads                 writes
//   1          the job's thread; the pool     the input             the scratch file
//              splits and sorts each block;
//              the writer appends it
//   2          the job's thread; the pool     the scratch file      the bucket table and
//              filters each batch                                   the kept bits
//   3          the job's thread; the pool     the input, the bits   the output file
//              splits and gathers each
//              block; the writer writes it
// Each pool.Run hands its writes back to the job's thread (worker_pool.h); the writer, one
// BackgroundWriter for the whole job, hands its writes back when waited for.
//
// Memory (memory_plan.h): a block of an eighth of the budget (64 MiB at most) in phases 1
// and 3, which with its starts and records takes about three quarters of it; in phase 2
// the batch's records and what deciding them takes, beside the kept bits, a bit a line of
// the text. Disk: the scratch file holds every non-empty line and 13 bytes more for each,
// and is gone before the output is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/file_access.h"
#include "job/block_output.h"
#include "job/decided_lines.h"
#include "job/job_host.h"
#include "job/job_progress.h"
#include "job/memory_plan.h"

class WorkerPool;

struct PartitionedResult {
  // decided: every line is decided, and `output` holds the kept lines if `written`.
  // no_text: the text holds no line, or its read failed, which the log tells as an empty
  // file. not_decided: the scratch file failed, or a partition is larger than a batch can
  // hold, which the log tells as a failed write.
  enum class Outcome { decided, no_text, not_decided };
  Outcome outcome = Outcome::no_text;
  DecidedLines decided;
  std::unique_ptr<BlockOutput> output;
  bool written = false;
};

// Runs the job on `input` within `plan`, up to the output's commit, which is the caller's,
// as is the log.
PartitionedResult RunPartitionedJob(InputFile& input, const std::string& output_name,
                                    FileAccess& files, WorkerPool& pool, JobHost& host,
                                    JobProgress& progress, const MemoryPlan& plan);
