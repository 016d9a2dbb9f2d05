#include "app/end_program.h"

#include <windows.h>

#include "app/program_main.h"
#include "job/job_launch.h"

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
  // 1. A running job is not waited for: its output appears only whole, in one move, so
  // ending it at any point leaves the output's name as it was or complete. It still uses
  // the window object as its host and the tables, so it keeps both to the end.
  const bool job_running = JobActive();

  // 2. The window object. This normally runs inside the window's own WM_DESTROY, which the
  // process never returns to.
  if (!job_running)
    main_window.reset();

  // 3. The clean-up, which frees the tables.
  if (!job_running && exit_cleanup != nullptr) {
    const ExitCleanupRoutine routine = exit_cleanup;
    exit_cleanup = nullptr;
    routine();
  }

  // 4. Nothing else was loaded or created that the process's end would not release.
  OleUninitialize();

  // 5. Ends every thread too. ExitProcess ends the other threads first and then lets the
  // libraries clean up, which deadlocks when a job's thread was ended holding a lock they
  // take (the heap's, the C runtime's); with a job running, the end skips that step.
  if (job_running)
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_code));
  ExitProcess(static_cast<UINT>(exit_code));
}
