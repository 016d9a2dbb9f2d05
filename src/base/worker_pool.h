// A job's threads: a fixed set of workers that all run one task at a time. The job
// creates one per run on its own thread, which takes part as worker 0, so a pool of one
// starts no thread at all. Tasks split their work by worker number; nothing is shared
// between workers but what a task hands out itself.
//
// Not re-entrant: Run is called by the thread that made the pool, one task at a time,
// never from inside a task (a worker waiting for its own pool would wait forever).
// Everything a task writes is seen by the caller once Run returns, and everything the
// caller wrote before Run is seen by every worker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
 public:
  // `threads` workers; 0 means one for each logical processor.
  explicit WorkerPool(std::int32_t threads = 1);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::int32_t size() const { return size_; }

  // Calls task(worker) once for every worker from 0 to size() - 1, worker 0 on the
  // calling thread, and returns when all of them have returned.
  void Run(const std::function<void(std::int32_t worker)>& task);

  // The logical processors of the machine, at least 1.
  static std::int32_t ProcessorCount();

  // Called first on every thread a pool starts, before its first task; not on the thread
  // that made the pool, and so never in a pool of one. Process-wide, and read by each
  // thread as it starts, so it is set before the pool is made. The program lowers the
  // workers' priority there, so that they never hold up the window's thread.
  static void SetThreadStartHook(void (*hook)());

 private:
  void Serve(std::int32_t worker);

  const std::int32_t size_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable work_done_;
  const std::function<void(std::int32_t)>* task_ = nullptr;
  std::uint64_t generation_ = 0;  // counts the tasks handed out
  std::int32_t busy_ = 0;         // workers still running the current task
  bool closing_ = false;
};

// Where the `part`-th of `parts` nearly equal pieces of [0, count) begins; it ends where
// piece `part + 1` begins.
inline std::int64_t PieceBegin(std::int64_t count, std::int32_t parts, std::int32_t part) {
  return count * part / parts;
}
