#include "job/run_job.h"

#include "base/worker_pool.h"
#include "job/job_memory.h"
#include "job/job_pipeline.h"
#include "job/job_progress.h"
#include "job/job_report.h"
#include "job/job_state.h"
#include "job/partitioned_job.h"
#include "texts/program_texts.h"

std::string InputPath;
LineList line_list;

void ReleaseJobState() {
  std::string().swap(InputPath);
  line_list = LineList();
}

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
  if (input != nullptr) {
    std::int64_t budget = JobMemoryBudget(host);
    // More lines than the bucket table numbers go in partitions too, whatever the memory.
    const bool too_many_lines = !PipelineTakes(input->Size());
    if (too_many_lines && budget <= 0)
      budget = fallback_memory_budget;
    if (too_many_lines || (budget > 0 && InMemoryJobBytes(*input, budget) > budget)) {
      line_list = LineList();  // the earlier job's text takes memory this one needs
      RunPartitionedJob(*input, output_name, files, pool, host, progress, budget);
      return;
    }
  }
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

  ReportAndCommit(host, files, progress, {line_list.Count(), pass.kept_count, pass.filter_ms},
                  output_name, [&] { return pass.output->Commit(progress); });
}
