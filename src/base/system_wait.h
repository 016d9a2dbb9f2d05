// A lock and a condition to sleep on, served by the system's own primitives. On Windows
// these are the slim reader/writer lock and the condition variable, which sleep and wake
// in user mode where they can; the compiler runtime's threads library makes each sleep
// and each wake a call on a kernel semaphore, and each contended lock another. Elsewhere
// they are the POSIX mutex and condition.
//
// SystemMutex meets BasicLockable, so std::lock_guard and std::unique_lock take it.
#pragma once

#include <mutex>

#if !defined(_WIN32)
#include <pthread.h>
#endif

class SystemMutex {
 public:
  SystemMutex() = default;
  ~SystemMutex();
  SystemMutex(const SystemMutex&) = delete;
  SystemMutex& operator=(const SystemMutex&) = delete;

  void lock();
  void unlock();

 private:
  friend class SystemCondition;
#if defined(_WIN32)
  void* lock_ = nullptr;  // an SRWLOCK, whose unlocked state is all zeros
#else
  pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
#endif
};

class SystemCondition {
 public:
  SystemCondition() = default;
  ~SystemCondition();
  SystemCondition(const SystemCondition&) = delete;
  SystemCondition& operator=(const SystemCondition&) = delete;

  // Sleeps until `ready()` holds; `lock` holds the mutex before and after, and is let go
  // while asleep.
  template <typename Ready>
  void Wait(std::unique_lock<SystemMutex>& lock, Ready ready) {
    while (!ready())
      Sleep(*lock.mutex());
  }
  void NotifyOne();
  void NotifyAll();

 private:
  // One sleep, which may also end without a notification.
  void Sleep(SystemMutex& mutex);

#if defined(_WIN32)
  void* condition_ = nullptr;  // a CONDITION_VARIABLE, which starts as all zeros
#else
  pthread_cond_t condition_ = PTHREAD_COND_INITIALIZER;
#endif
};
