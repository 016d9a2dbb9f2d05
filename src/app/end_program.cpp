#include "app/end_program.h"

#include <windows.h>

#include "app/fatal_error.h"
#include "app/ole_session.h"
#include "app/program_main.h"
#include "job/job_launch.h"

namespace {

ExitCleanupRoutine exit_cleanup = nullptr;

// How long the end waits for a running job to notice the stop. The job checks between
// stages and every 65536 written lines; a job busy reading or filtering a large file
// outlasts this, and then its tables are left to go with the process.
constexpr DWORD job_stop_timeout_ms = 300;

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

  // 1. The program is ending: a running job stops, silently, and is given a moment.
  const bool job_stopped = StopJob(job_stop_timeout_ms);

  // 2. The window object, unless a job still running uses it as its host. No handler of
  // it is running: the window's destruction only ended the message loop.
  if (job_stopped)
    main_window.reset();

  // 3. The clean-up frees the tables a running job would still be using.
  if (job_stopped && exit_cleanup != nullptr) {
    const ExitCleanupRoutine routine = exit_cleanup;
    exit_cleanup = nullptr;
    routine();
  }

  // 4. Nothing else was loaded or created that the process's end would not release.
  EndOle();

  // 5. Ends every thread too, a job that did not stop included.
  ExitProcess(static_cast<UINT>(exit_code));
}
