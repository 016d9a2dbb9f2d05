#include "job/run_job.h"

#include <string>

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

std::string WithNumber(const char* text, std::int64_t number) {
  return std::string(text) + std::to_string(number);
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
  if (input != nullptr && PipelineTakes(input->Size()))
    pass = RunPipeline(*input, output_name, kept, files, pool, host, progress);
  input.reset();
  if (pass.lines.Count() == 0) {
    host.AppendLog(texts::empty_file);
    return;
  }
  line_list = pass.lines;

  host.AppendLog(texts::file_read);
  host.AppendLog(texts::filter_started);
  // The filter's time is its stage as the log reports it: the pass's own work, done while
  // the file came in, then the logging of its two counts, up to the time line.
  const std::uint32_t counts_tick = files.TickCount();
  host.AppendLog(WithNumber(texts::line_count, line_list.Count()));
  host.AppendLog(WithNumber(texts::kept_count, pass.kept_count));
  // Unsigned, the difference is right also across the counter's wrap at 2^32.
  const std::uint32_t filter_ms = pass.filter_ms + (files.TickCount() - counts_tick);
  host.AppendLog(texts::filter_time + std::to_string(filter_ms) + texts::milliseconds);
  host.AppendLog(texts::write_started);

  if (pass.output->Commit()) {
    progress.Report(JobStage::write, 1, 1);
    host.StageFinished(JobStage::write);
    host.AppendPathLog(texts::write_done, output_name, texts::write_done_end);
  } else {
    host.WriteFailed();
    host.AppendLog(texts::write_failed);
  }
}
