#include "app/end_program.h"

#include <windows.h>

#include "app/fatal_error.h"
#include "app/ole_session.h"
#include "app/program_main.h"
#include "files/file_access.h"
#include "launch/job_launch.h"

namespace {

ExitCleanupRoutine exit_cleanup = nullptr;

}  // namespace

void RegisterExitCleanup(ExitCleanupRoutine routine) {
  exit_cleanup = routine;
}

void ClearExitCleanup() {
  exit_cleanup = nullptr;
}

void EndProgram(std::int32_t exit_code) {
  // Also when the main window is closed while a fatal error's box is up.
  if (FatalErrorRaised())
    exit_code = -1;

  // 1. A running job is not waited for (launch/job_launch.h says why): its output appears
  // only whole, in one move, so ending it at any point leaves the output's name as it was
  // or complete. It still uses the window object as its host and the globals, so it keeps
  // both to the end. Only its commit, once under way, ends first (step 5).
  const bool job_holds_globals = JobHoldsGlobals();

  // 2. The window object, unless a job still running uses it as its host. No handler of
  // it is running: the window's destruction only ended the message loop.
  if (!job_holds_globals)
    main_window.reset();

  // 3. The clean-up, which frees the globals.
  if (!job_holds_globals && exit_cleanup != nullptr) {
    const ExitCleanupRoutine routine = exit_cleanup;
    exit_cleanup = nullptr;
    routine();
  }

  // 4. Nothing else was loaded or created that the process's end would not release.
  EndOle();

  // 5. A commit stopped between its keep and its move would leave its temporary file: one
  // under way ends first, a few system calls that wait for nothing here.
  HoldOffCommits();

  // 6. Ends every thread too. ExitProcess ends the other threads first and then lets the
  // libraries clean up, which deadlocks when a job's thread was ended holding a lock they
  // take (the heap's, the C runtime's); with a job running, the end skips that step.
  if (job_holds_globals)
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_code));
  ExitProcess(static_cast<UINT>(exit_code));
}
