#include "run/job_report.h"

#include "job/stopwatch.h"
#include "texts/program_texts.h"

void ReportAndCommit(JobHost& host, FileAccess& files, JobProgress& progress,
                     const DecidedLines& decided, const std::string& output_name,
                     const std::function<bool()>& commit) {
  host.AppendLog(texts::file_read);
  host.AppendLog(texts::filter_started);
  // The filter's time is its stage as the log reports it: the pass's own work, done while
  // the file came in, then the logging of its two counts, up to the time line.
  Stopwatch counts_time(files);
  counts_time.Start();
  host.AppendLog(texts::line_count + std::to_string(decided.lines));
  host.AppendLog(texts::kept_count + std::to_string(decided.kept));
  counts_time.Stop();
  const std::uint32_t filter_ms = decided.filter_ms + counts_time.total();
  host.AppendLog(texts::filter_time + std::to_string(filter_ms) + texts::milliseconds);
  host.AppendLog(texts::write_started);

  if (commit()) {
    progress.Report(JobStage::write, 1, 1);
    host.StageFinished(JobStage::write);
    host.AppendPathLog(texts::write_done, output_name, texts::write_done_end);
  } else {
    ReportWriteFailed(host);
  }
}

void ReportWriteFailed(JobHost& host) {
  host.WriteFailed();
  host.AppendLog(texts::write_failed);
}
