#include "base/worker_pool.h"

#include "base/thread_start_hook.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <immintrin.h>
#define TXTDEDUP_CPU_RELAX() _mm_pause()
#else
#define TXTDEDUP_CPU_RELAX() ((void)0)
#endif

WorkerPool::WorkerPool(std::int32_t threads, std::chrono::microseconds spin)
    : size_(threads > 0 ? threads : ProcessorCount()), spin_(spin) {
  threads_.reserve(size_ - 1);
  for (std::int32_t worker = 1; worker < size_; ++worker)
    threads_.emplace_back([this, worker] { Serve(worker); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<SystemMutex> lock(mutex_);
    closing_.store(true);
  }
  work_ready_.NotifyAll();
  for (std::thread& thread : threads_)
    thread.join();
}

// After the first few microseconds the watch gives its processor away between looks: on
// a machine with other work, the thread it waits for may be the one waiting for it.
template <typename Done>
bool WorkerPool::Spin(Done done) const {
  const auto start = std::chrono::steady_clock::now();
  const auto busy_until = start + spin_ / 8;
  const auto until = start + spin_;
  for (;;) {
    for (int k = 0; k < 64; ++k) {
      if (done())
        return true;
      TXTDEDUP_CPU_RELAX();
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= until)
      return done();
    if (now >= busy_until)
      std::this_thread::yield();
  }
}

// The sleeps below pair a store with a load on each side, all sequentially consistent:
// a worker counts itself as sleeping, then looks at the generation; the caller counts
// a generation, then looks for sleepers. So either the worker sees the new task, or the
// caller sees the sleeper and wakes it under the mutex, which the worker holds until it
// waits. Finishing a task and the caller's sleep pair up the same way.
void WorkerPool::Run(const std::function<void(std::int32_t)>& task) {
  if (size_ == 1) {
    task(0);
    return;
  }
  task_ = &task;
  busy_.store(size_ - 1);
  generation_.fetch_add(1);
  if (sleeping_workers_.load() > 0) {
    std::lock_guard<SystemMutex> lock(mutex_);
    work_ready_.NotifyAll();
  }
  task(0);
  if (!Spin([this] { return busy_.load(std::memory_order_acquire) == 0; })) {
    std::unique_lock<SystemMutex> lock(mutex_);
    caller_sleeping_.store(true);
    work_done_.Wait(lock, [this] { return busy_.load() == 0; });
    caller_sleeping_.store(false);
  }
  task_ = nullptr;
}

void WorkerPool::Serve(std::int32_t worker) {
  RunThreadStartHook();
  std::uint64_t seen = 0;
  for (;;) {
    auto handed_out = [&] {
      return closing_.load(std::memory_order_acquire) ||
             generation_.load(std::memory_order_acquire) != seen;
    };
    if (!Spin(handed_out)) {
      std::unique_lock<SystemMutex> lock(mutex_);
      sleeping_workers_.fetch_add(1);
      work_ready_.Wait(lock, [&] { return closing_.load() || generation_.load() != seen; });
      sleeping_workers_.fetch_sub(1);
    }
    if (closing_.load())
      return;
    seen = generation_.load();
    (*task_)(worker);
    if (busy_.fetch_sub(1) == 1 && caller_sleeping_.load()) {
      std::lock_guard<SystemMutex> lock(mutex_);
      work_done_.NotifyOne();
    }
  }
}

std::int32_t WorkerPool::ProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<std::int32_t>(count) : 1;
}
