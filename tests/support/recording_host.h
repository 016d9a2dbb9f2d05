// Test helper: a job's host in place of the main window: a fixed path box, the log and
// the progress kept as lists, and the threads and memory the job may use.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "job/job_host.h"

class RecordingHost : public JobHost {
 public:
  // `threads` and `budget` as JobHost::Threads and MemoryBudgetBytes give them: 0 is the
  // program's choice.
  explicit RecordingHost(std::string path, std::int32_t threads = 0, std::int64_t budget = 0)
      : path_(std::move(path)), threads_(threads), budget_(budget) {}
  std::string ReadPathBox() override { return path_; }
  void AppendLog(const std::string& message) override { log.push_back(message); }
  void Progress(std::int32_t done) override { progress.push_back(done); }
  void WriteFailed() override { ++write_failures; }
  std::int32_t Threads() override { return threads_; }
  std::int64_t MemoryBudgetBytes() override { return budget_; }

  std::vector<std::string> log;
  std::vector<std::int32_t> progress;
  int write_failures = 0;

 private:
  std::string path_;
  std::int32_t threads_;
  std::int64_t budget_;
};
