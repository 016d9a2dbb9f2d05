/*
 * Sets a job's memory budget and estimates the in-memory job's need, bracketing it between one
 * line and all empty lines so that the file is sampled only when the budget falls between.
 */
#include "job/job_memory.h"

#include <algorithm>
#include <vector>

#include "base/byte_units.h"
#include "base/system_memory.h"
#include "files/file_access.h"

namespace {

constexpr std::int64_t bytes_per_line = 17;
constexpr std::int64_t fixed_bytes = 32 * mib;
constexpr std::int64_t sample_bytes = mib;

std::int64_t NeedFor(std::int64_t size, std::int64_t lines) {
  return size + bytes_per_line * lines + fixed_bytes;
}

}  // namespace

std::int64_t JobMemoryBudget(JobHost& host) {
  const std::int64_t asked = host.MemoryBudgetBytes();
  if (asked > 0)
    return asked;
  const std::int64_t available = AvailableMemoryBytes();
  if (available <= 0)
    return 0;
  // At least 1, as 0 means unknown: with 200 MiB available the margin exceeds it and the budget is
  // 1.
  return std::max<std::int64_t>(available - std::max(available / 8, 256 * mib), 1);
}

std::int64_t InMemoryJobBytes(InputFile& input, std::int64_t budget) {
  const std::int64_t size = input.Size();
  // A line is two bytes at least, its CR LF; and one without its line end is the last.
  const std::int64_t most = NeedFor(size, size / 2 + 1);
  const std::int64_t least = NeedFor(size, 1);
  // An empty file returns here, both bounds being equal, so the sample is never empty.
  if (most <= budget || least > budget)
    return most <= budget ? most : least;
  std::vector<char> sample(static_cast<std::size_t>(std::min(size, sample_bytes)));
  const std::int64_t got =
      ReadUpTo(input, 0, sample.data(), static_cast<std::int64_t>(sample.size()));
  if (got <= 0)
    return most;
  const std::int64_t feeds = std::count(sample.begin(), sample.begin() + got, '\n');
  // Scaled by the bytes got: 99 feeds in 1 MiB of a 10 MiB file give 1001 lines.
  return NeedFor(size, (feeds + 1) * size / got + 1);
}
