/*
 * Maps the lock and the condition straight onto POSIX calls.
 */
#include "base/system_wait.h"

SystemMutex::~SystemMutex() {
  pthread_mutex_destroy(&lock_);
}

SystemCondition::~SystemCondition() {
  pthread_cond_destroy(&condition_);
}

void SystemMutex::lock() {
  pthread_mutex_lock(&lock_);
}

void SystemMutex::unlock() {
  pthread_mutex_unlock(&lock_);
}

void SystemCondition::Sleep(SystemMutex& mutex) {
  // Unlocks and sleeps as one step, so a wake-up sent under the mutex is not lost.
  pthread_cond_wait(&condition_, &mutex.lock_);
}

void SystemCondition::NotifyOne() {
  pthread_cond_signal(&condition_);
}

void SystemCondition::NotifyAll() {
  pthread_cond_broadcast(&condition_);
}
