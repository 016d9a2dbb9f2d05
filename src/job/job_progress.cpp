#include "job/job_progress.h"

#include <algorithm>

namespace {

// Each stage's share of a whole job, in order of JobStage, in parts of progress_total,
// from the benchmark tool's stage times with all processors and with one: natively on
// 10M and 160M lines the read took 1-6 percent, the split 5-11, the filter 58-88, the
// write 4-26; the Windows build under Wine on 10M lines 9-25, 8-13, 48-68 and 11-19.
// The shares lean to all processors, as the program runs, and leave a disk some room.
constexpr std::int32_t stage_shares[] = {100, 80, 620, 200};
static_assert(stage_shares[0] + stage_shares[1] + stage_shares[2] + stage_shares[3] ==
              progress_total);

}  // namespace

std::int32_t ProgressAtStart(JobStage stage) {
  std::int32_t figure = 0;
  for (int s = 0; s < static_cast<int>(stage); ++s)
    figure += stage_shares[s];
  return figure;
}

void JobProgress::Report(JobStage stage, std::int64_t done, std::int64_t total) {
  const std::int64_t share = stage_shares[static_cast<int>(stage)];
  const std::int64_t part =
      total <= 0 ? share : share * std::clamp<std::int64_t>(done, 0, total) / total;
  Show(ProgressAtStart(stage) + static_cast<std::int32_t>(part));
}

void JobProgress::ReportSideBySide(const std::int64_t (&done)[4], const std::int64_t (&total)[4]) {
  std::int64_t figure = 0;
  for (int s = 0; s < 4; ++s) {
    if (total[s] > 0)
      figure += stage_shares[s] * std::clamp<std::int64_t>(done[s], 0, total[s]) / total[s];
  }
  Show(static_cast<std::int32_t>(figure));
}

void JobProgress::StartOver() {
  base_ = std::max(reported_, 0);
}

void JobProgress::Show(std::int32_t stages_figure) {
  const std::int32_t figure = base_ + (progress_total - base_) * stages_figure / progress_total;
  if (figure <= reported_)
    return;
  reported_ = figure;
  host_.Progress(figure);
}
