// What a job needs of the program around it: the path box, the log and a place to show
// its progress. The main window supplies it; tests and the benchmark tool supply their
// own. RunJob makes every call on its own thread, the job's, never on the pool's workers,
// the readers or the writer. The Process button's launch also calls AppendLog, on the
// window's thread, for the launch line and the busy line.
#pragma once

#include <cstdint>
#include <string>

// The stages whose end a host may want to see, for timing.
enum class JobStage { read, split, filter, write };

// A whole job in Progress's parts.
inline constexpr std::int32_t progress_total = 1000;

class JobHost {
 public:
  // The path box's text in UTF-8, possibly empty.
  virtual std::string ReadPathBox() = 0;

  // Appends one message to the log as one line (" -" + message + "\r\n"), and returns
  // only when it is there. The message is the program's own text, in GBK.
  virtual void AppendLog(const std::string& message) = 0;

  // The same for a line that shows a path: `text` and `text_end` in GBK around `path`,
  // which is UTF-8 as every path inside the program. A host that shows only bytes may
  // keep this joining.
  virtual void AppendPathLog(const std::string& text, const std::string& path,
                             const std::string& text_end) {
    AppendLog(text + path + text_end);
  }

  virtual void StageFinished(JobStage) {}

  // How far the job is: `done` of progress_total, rising from 0 at the start of the read
  // to progress_total once the output is in place. Only a job that got a file to read
  // calls it, as its work goes on (the in-memory job at each round of the split and as
  // its output is written, the job in partitions at each block and batch), and only with
  // a higher figure. Must return at once: the job never waits for it.
  virtual void Progress(std::int32_t /*done*/) {}

  // The output could not be written; the log line saying so follows.
  virtual void WriteFailed() {}

  // How many threads the job may use; 0, the program's choice, means one for each
  // logical processor.
  virtual std::int32_t Threads() { return 0; }

  // The memory the job may take, in bytes; past it the job works in partitions on disk.
  // 0, the program's choice, means what the system has available as the job starts,
  // less a margin (JobMemoryBudget).
  virtual std::int64_t MemoryBudgetBytes() { return 0; }

 protected:
  ~JobHost() = default;
};
