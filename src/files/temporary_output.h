// The output file as every system writes it: a temporary file of the job's own in the
// output's folder, created exclusively under a fresh name, then put in place under the
// output's name in one step, or removed. What differs between systems is TemporaryFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/file_access.h"

// The start of every temporary file's name, followed by five of 0-9 and a-v; no
// extension, so it never ends in ".txt". Eight characters, never more than the leaf of
// an output's name (the input's leaf and "_OK.txt"), so the temporary file's path is never
// longer than the output's.
inline constexpr char temporary_name_start[] = "~TD";
inline constexpr std::size_t temporary_leaf_length = 8;

// A temporary name in the folder of `output` for the `number`th attempt of this process.
std::string TemporaryName(const std::string& output, std::uint64_t number);

enum class NameAttempt { made, taken, failed };

// Calls `attempt` with fresh temporary names for `output` until one is made or fails;
// after many taken names, gives up. Returns the name made, or "".
template <typename Attempt>
std::string MakeUnderFreshName(const std::string& output, Attempt attempt);

// Held while a commit runs; see TemporaryFile::LockMoves.
class MoveLock {
 public:
  virtual ~MoveLock() = default;
};

// A system's temporary file for one output, created exclusively, that the system removes
// by itself when the process ends before Keep, where it can. Its commit is the four steps
// below, in their order, which TemporaryOutput::Commit runs.
class TemporaryFile {
 public:
  // Closes it; see Remove for a file not put in place.
  virtual ~TemporaryFile() = default;

  virtual bool Write(const char* bytes, std::size_t size) = 0;
  // 1. Waits for other jobs' commits, in any process, and keeps them waiting while the
  // lock lives; null where moves need no lock.
  virtual std::unique_ptr<MoveLock> LockMoves() = 0;
  // 2. From now on the file stays after it is closed, under its temporary name; false
  // also when the output's name cannot be replaced.
  virtual bool Keep() = 0;
  // 3. The kept file, still open, to the output's name, replacing a file of that name.
  virtual bool MoveTo() = 0;
  // 4. Idempotent.
  virtual bool Close() = 0;
  // Closes it and removes it, and nothing else, wherever it got to short of MoveTo.
  virtual void Remove() = 0;
};

// This system's temporary file for `output`, in the output's folder; null when it cannot
// be made. file_access_win.cpp and file_access_posix.cpp each define it.
std::unique_ptr<TemporaryFile> CreateTemporaryFile(const std::string& output);

// The output file over a system's temporary file: commits it, or removes it on any failure
// or when it goes uncommitted; each once.
class TemporaryOutput final : public OutputFile {
 public:
  explicit TemporaryOutput(std::unique_ptr<TemporaryFile> file) : file_(std::move(file)) {}
  ~TemporaryOutput() override {
    if (!finished_)
      file_->Remove();
  }

  bool Write(const char* bytes, std::size_t size) override { return file_->Write(bytes, size); }
  bool Commit() override;

 private:
  std::unique_ptr<TemporaryFile> file_;
  bool finished_ = false;
};

// A process-wide sequence of attempt numbers, so that threads and jobs differ.
std::uint64_t NextTemporaryNumber();

// A number that differs between processes, from the system: its process id and clock.
std::uint64_t TemporaryNameSeed();

template <typename Attempt>
std::string MakeUnderFreshName(const std::string& output, Attempt attempt) {
  // Names are drawn from 2^25 per folder: a run of taken ones means something else.
  constexpr int most_attempts = 64;
  for (int i = 0; i < most_attempts; ++i) {
    std::string name = TemporaryName(output, NextTemporaryNumber());
    switch (attempt(name)) {
      case NameAttempt::made:
        return name;
      case NameAttempt::taken:
        continue;
      case NameAttempt::failed:
        return {};
    }
  }
  return {};
}
