// What a job needs of the program around it: the path box and the log. The main window
// supplies it; tests and the benchmark tool supply their own. Every call comes from the
// job's thread.
#pragma once

#include <cstdint>
#include <string>

// The stages whose end a host may want to see, for timing.
enum class JobStage { read, split, filter, write };

class JobHost {
 public:
  // The path box's text, possibly empty.
  virtual std::string ReadPathBox() = 0;

  // Appends one message to the log as one line (" -" + message + "\r\n"), and returns
  // only when it is there.
  virtual void AppendLog(const std::string& message) = 0;

  virtual void StageFinished(JobStage) {}

  // How many threads the job may use; 0, the program's choice, means one for each
  // logical processor.
  virtual std::int32_t Threads() { return 0; }

 protected:
  ~JobHost() = default;
};
