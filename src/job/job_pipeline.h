// The job from the first byte read to the last kept line handed to the output, as a
// pipeline over the file: a thread of its own reads the file in order into one buffer,
// while the job's thread splits the bytes that arrived, the pool decides each whole chunk
// of lines split, and the output's thread writes the kept lines of each decided chunk.
// On a slow disk the job then takes little more than the read; the lines, the counts,
// the bucket table and the output's bytes are those of one pass over the whole text.
#pragma once

#include <cstdint>
#include <memory>

#include "files/file_access.h"
#include "filter/line_list.h"
#include "job/job_host.h"
#include "job/job_progress.h"
#include "job/streamed_output.h"

class WorkerPool;

struct PipelineResult {
  // The lines of the text; none when the file could not be read whole, memory for it was
  // short, or it holds no text.
  LineList lines;
  std::int32_t kept_count = 0;
  std::uint32_t filter_ms = 0;  // what the filter's own work took, in the host's ticks
  // Every kept line is handed over; Commit puts the output in place.
  std::unique_ptr<StreamedOutput> output;
};

// Reads `input`, keeping the lines in `kept`; the output is `output_name`. Tells `host`
// when the read, the split and the filter ended.
PipelineResult RunPipeline(InputFile& input, const std::string& output_name, KeptList& kept,
                           FileAccess& files, WorkerPool& pool, JobHost& host,
                           JobProgress& progress);
