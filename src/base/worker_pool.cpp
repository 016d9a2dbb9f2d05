#include "base/worker_pool.h"

#include <atomic>

namespace {
std::atomic<void (*)()> thread_start_hook{nullptr};
}  // namespace

WorkerPool::WorkerPool(std::int32_t threads) : size_(threads > 0 ? threads : ProcessorCount()) {
  threads_.reserve(size_ - 1);
  for (std::int32_t worker = 1; worker < size_; ++worker)
    threads_.emplace_back([this, worker] { Serve(worker); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

void WorkerPool::Run(const std::function<void(std::int32_t)>& task) {
  if (size_ > 1) {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    busy_ = size_ - 1;
    ++generation_;
  }
  work_ready_.notify_all();
  task(0);
  if (size_ > 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    work_done_.wait(lock, [this] { return busy_ == 0; });
    task_ = nullptr;
  }
}

void WorkerPool::Serve(std::int32_t worker) {
  if (void (*hook)() = thread_start_hook.load())
    hook();
  std::uint64_t seen = 0;
  for (;;) {
    const std::function<void(std::int32_t)>* task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_ready_.wait(lock, [&] { return closing_ || generation_ != seen; });
      if (closing_)
        return;
      seen = generation_;
      task = task_;
    }
    (*task)(worker);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0)
      work_done_.notify_one();
  }
}

std::int32_t WorkerPool::ProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<std::int32_t>(count) : 1;
}

void WorkerPool::SetThreadStartHook(void (*hook)()) {
  thread_start_hook.store(hook);
}
