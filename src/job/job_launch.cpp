#include "job/job_launch.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "filter/worker_pool.h"
#include "job/run_job.h"
#include "job/thread_object.h"
#include "texts/program_texts.h"

namespace {

// Window's thread only: from a launch until the window's thread hears of the job's end.
bool job_running = false;

// Jobs between their launch and the end of RunJob. A count, not a flag: the next job may
// be launched after a job's JobEnded and before its thread's last step.
std::atomic<int> active_jobs{0};

std::atomic<bool> stop_requested{false};

// Set before each launch, read once by the thread it starts.
JobLaunchHost* launch_host = nullptr;

// The window as the job sees it: once the program is ending, the job stops and says
// nothing more, so the end sequence is never held up by a log line.
class StoppableHost final : public JobHost {
 public:
  explicit StoppableHost(JobHost& window) : window_(window) {}

  std::string ReadPathBox() override { return window_.ReadPathBox(); }
  void AppendLog(const std::string& message) override {
    if (!stop_requested.load())
      window_.AppendLog(message);
  }
  bool StopRequested() override { return stop_requested.load(); }
  void StageFinished(JobStage stage) override { window_.StageFinished(stage); }

 private:
  JobHost& window_;
};

// The job's own thread runs at the highest priority; the pool's other workers run below
// the window's thread, so that however many there are, the window always gets its turn.
void LowerWorkerPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace

void OnProcessClicked(JobLaunchHost& host) {
  if (job_running) {
    host.AppendLog(texts::job_busy);
    return;
  }
  job_running = true;
  active_jobs.fetch_add(1);
  launch_host = &host;

  auto thread_object = std::make_unique<ThreadObject>();
  DWORD thread_id = 0;  // nothing reads it
  HANDLE thread = thread_object->Create(JobThreadMain, 0, true, &thread_id);
  // Closing the handle does not stop the thread; nothing needs the handle again.
  thread_object->Close(thread);
  if (thread == nullptr) {
    job_running = false;
    active_jobs.fetch_sub(1);
  }
  // Comes before every line of the job: those reach the log through this thread, which
  // takes them up only after this handler has returned.
  host.AppendLog(texts::job_launched);
  thread_object->Destroy();
}

void OnJobEnded() {
  job_running = false;
}

DWORD WINAPI JobThreadMain(LPVOID) {
  JobLaunchHost& host = *launch_host;
  WorkerPool::SetThreadStartHook(LowerWorkerPriority);
  {
    StoppableHost job_host(host);
    RunJob(job_host);
  }
  host.JobEnded();
  // The last step: from here on the end sequence may free the job's tables and the host.
  active_jobs.fetch_sub(1);
  return 0;
}

bool StopJob(DWORD timeout_ms) {
  stop_requested.store(true);
  const DWORD start = GetTickCount();
  while (active_jobs.load() > 0) {
    const DWORD waited = GetTickCount() - start;
    if (waited >= timeout_ms)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(timeout_ms - waited, 10),
                              QS_SENDMESSAGE);
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  return true;
}
