#include "base/background_writer.h"

#include <mutex>
#include <utility>

#include "base/thread_start_hook.h"

BackgroundWriter::BackgroundWriter() : thread_([this] { Serve(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard<SystemMutex> lock(mutex_);
    closing_ = true;
    handed_.NotifyOne();
  }
  thread_.join();
}

void BackgroundWriter::Hand(Task task) {
  std::lock_guard<SystemMutex> lock(mutex_);
  tasks_.push_back(std::move(task));
  ++unfinished_;
  handed_.NotifyOne();
}

bool BackgroundWriter::Wait() {
  std::unique_lock<SystemMutex> lock(mutex_);
  finished_.Wait(lock, [this] { return unfinished_ == 0; });
  return !failed_;
}

std::int64_t BackgroundWriter::WaitUntilFewer(std::int64_t tasks) {
  std::unique_lock<SystemMutex> lock(mutex_);
  finished_.Wait(lock, [&] { return unfinished_ < tasks || unfinished_ == 0; });
  return unfinished_;
}

void BackgroundWriter::Serve() {
  RunThreadStartHook();
  std::unique_lock<SystemMutex> lock(mutex_);
  for (;;) {
    handed_.Wait(lock, [this] { return closing_ || !tasks_.empty(); });
    if (tasks_.empty())
      return;  // closing, and every task handed has run
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    const bool dropped = failed_;
    lock.unlock();
    const bool succeeded = dropped || task();
    // What the task holds goes before the owner hears that it ended: the owner may free
    // what it points at as soon as Wait returns.
    task = nullptr;
    lock.lock();
    failed_ = failed_ || !succeeded;
    --unfinished_;
    finished_.NotifyAll();  // for WaitUntilFewer as well as Wait
  }
}
