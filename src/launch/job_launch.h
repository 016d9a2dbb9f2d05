// Starting a job: a click on Process runs RunJob on a worker thread of its own and
// returns at once, so the window stays responsive while the file is processed.
//
// Who owns what, from the click to the process's end:
//   1. The click (window's thread): refused while the window's thread has not yet heard
//      of the previous job's end; otherwise the job's thread is started and the launch
//      line logged. A job's globals (InputPath, the line list, the bucket table) carry no
//      lock, so there is never a second job.
//   2. The job (job's thread, its pool's workers): owns the globals and uses the host
//      until its last step. Each log line and path box reading is carried out on the
//      window's thread while the job waits; the window's thread never waits for the job.
//   3. The job's end: the job's thread sends JobEnded to the window's thread, which calls
//      AllowNextJob, and a click may start the next job from then on; the job's thread
//      then gives up the host and the globals, the last thing it does.
//   4. The end sequence (main thread, or a fatal error's thread): asks JobHoldsGlobals.
//      While a job still holds them, it frees neither the host nor the globals and ends the
//      process around the job. It never waits for the job: the job may be waiting for the
//      window's thread (step 2), which is the thread that is ending, and the output only
//      ever appears whole, so ending the job anywhere loses nothing already written. Only
//      a commit under way is waited for (HoldOffCommits), which waits for no thread here.
// Everything here runs on the window's thread but JobThreadMain, the job's thread's own,
// and JobHoldsGlobals, which the end sequence asks on its thread.
#pragma once

#include <windows.h>

#include "job/job_host.h"

// What the launch needs of the main window besides what the job needs.
class JobLaunchHost : public JobHost {
 public:
  // Called on the job's thread once RunJob has returned. The host hands it to its
  // window's thread, which then calls AllowNextJob; it must not be lost on the way (a
  // posted message can be), or every later click would be refused.
  virtual void JobEnded() = 0;

 protected:
  ~JobLaunchHost() = default;
};

// The Process button's click handler: starts a job and logs the launch line; while a job
// runs, only logs texts::job_busy, and when no thread can be started, texts::job_not_started.
void OnProcessClicked(JobLaunchHost& host);

// The job that the host announced through JobEnded is over: the next click may start one.
void AllowNextJob();

// The job thread's start routine: runs RunJob for the host of the latest launch. The
// parameter carries nothing.
DWORD WINAPI JobThreadMain(LPVOID parameter);

// For the end sequence: true from a launch until the job's thread has made its last use of
// the host and the globals. While it is true, neither may be freed.
bool JobHoldsGlobals();
