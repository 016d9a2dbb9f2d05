// Runs the job on one file as if the path box held its path: writes the output file,
// prints every log message, the time of each stage and the peak memory.
//   txtdedup-bench [--threads N] FILE     (N = 0, the default: one per logical processor)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filter/bucket_table.h"
#include "filter/line_checksum.h"
#include "job/job_state.h"
#include "job/run_job.h"
#include "peak_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class BenchHost : public JobHost {
 public:
  BenchHost(std::string path, std::int32_t threads) : path_(std::move(path)), threads_(threads) {}

  std::string ReadPathBox() override { return path_; }
  std::int32_t Threads() override { return threads_; }

  // The messages are the program's own GBK bytes; the log's " -" and line end are added
  // here as the window adds them.
  void AppendLog(const std::string& message) override { std::printf(" -%s\r\n", message.c_str()); }

  void StageFinished(JobStage stage) override {
    static const char* const names[] = {"read", "split", "filter", "write"};
    stage_ms_[static_cast<int>(stage)] = MillisecondsSince(stage_start_);
    stage_names_[static_cast<int>(stage)] = names[static_cast<int>(stage)];
    stage_start_ = Clock::now();
  }

  void PrintStages() const {
    for (int i = 0; i < 4; ++i) {
      if (stage_names_[i] != nullptr)
        std::printf("%-7s %10.1f ms\n", stage_names_[i], stage_ms_[i]);
    }
  }

 private:
  std::string path_;
  std::int32_t threads_;
  Clock::time_point stage_start_ = Clock::now();
  double stage_ms_[4] = {};
  const char* stage_names_[4] = {};
};

}  // namespace

int main(int argc, char** argv) {
  std::int32_t threads = 0;
  if (argc == 4 && std::strcmp(argv[1], "--threads") == 0) {
    threads = std::atoi(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc != 2 || threads < 0) {
    std::fprintf(stderr, "usage: txtdedup-bench [--threads N] FILE\n");
    return 2;
  }
  // What window creation does before any job can run.
  AllocateBucketTable();
  AllocateCrcTable();
  BuildCrcTable();
  InitBucketStorage();

  const Clock::time_point start = Clock::now();
  BenchHost host(argv[1], threads);
  RunJob(host);
  const double total_ms = MillisecondsSince(start);

  std::printf("----\n");
  host.PrintStages();
  std::printf("%-7s %10.1f ms\n", "job", total_ms);
  std::printf("peak    %10.1f MiB\n", PeakMemoryBytes() / 1048576.0);
  return 0;
}
