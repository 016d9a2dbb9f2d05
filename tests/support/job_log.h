// Test helper: the log and the progress a job leaves, as the job tests compare them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "job/job_host.h"
#include "texts/program_texts.h"

// A whole job's progress: from 0 to the whole, rising at every call.
inline bool ProgressRunsWhole(const std::vector<std::int32_t>& progress) {
  return !progress.empty() && progress.front() == 0 && progress.back() == progress_total &&
         std::adjacent_find(progress.begin(), progress.end(), std::greater_equal<>()) ==
             progress.end();
}

// The log with the filter's time, which must be plain digits, replaced by "#".
inline std::vector<std::string> WithoutTime(std::vector<std::string> log) {
  const std::regex time(std::string(texts::filter_time) + "[0-9]+" + texts::milliseconds);
  for (std::string& line : log) {
    if (std::regex_match(line, time))
      line = std::string(texts::filter_time) + "#" + texts::milliseconds;
  }
  return log;
}

// The log, without its time, of a job that wrote `kept` of `lines` lines for `path`.
inline std::vector<std::string> CompletedLog(const std::string& path, long long lines,
                                             long long kept) {
  return {texts::file_read,
          texts::filter_started,
          texts::line_count + std::to_string(lines),
          texts::kept_count + std::to_string(kept),
          std::string(texts::filter_time) + "#" + texts::milliseconds,
          texts::write_started,
          texts::write_done + path + "_OK.txt..."};
}
