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

// A system's temporary file, created exclusively, that the system removes by itself when
// the process ends before Keep, where it can.
class TemporaryFile {
 public:
  // Closes it; see Remove for a file not put in place.
  virtual ~TemporaryFile() = default;

  virtual bool Write(const char* bytes, std::size_t size) = 0;
  // From now on the file stays after it is closed, under a temporary name.
  virtual bool Keep() = 0;
  // Idempotent.
  virtual bool Close() = 0;
  // The closed, kept file to the output's name, replacing a file of that name.
  virtual bool MoveTo(const std::string& output) = 0;
  // Closes it and removes it, and nothing else, wherever it got to short of MoveTo.
  virtual void Remove() = 0;
};

// The output file over a system's temporary file: keeps it, closes it and moves it in
// place, and removes it on any failure or when it goes uncommitted; each once.
class TemporaryOutput final : public OutputFile {
 public:
  TemporaryOutput(std::unique_ptr<TemporaryFile> file, std::string output)
      : file_(std::move(file)), output_(std::move(output)) {}
  ~TemporaryOutput() override {
    if (!finished_)
      file_->Remove();
  }

  bool Write(const char* bytes, std::size_t size) override { return file_->Write(bytes, size); }

  bool Commit() override {
    if (finished_)
      return false;
    finished_ = true;
    if (file_->Keep() && file_->Close() && file_->MoveTo(output_))
      return true;
    file_->Remove();
    return false;
  }

 private:
  std::unique_ptr<TemporaryFile> file_;
  std::string output_;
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
