#include "launch/job_launch.h"

#include <atomic>
#include <memory>

#include "base/thread_start_hook.h"
#include "launch/thread_object.h"
#include "run/run_job.h"
#include "texts/program_texts.h"

namespace {

// Window's thread only: from a launch until the window's thread hears of the job's end.
// Clicks meanwhile are refused.
bool awaiting_job_end = false;

// Jobs between their launch and their thread's last use of the host and the globals. A
// count, not a flag: the next job may be launched after a job's JobEnded and before that
// last step.
std::atomic<int> jobs_holding_globals{0};

// Set before each launch, read once by the thread it starts.
JobLaunchHost* launch_host = nullptr;

// The job's helper threads (the pool's other workers, the background writer, the readers) run below
// the window's thread, so that however many there are, the window always gets its turn.
void LowerHelperPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace

void OnProcessClicked(JobLaunchHost& host) {
  if (awaiting_job_end) {
    host.AppendLog(texts::job_busy);
    return;
  }
  awaiting_job_end = true;
  jobs_holding_globals.fetch_add(1);
  launch_host = &host;

  auto thread_object = std::make_unique<ThreadObject>();
  DWORD thread_id = 0;  // nothing reads it
  HANDLE thread = thread_object->Create(JobThreadMain, 0, true, &thread_id);
  // Closing the handle does not stop the thread; nothing needs the handle again.
  thread_object->Close(thread);
  if (thread == nullptr) {
    awaiting_job_end = false;
    jobs_holding_globals.fetch_sub(1);
  }
  // Comes before every line of the job: those reach the log through this thread, which
  // takes them up only after this handler has returned.
  host.AppendLog(thread != nullptr ? texts::job_launched : texts::job_not_started);
  thread_object->Destroy();
}

void AllowNextJob() {
  awaiting_job_end = false;
}

DWORD WINAPI JobThreadMain(LPVOID) {
  JobLaunchHost& host = *launch_host;
  SetThreadStartHook(LowerHelperPriority);
  RunJob(host);
  host.JobEnded();
  // The last step: from here on the end sequence may free the job's globals and the host.
  jobs_holding_globals.fetch_sub(1);
  return 0;
}

bool JobHoldsGlobals() {
  return jobs_holding_globals.load() > 0;
}
