// Test helper: the job's file access on files held in memory, with a switch for each step
// that can fail. A new step of the file access gets its switch in Faults and its check
// where the fake carries the step out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "files/file_access.h"
#include "files/temporary_output.h"

class MemoryFiles final : public FileAccess {
 public:
  struct Faults {
    bool create_fails = false;
    // Bytes of output taken in all before every further write fails.
    std::size_t write_limit = std::numeric_limits<std::size_t>::max();
    bool replace_fails = false;  // the move of the written file into place
    bool close_fails = false;    // after the move, which stands
    bool scratch_create_fails = false;
    // Bytes appended to scratch files in all before every further append fails: a disk
    // that fills.
    std::size_t scratch_limit = std::numeric_limits<std::size_t>::max();
    bool scratch_read_fails = false;
  };

  // The files by path; an output's temporary file and a scratch file stand here under a
  // fresh name of their own from their creation on, as on a disk, and the output under
  // its own name once committed.
  std::map<std::string, std::string> files;
  Faults faults;

  ByteBuffer ReadWholeFile(const std::string& path) override {
    const auto found = files.find(path);
    if (found == files.end() || found->second.empty())
      return {};
    ByteBuffer buffer = ByteBuffer::TryAllocate(found->second.size());
    if (!buffer.empty())
      std::memcpy(buffer.data(), found->second.data(), buffer.size());
    return buffer;
  }

  std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) override {
    if (faults.create_fails)
      return nullptr;
    const std::string name = MakeUnderFreshName(path, [&](const std::string& attempt) {
      return files.emplace(attempt, std::string()).second ? NameAttempt::made : NameAttempt::taken;
    });
    if (name.empty())
      return nullptr;
    return std::make_unique<TemporaryOutput>(std::make_unique<File>(*this, name, path));
  }

  std::unique_ptr<ScratchFile> CreateScratchFile(const std::string& near_path) override {
    if (faults.scratch_create_fails)
      return nullptr;
    const std::string name = MakeUnderFreshName(near_path, [&](const std::string& attempt) {
      return files.emplace(attempt, std::string()).second ? NameAttempt::made : NameAttempt::taken;
    });
    if (name.empty())
      return nullptr;
    return std::make_unique<Scratch>(*this, name);
  }

  std::uint32_t TickCount() override { return 1000; }

 private:
  class Scratch final : public ScratchFile {
   public:
    Scratch(MemoryFiles& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
    ~Scratch() override { owner_.files.erase(name_); }

    bool Append(const char* bytes, std::size_t size) override {
      std::size_t& left = owner_.faults.scratch_limit;
      const std::size_t taken = size < left ? size : left;
      left -= taken;
      owner_.files[name_].append(bytes, taken);
      return taken == size;
    }
    bool Read(std::int64_t offset, char* bytes, std::size_t size) override {
      const std::string& file = owner_.files.at(name_);
      if (owner_.faults.scratch_read_fails || offset < 0 ||
          static_cast<std::size_t>(offset) + size > file.size())
        return false;
      std::memcpy(bytes, file.data() + offset, size);
      return true;
    }

   private:
    MemoryFiles& owner_;
    std::string name_;
  };

  class File final : public TemporaryFile {
   public:
    File(MemoryFiles& owner, std::string name, std::string output)
        : owner_(owner), name_(std::move(name)), output_(std::move(output)) {}

    bool Write(const char* bytes, std::size_t size) override {
      std::string& file = owner_.files[name_];
      const std::size_t limit = owner_.faults.write_limit;
      const std::size_t room = file.size() < limit ? limit - file.size() : 0;
      file.append(bytes, size < room ? size : room);
      return size <= room;
    }
    std::unique_ptr<MoveLock> LockMoves() override { return nullptr; }
    bool Keep() override { return true; }
    bool MoveTo() override {
      if (owner_.faults.replace_fails)
        return false;
      owner_.files[output_] = std::move(owner_.files[name_]);
      owner_.files.erase(name_);
      name_.clear();
      return true;
    }
    bool Close() override { return !owner_.faults.close_fails; }
    void Remove() override {
      if (!name_.empty())
        owner_.files.erase(name_);
      name_.clear();
    }

   private:
    MemoryFiles& owner_;
    std::string name_;  // empty once moved or removed
    std::string output_;
  };
};
