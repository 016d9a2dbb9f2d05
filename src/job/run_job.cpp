#include "job/run_job.h"

#include <cstdio>

#include "base/worker_pool.h"
#include "job/job_pipeline.h"
#include "job/job_progress.h"
#include "job/job_state.h"
#include "texts/program_texts.h"

std::string InputPath;
LineList line_list;

void ReleaseJobState() {
  std::string().swap(InputPath);
  line_list = LineList();
}

namespace {

std::string WithNumber(const char* text, std::int32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
  return std::string(text) + digits;
}

// The elapsed milliseconds between two readings of the counter. Subtracting as unsigned
// 32-bit values gives the true difference also when the counter passed 2^31 or wrapped.
std::string ElapsedText(std::uint32_t first, std::uint32_t second) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.13g", static_cast<double>(second - first));
  return digits;
}

}  // namespace

void RunJob(JobHost& host, FileAccess& files) {
  // Two readings: one for the empty-box test, one kept as InputPath. A Browse or drop in
  // between gives the newer path, whole (each reading runs on the window's thread), and
  // never an empty one: once filled, the box is only ever given another full path.
  if (host.ReadPathBox().empty()) {
    host.AppendLog(texts::empty_path);
    return;
  }
  InputPath = host.ReadPathBox();
  const std::string output_name = InputPath + texts::output_suffix;

  WorkerPool pool(host.Threads());
  JobProgress progress(host);
  std::unique_ptr<InputFile> input = files.OpenInput(InputPath);
  KeptList kept;
  PipelineResult pass;
  if (input != nullptr)
    pass = RunPipeline(*input, output_name, kept, files, pool, host, progress);
  input.reset();
  if (pass.lines.Count() == 0) {
    host.AppendLog(texts::empty_file);
    return;
  }
  line_list = pass.lines;

  host.AppendLog(texts::file_read);
  host.AppendLog(texts::filter_started);
  // The filter's time as the job always gave it: its work, then the two counts logged.
  const std::uint32_t counts_tick = files.TickCount();
  host.AppendLog(WithNumber(texts::line_count, line_list.Count()));
  host.AppendLog(WithNumber(texts::kept_count, pass.kept_count));
  const std::uint32_t filter_ms = pass.filter_ms + (files.TickCount() - counts_tick);
  host.AppendLog(texts::filter_time + ElapsedText(0, filter_ms) + texts::milliseconds);
  host.AppendLog(texts::write_started);

  if (pass.output->Commit()) {
    progress.Report(JobStage::write, 1, 1);
    host.StageFinished(JobStage::write);
    host.AppendLog(texts::write_done + output_name + texts::write_done_end);
  } else {
    host.WriteFailed();
    host.AppendLog(texts::write_failed);
  }
}
