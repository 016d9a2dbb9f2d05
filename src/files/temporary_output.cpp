#include "files/temporary_output.h"

#include <atomic>
#include <mutex>

#include "base/mix64.h"
#include "base/system_wait.h"

namespace {

// Held by each commit from its move lock on, and for good by the process's end.
SystemMutex& CommitsUnderWay() {
  static SystemMutex commits;
  return commits;
}

}  // namespace

void HoldOffCommits() {
  CommitsUnderWay().lock();  // never let go: the process ends
}

bool TemporaryOutput::Commit() {
  if (finished_)
    return false;
  finished_ = true;
  // The hold comes after the move lock, so that the process's end, which waits for the
  // hold, never waits for another process's commit.
  const std::unique_ptr<MoveLock> moves = file_->LockMoves();
  const std::lock_guard<SystemMutex> hold(CommitsUnderWay());
  // Until the keep, a stop of the process takes the file with it. Moved while it would
  // still go, it would take the output with it; closed before the move, it would stay
  // under its temporary name. So only a stop between the keep and the move leaves it.
  if (file_->Keep() && file_->MoveTo() && file_->Close())
    return true;
  file_->Remove();
  return false;
}

std::uint64_t NextTemporaryNumber() {
  // The names only need to collide rarely: an exclusive creation settles every collision.
  static const std::uint64_t start = Mix64(TemporaryNameSeed());
  static std::atomic<std::uint64_t> count{0};
  return Mix64(start + 0x9E3779B97F4A7C15ull * ++count);
}

std::string TemporaryName(const std::string& output, std::uint64_t number) {
  const std::size_t leaf = output.find_last_of("\\/:") + 1;  // 0 when there is no folder
  std::string name = output.substr(0, leaf) + temporary_name_start;
  static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
  while (name.size() < leaf + temporary_leaf_length) {
    name += digits[number & 31];
    number >>= 5;
  }
  return name;
}
