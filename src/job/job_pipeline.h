// The job from the first byte read to the last kept line handed to the output, as a
// pipeline over the file: up to four readers fill one buffer with the file, the job's
// thread splits the bytes that arrived in order, the pool decides each whole chunk of
// lines split, and the output's writer writes the kept lines of each decided chunk. On a
// slow disk the job then takes little more than the read; the lines, the counts, the
// bucket table and the output's bytes are those of one pass over the whole text.
//
// Who writes what, and how it is handed on (LineStorage has the rules of the lines
// themselves):
//   1. The readers (ArrivingText's threads, up to four, no more than the pool's workers):
//      each writes the text's bytes of the blocks it takes, and nothing else. They hand
//      the job `arrived`, the bytes there from the first on, which only grows, under
//      ArrivingText's lock; once `ended`, no reader writes the buffer any more.
//   2. The job's thread (RunPipeline): reads the text before `arrived`, writes the line
//      starts past the lines counted and the count, and runs the pool. It hands the
//      output the end of the mark groups decided, with `arrived`, never fewer than
//      before, and the output hands their runs of lines to its writer, under the writer's
//      lock; Commit waits for the last.
//   3. The pool's workers, within one pool.Run of the job's thread at a time: the NUL
//      search and the split's pieces read the text that arrived and write their own range
//      of new starts; the filter reads the lines split and writes the bucket table and
//      the kept bits of its chunk, which no hand-over has reached yet. The Run's end
//      hands everything back to the job's thread.
//   4. The output's writer (StreamedOutput's BackgroundWriter, the job's one writer):
//      reads the kept bits of the mark groups handed to it, and the starts and text of
//      their lines, and writes the output file. It tells `mark_groups_written`, an atomic
//      count that only the progress reads; its end is handed over by Commit's wait.
// The rare second pass, when the text turns out to take another rule (EncodingSettler),
// starts as soon as that shows, during the read or after it: the writer is gone first,
// and the split, the filter and a new writer begin again on the bytes already there.
#pragma once

#include <cstdint>
#include <memory>

#include "files/file_access.h"
#include "filter/kept_list.h"
#include "job/job_host.h"
#include "job/job_progress.h"
#include "job/streamed_output.h"

class WorkerPool;

struct PipelineResult {
  // The lines of the text; none when the read failed, memory for the text was short, or
  // it holds no text. A file that came shorter than its size is the bytes that came.
  LineList lines;
  std::int64_t kept_count = 0;
  std::uint32_t filter_ms = 0;  // what the filter's own work took, in FileAccess's ticks
  // Every kept line is handed over; Commit puts the output in place.
  std::unique_ptr<StreamedOutput> output;
};

// Whether the pipeline can take a file of `size` bytes: whether the most lines it could
// hold can all be numbered in the bucket table.
bool PipelineTakes(std::int64_t size);

// Reads `input`, keeping the lines in `kept`; the output is `output_name`. Tells `host`
// when the read, the split and the filter ended. `kept` must stay where it is, neither
// moved nor destroyed, until the result's output committed or is gone: the output's
// thread reads it meanwhile. That is why it is the caller's and not part of the result,
// which moves.
PipelineResult RunPipeline(InputFile& input, const std::string& output_name, KeptList& kept,
                           FileAccess& files, WorkerPool& pool, JobHost& host,
                           JobProgress& progress);
