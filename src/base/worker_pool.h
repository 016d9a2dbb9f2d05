// A job's workers: a fixed set of threads that all run one task at a time. The job
// creates one per run on its own thread, which takes part as worker 0, so a pool of one
// starts no thread at all. Beside the pool, a job has its own thread, the readers of an
// in-memory job's file (job/arriving_text.h) and one writer (background_writer.h).
// Tasks split their work by worker number; nothing is shared between workers but what a
// task hands out itself. Each thread it starts runs the start hook (thread_start_hook.h)
// before its first task; the thread that made the pool does not.
//
// Not re-entrant: Run is called by the thread that made the pool, one task at a time,
// never from inside a task (a worker waiting for its own pool would wait forever).
// Everything a task writes is seen by the caller once Run returns, and everything the
// caller wrote before Run is seen by every worker.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "base/system_wait.h"

class WorkerPool {
 public:
  // A job's tasks follow each other within microseconds, so a thread waiting for the
  // next task, or for the others to finish one, first watches for it this long before
  // it sleeps: a sleep and a wake-up are two system calls for each thread.
  static constexpr std::chrono::microseconds default_spin{200};

  // `threads` workers; 0 means one for each logical processor.
  explicit WorkerPool(std::int32_t threads = 1, std::chrono::microseconds spin = default_spin);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::int32_t size() const { return size_; }

  // Calls task(worker) once for every worker from 0 to size() - 1, worker 0 on the
  // calling thread, and returns when all of them have returned. What the calls wrote is
  // visible to the caller then, and what the caller wrote before is visible to them.
  void Run(const std::function<void(std::int32_t worker)>& task);

  // The logical processors of the machine, at least 1.
  static std::int32_t ProcessorCount();

 private:
  void Serve(std::int32_t worker);
  // Watches `done` for the spin time; true when it held.
  template <typename Done>
  bool Spin(Done done) const;

  const std::int32_t size_;
  const std::chrono::microseconds spin_;
  std::vector<std::thread> threads_;
  // task_ is written before generation_ counts it and read after, so a worker that sees
  // the new generation sees the task.
  const std::function<void(std::int32_t)>* task_ = nullptr;
  std::atomic<std::uint64_t> generation_{0};  // counts the tasks handed out
  std::atomic<std::int32_t> busy_{0};         // workers still running the current task
  std::atomic<bool> closing_{false};
  // Sleeping is done under mutex_, and a side that changed what a sleeper waits for
  // wakes it under mutex_ when it sees one.
  SystemMutex mutex_;
  SystemCondition work_ready_;
  SystemCondition work_done_;
  std::atomic<std::int32_t> sleeping_workers_{0};
  std::atomic<bool> caller_sleeping_{false};
};

// Where the `part`-th of `parts` nearly equal pieces of [0, count) begins; it ends where
// piece `part + 1` begins.
inline std::int64_t PieceBegin(std::int64_t count, std::int32_t parts, std::int32_t part) {
  return count * part / parts;
}
