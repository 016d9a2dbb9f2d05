// Runs the job on one file as if the path box held its path: writes the output file,
// prints every log message (in the terminal's encoding), when each stage ended, the whole
// job's time with its rate in MB/s of the input file, and the peak memory. The stages
// overlap, so the read's row is the time until the whole file was read, and each later
// row the time from the end of the stage before to its own end: the split, the filter
// and the write rows are the work left once the stage before had ended.
//   txtdedup-bench [--threads N] [--memory-mb M] FILE
// N = 0, the default: one per logical processor. M: the memory the job may take, in MiB,
// past which it works in partitions on disk; 0, the default, what the system has.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "peak_memory.h"
#include "run/job_tables.h"
#include "run/run_job.h"
#include "terminal_text.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The file's size in bytes, or -1 when it cannot be opened.
double FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file ? static_cast<double>(file.tellg()) : -1;
}

// "read       123.4 ms      456.7 MB/s": the stage's time and the input's bytes over it
// (MB = 10^6 bytes); "-" where there is no rate to give.
void PrintTime(const char* name, double ms, double input_bytes) {
  if (ms > 0 && input_bytes >= 0)
    std::printf("%-7s %10.1f ms %10.1f MB/s\n", name, ms, input_bytes / 1e3 / ms);
  else
    std::printf("%-7s %10.1f ms %10s MB/s\n", name, ms, "-");
}

class BenchHost : public JobHost {
 public:
  BenchHost(std::string path, std::int32_t threads, std::int64_t memory_bytes)
      : path_(std::move(path)), threads_(threads), memory_bytes_(memory_bytes) {}

  std::string ReadPathBox() override { return path_; }
  std::int32_t Threads() override { return threads_; }
  std::int64_t MemoryBudgetBytes() override { return memory_bytes_; }

  // The messages are the program's own GBK bytes, but for the input's path, which they
  // repeat as given. The log's " -" and line end are added here as the window adds them.
  void AppendLog(const std::string& message) override {
    std::string_view rest = message;
    PrintForTerminal(" -", TextOrigin::gbk);
    for (std::size_t at; !path_.empty() && (at = rest.find(path_)) != rest.npos;
         rest.remove_prefix(at + path_.size())) {
      PrintForTerminal(rest.substr(0, at), TextOrigin::gbk);
      PrintForTerminal(path_, TextOrigin::command_line);
    }
    PrintForTerminal(rest, TextOrigin::gbk);
    PrintForTerminal("\r\n", TextOrigin::gbk);
  }

  void StageFinished(JobStage stage) override {
    static const char* const names[] = {"read", "split", "filter", "write"};
    stage_ms_[static_cast<int>(stage)] = MillisecondsSince(stage_start_);
    stage_names_[static_cast<int>(stage)] = names[static_cast<int>(stage)];
    stage_start_ = Clock::now();
  }

  void PrintStages(double input_bytes) const {
    for (int i = 0; i < 4; ++i) {
      if (stage_names_[i] != nullptr)
        PrintTime(stage_names_[i], stage_ms_[i], input_bytes);
    }
  }

 private:
  std::string path_;
  std::int32_t threads_;
  std::int64_t memory_bytes_;
  Clock::time_point stage_start_ = Clock::now();
  double stage_ms_[4] = {};
  const char* stage_names_[4] = {};
};

}  // namespace

int main(int argc, char** argv) {
  std::int32_t threads = 0;
  long long memory_mb = 0;
  bool options_valid = true;
  while (argc >= 4 && options_valid) {
    if (std::strcmp(argv[1], "--threads") == 0) {
      threads = std::atoi(argv[2]);
      options_valid = threads >= 0;
    } else if (std::strcmp(argv[1], "--memory-mb") == 0) {
      memory_mb = std::atoll(argv[2]);
      options_valid = memory_mb >= 0;
    } else {
      break;
    }
    argv += 2;
    argc -= 2;
  }
  if (argc != 2 || !options_valid) {
    std::fprintf(stderr, "usage: txtdedup-bench [--threads N] [--memory-mb M] FILE\n");
    return 2;
  }
  PrepareJobTables();

  const Clock::time_point start = Clock::now();
  BenchHost host(argv[1], threads, static_cast<std::int64_t>(memory_mb) << 20);
  RunJob(host);
  const double total_ms = MillisecondsSince(start);

  const double input_bytes = FileBytes(argv[1]);
  std::printf("----\n");
  host.PrintStages(input_bytes);
  PrintTime("job", total_ms, input_bytes);
  std::printf("peak    %10.1f MiB\n", PeakMemoryBytes() / 1048576.0);
  return 0;
}
