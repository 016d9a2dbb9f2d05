// ThreadObject: the common Win32 thread operations behind one small object, used by the
// Process button's launch. It keeps no handle: Create hands the thread's handle to the
// caller, and every other operation takes it back as an argument, so destroying the
// object leaves the thread alone.
#pragma once

#include <windows.h>

#include <memory>

// The virtual functions are the object's table of operations, in their fixed order. Each
// that takes a thread is one Win32 call, but Terminate, which also closes the handle it
// ended; Destroy and Copy make none. Nothing derives from it.
class ThreadObject final {
 public:
  // Nothing to release: the object owns nothing.
  virtual void Destroy();
  virtual std::unique_ptr<ThreadObject> Copy() const;
  // The new thread's handle, or null. The thread starts at once unless run_at_once is
  // false; then it waits for Resume. thread_id, when given, receives its identifier.
  virtual HANDLE Create(LPTHREAD_START_ROUTINE start, DWORD parameter = 0, bool run_at_once = true,
                        DWORD* thread_id = nullptr);
  // The previous suspend count, or (DWORD)-1 on failure.
  virtual DWORD Resume(HANDLE thread);
  virtual DWORD Suspend(HANDLE thread);
  // Ends the calling thread, whichever thread the object was used for.
  [[noreturn]] virtual void Exit(DWORD exit_code = 0);
  virtual bool Close(HANDLE thread);
  // Ends the thread and closes its handle; true when the thread was ended.
  virtual bool Terminate(HANDLE thread, DWORD exit_code = 0);
  virtual bool GetExitCode(HANDLE thread, DWORD* exit_code);
  // Non-zero on success.
  virtual BOOL SetPriority(HANDLE thread, int priority = THREAD_PRIORITY_HIGHEST);
  virtual int GetPriority(HANDLE thread);
};
