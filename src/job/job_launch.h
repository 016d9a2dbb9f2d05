// Starting a job: a click on Process runs RunJob on a worker thread of its own and
// returns at once, so the window stays responsive while the file is processed.
//
// One job at a time: a job's tables (InputPath, the line list, the bucket table) carry no
// lock, so a click while a job runs starts nothing, and the end sequence leaves them, and
// the host, to the process's end while a job runs. Everything here but JobThreadMain runs
// on the window's thread.
#pragma once

#include <windows.h>

#include "job/job_host.h"

// What the launch needs of the main window besides what the job needs.
class JobLaunchHost : public JobHost {
 public:
  // Called on the job's thread once RunJob has returned. The host hands it to its
  // window's thread, which then calls OnJobEnded; it must not be lost on the way (a
  // posted message can be), or every later click would be refused.
  virtual void JobEnded() = 0;

 protected:
  ~JobLaunchHost() = default;
};

// The Process button's click handler: starts a job and logs the launch line, or, while
// a job runs, only logs texts::job_busy.
void OnProcessClicked(JobLaunchHost& host);

// The job that the host announced through JobEnded is over: the next click may start one.
void OnJobEnded();

// The job thread's start routine: runs RunJob for the host of the latest launch. The
// parameter carries nothing.
DWORD WINAPI JobThreadMain(LPVOID parameter);

// For the end sequence: true from a launch until the job's thread has made its last use of
// the host and the tables. While it is true, neither may be freed.
bool JobActive();
