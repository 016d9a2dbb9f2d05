// A job's progress as the one rising figure its host shows: each stage has a fixed share
// of the whole, filled as the stage's work gets done. The in-memory job's stages go on
// side by side (bytes read, bytes split, lines decided, lines written); the job in
// partitions fills the same stages one phase at a time (bytes read and split, records
// decided, bytes read again to write). Runs on the job's thread.
#pragma once

#include <cstdint>

#include "job/job_host.h"

// The figure at which `stage` begins: the shares of the stages before it.
std::int32_t ProgressAtStart(JobStage stage);

class JobProgress {
 public:
  explicit JobProgress(JobHost& host) : host_(host) {}
  JobProgress(const JobProgress&) = delete;
  JobProgress& operator=(const JobProgress&) = delete;

  // `stage` has done `done` of its `total` units, and the stages before it are done. A
  // total of 0 or less counts as done. The host hears the figure only when it rose.
  void Report(JobStage stage, std::int64_t done, std::int64_t total);

  // The stages going on side by side: `stage` has done done[stage] of its total[stage]
  // units, in order of JobStage; a total of 0 or less counts as nothing done yet.
  void ReportSideBySide(const std::int64_t (&done)[4], const std::int64_t (&total)[4]);

  // The stages start over from the figure shown, as in a second pass over the text: the
  // figures reported from here on fill what is left above it, so that the bar goes on
  // moving and never goes back.
  void StartOver();

 private:
  // Tells the host when the figure rose.
  void Show(std::int32_t figure);

  JobHost& host_;
  std::int32_t reported_ = -1;  // the host has heard nothing yet
  std::int32_t base_ = 0;       // the figure the stages started over from
};
