// A job's threads: a fixed set of workers that all run one task at a time. The job
// creates one per run on its own thread, which takes part as worker 0, so a pool of one
// starts no thread at all. Tasks split their work by worker number; nothing is shared
// between workers but what a task hands out itself.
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

  // Called first on every thread a pool starts: the program lowers their priority there,
  // so that workers never hold up the window's thread.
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
