// Test helper: a job's host in place of the main window: a fixed path box, the log and
// the progress kept as lists, and the threads the job may use.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "job/job_host.h"

class RecordingHost : public JobHost {
 public:
  // `threads` as JobHost::Threads gives it: 0 is one for each logical processor.
  explicit RecordingHost(std::string path, std::int32_t threads = 0)
      : path_(std::move(path)), threads_(threads) {}
  std::string ReadPathBox() override { return path_; }
  void AppendLog(const std::string& message) override { log.push_back(message); }
  void Progress(std::int32_t done) override { progress.push_back(done); }
  void WriteFailed() override { ++write_failures; }
  std::int32_t Threads() override { return threads_; }

  std::vector<std::string> log;
  std::vector<std::int32_t> progress;
  int write_failures = 0;

 private:
  std::string path_;
  std::int32_t threads_;
};
