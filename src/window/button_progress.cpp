#include "window/button_progress.h"

#include "job/job_host.h"

namespace {

constexpr DWORD shortest_gap_ms = 100;

}  // namespace

void ButtonProgress::Attach(HWND window, UINT message, UINT_PTR timer) {
  window_ = window;
  message_ = message;
  timer_ = timer;
}

void ButtonProgress::Post(std::int32_t done) {
  latest_.store(done);
  // A full queue loses the message; the next figure posts again.
  if (!posted_.exchange(true) && !PostMessageW(window_, message_, 0, 0))
    posted_.store(false);
}

void ButtonProgress::PostWriteFailed() {
  write_failed_.store(true);
}

// Again after every restart of the shell, whose new button knows nothing of the old one.
void ButtonProgress::OnTaskbarButtonCreated() {
  taskbar_ = open_(window_);
  showing_ = false;
}

void ButtonProgress::OnPosted() {
  const DWORD since = GetTickCount() - shown_at_;
  if (showing_ && since < shortest_gap_ms) {
    // posted_ stays set meanwhile, so the job posts nothing more until the timer.
    SetTimer(window_, timer_, shortest_gap_ms - since, nullptr);
    return;
  }
  ShowLatest();
}

void ButtonProgress::OnTimer() {
  KillTimer(window_, timer_);
  ShowLatest();
}

void ButtonProgress::OnJobEnded() {
  KillTimer(window_, timer_);
  // The last figure first, also when the job ended before its first message came
  // through: the bar then stops where the job did.
  ShowLatest();
  if (showing_) {
    taskbar_->SetState(write_failed_.load() ? TaskbarProgress::State::error
                                            : TaskbarProgress::State::none);
  }
  showing_ = false;
  write_failed_.store(false);
  // A message still on its way finds no figure and shows nothing.
  latest_.store(-1);
}

void ButtonProgress::ShowLatest() {
  // Cleared before the figure is read: a figure stored after this posts anew.
  posted_.store(false);
  const std::int32_t done = latest_.load();
  if (done < 0 || taskbar_ == nullptr)
    return;
  if (!showing_) {
    taskbar_->SetState(TaskbarProgress::State::normal);
    showing_ = true;
  }
  taskbar_->SetValue(static_cast<std::uint64_t>(done), progress_total);
  shown_at_ = GetTickCount();
}
