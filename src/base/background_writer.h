// One long-lived thread that runs the write tasks it is handed, in order, one at a time,
// so that the thread that hands them fills the next buffer while the last one goes out.
// It is a job's one writer. The job in partitions keeps one for its whole run: the
// scratch file's appends in its first phase, the output's writes in its last. In memory,
// the output makes one at its first hand-over, for its runs of kept lines. Its thread
// runs the start hook first (thread_start_hook.h), as the pool's workers do.
//
//   step         run by              does
//   Hand(task)   the owner's thread  queues the task behind the others, returns at once
//   the task     the writer's thread writes from a buffer the owner filled before Hand,
//                                    or one of the writer's own
//   Wait()       the owner's thread  returns once every task handed so far has ended
//   WaitUntil-   the owner's thread  returns once fewer tasks than it names are left, so
//   Fewer(n)                         that the owner can show how far the writing got
//   ~            the owner's thread  lets the handed tasks run, then ends the thread
//
// Why a buffer needs no lock of its own: the owner writes it only before handing the task
// that reads it, and again only after a Wait that followed that task. Hand and the end of
// each task meet under the writer's lock, so a task sees what the owner wrote before Hand,
// and the owner sees what the tasks did once a wait for them returns. Two buffers keep
// the writer busy: fill A, Wait, Hand A, fill B, Wait (A is free again), Hand B, ...
//
// A task that fails ends the writing: the tasks after it are dropped, since what they
// write would follow a gap, and Wait answers false from then on.
//
// Owned by one thread, which alone calls Hand and the waits, never from inside a task.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <thread>

#include "base/system_wait.h"

class BackgroundWriter {
 public:
  // True when its write succeeded.
  using Task = std::function<bool()>;

  BackgroundWriter();
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  void Hand(Task task);

  // Waits for every task handed so far; true when each of them succeeded, and every one
  // before them.
  bool Wait();

  // Waits until fewer than `tasks` of those handed have not ended; returns how many have
  // not. A task that ends wakes it, whether it succeeded or not.
  std::int64_t WaitUntilFewer(std::int64_t tasks);

 private:
  void Serve();

  SystemMutex mutex_;
  SystemCondition handed_;       // for the writer's thread: a task, or the end
  SystemCondition finished_;     // for the owner: a task has ended
  std::deque<Task> tasks_;       // handed and not begun
  std::int64_t unfinished_ = 0;  // handed and not ended
  bool failed_ = false;
  bool closing_ = false;
  std::thread thread_;  // last, so that it starts once the rest is made
};
