/*
 * Serves the lock and the condition from the Windows slim lock and condition variable, kept in
 * plain pointer members.
 */
#include "base/system_wait.h"

#include <windows.h>

// The casts below treat each pointer member as the Windows object itself, so the sizes must match.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "the lock and the condition are one pointer each");

namespace {

// By reference: a copied pointer would be a different lock.
SRWLOCK* AsLock(void*& storage) {
  return reinterpret_cast<SRWLOCK*>(&storage);
}

}  // namespace

// Neither holds a system object: nothing to free.
SystemMutex::~SystemMutex() = default;
SystemCondition::~SystemCondition() = default;

void SystemMutex::lock() {
  AcquireSRWLockExclusive(AsLock(lock_));
}

void SystemMutex::unlock() {
  ReleaseSRWLockExclusive(AsLock(lock_));
}

void SystemCondition::Sleep(SystemMutex& mutex) {
  // Flags of 0 match the exclusive mode that lock() takes.
  SleepConditionVariableSRW(reinterpret_cast<CONDITION_VARIABLE*>(&condition_), AsLock(mutex.lock_),
                            INFINITE, 0);
}

void SystemCondition::NotifyOne() {
  WakeConditionVariable(reinterpret_cast<CONDITION_VARIABLE*>(&condition_));
}

void SystemCondition::NotifyAll() {
  WakeAllConditionVariable(reinterpret_cast<CONDITION_VARIABLE*>(&condition_));
}
