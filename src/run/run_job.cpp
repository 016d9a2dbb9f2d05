#include "run/run_job.h"

#include "base/worker_pool.h"
#include "job/job_pipeline.h"
#include "job/job_progress.h"
#include "job/memory_plan.h"
#include "job/partitioned_job.h"
#include "run/job_report.h"
#include "run/job_state.h"
#include "texts/program_texts.h"

std::string InputPath;
LineList line_list;

void ReleaseJobState() {
  std::string().swap(InputPath);
  line_list = LineList();
}

namespace {

struct JobContext {
  JobHost& host;
  FileAccess& files;
  WorkerPool& pool;
  JobProgress& progress;
  const std::string& output_name;
};

void RunInPartitions(const JobContext& job, InputFile& input, const MemoryPlan& plan) {
  line_list = LineList();  // the earlier job's text takes memory this one needs
  PartitionedResult result =
      RunPartitionedJob(input, job.output_name, job.files, job.pool, job.host, job.progress, plan);
  if (result.outcome == PartitionedResult::Outcome::no_text) {
    job.host.AppendLog(texts::empty_file);
    return;
  }
  if (result.outcome == PartitionedResult::Outcome::not_decided) {
    ReportWriteFailed(job.host);
    return;
  }
  ReportAndCommit(job.host, job.files, job.progress, result.decided, job.output_name,
                  [&] { return result.written && result.output->Commit(); });
}

void RunInMemory(const JobContext& job, std::unique_ptr<InputFile> input) {
  KeptList kept;
  PipelineResult pass;
  if (input != nullptr)
    pass = RunPipeline(*input, job.output_name, kept, job.files, job.pool, job.host, job.progress);
  input.reset();
  if (pass.lines.Count() == 0) {
    job.host.AppendLog(texts::empty_file);
    return;
  }
  line_list = pass.lines;
  ReportAndCommit(job.host, job.files, job.progress,
                  {line_list.Count(), pass.kept_count, pass.filter_ms}, job.output_name,
                  [&] { return pass.output->Commit(job.progress); });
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
  const JobContext job{host, files, pool, progress, output_name};
  std::unique_ptr<InputFile> input = files.OpenInput(InputPath);
  if (input != nullptr) {
    const MemoryPlan plan = PlanJobMemory(host, *input);
    if (plan.in_partitions) {
      RunInPartitions(job, *input, plan);
      return;
    }
  }
  RunInMemory(job, std::move(input));
}
