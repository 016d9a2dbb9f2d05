// Test helper: the log a job leaves, as the job tests compare it.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "texts/program_texts.h"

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
