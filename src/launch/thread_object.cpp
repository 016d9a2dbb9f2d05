/*
 * Passes each thread operation straight to Win32 and keeps no state between calls, so the caller
 * carries the handle from Create through to Close or Terminate.
 */
#include "launch/thread_object.h"

void ThreadObject::Destroy() {}

std::unique_ptr<ThreadObject> ThreadObject::Copy() const {
  // With no fields to carry over, a fresh object equals a copy.
  return std::make_unique<ThreadObject>();
}

HANDLE ThreadObject::Create(LPTHREAD_START_ROUTINE start, DWORD parameter, bool run_at_once,
                            DWORD* thread_id) {
  // The parameter is a 32-bit value, not a pointer: widen it without sign extension.
  return CreateThread(nullptr, 0, start,
                      reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(parameter)),
                      run_at_once ? 0 : CREATE_SUSPENDED, thread_id);
}

DWORD ThreadObject::Resume(HANDLE thread) {
  return ResumeThread(thread);
}

DWORD ThreadObject::Suspend(HANDLE thread) {
  return SuspendThread(thread);
}

void ThreadObject::Exit(DWORD exit_code) {
  ExitThread(exit_code);
}

bool ThreadObject::Close(HANDLE thread) {
  // A null handle, as a failed Create returns, just gives false here.
  return CloseHandle(thread) > 0;
}

bool ThreadObject::Terminate(HANDLE thread, DWORD exit_code) {
  const bool terminated = TerminateThread(thread, exit_code) > 0;
  // Closed even when the termination failed, so the caller must not use or close the handle
  // afterwards.
  CloseHandle(thread);
  return terminated;
}

bool ThreadObject::GetExitCode(HANDLE thread, DWORD* exit_code) {
  // True also for a running thread, whose code reads STILL_ACTIVE (259).
  return GetExitCodeThread(thread, exit_code) != 0;
}

BOOL ThreadObject::SetPriority(HANDLE thread, int priority) {
  return SetThreadPriority(thread, priority);
}

int ThreadObject::GetPriority(HANDLE thread) {
  return GetThreadPriority(thread);
}
