#include "job/memory_plan.h"

#include <algorithm>
#include <vector>

#include "base/byte_units.h"
#include "base/system_memory.h"
#include "files/file_access.h"
#include "filter/filter_duplicates.h"
#include "filter/kept_bits.h"
#include "job/job_pipeline.h"

namespace {

// The in-memory job's peak as measured on word lists: the text once, 17 bytes a line
// (its start, 4; its bucket entry and the bucket arrays' spare room; its share of the
// filter's chunk scratch, a chunk being an eighth of the list; the kept bits), and 32 MiB
// besides (blocks, the pass's tables). Lists measured take 12 to 15 bytes a line: the
// rest is room to spare.
constexpr std::int64_t in_memory_bytes_per_line = 17;
constexpr std::int64_t in_memory_fixed_bytes = 32 * mib;
constexpr std::int64_t sample_bytes = mib;

// What deciding a batch takes beside its records: each line's start (4 bytes), the
// filter's chunk scratch, its bucket entry, and 7 for the bucket arrays' spare room;
// and the pass's tables and the process's own (the bucket table's first storage, the
// workers' bucket group tables, stacks).
constexpr std::int64_t batch_bytes_per_line =
    4 + chunk_scratch_bytes_per_line + bucket_entry_bytes + 7;
constexpr std::int64_t batch_fixed_bytes = 64 * mib;

constexpr std::int64_t fallback_budget = std::int64_t{1} << 30;

std::int64_t InMemoryNeed(std::int64_t size, std::int64_t lines) {
  return size + in_memory_bytes_per_line * lines + in_memory_fixed_bytes;
}

std::int64_t Budget(JobHost& host) {
  const std::int64_t asked = host.MemoryBudgetBytes();
  if (asked > 0)
    return asked;
  const std::int64_t available = AvailableMemoryBytes();
  if (available <= 0)
    return 0;
  return std::max<std::int64_t>(available - std::max(available / 8, 256 * mib), 1);
}

// The in-memory job's peak for `input`, as far as `budget` needs it told: the lines are
// estimated from the line feeds of the file's first MiB.
std::int64_t InMemoryBytes(InputFile& input, std::int64_t budget) {
  const std::int64_t size = input.Size();
  // A line is two bytes at least, its CR LF; and one without its line end is the last.
  const std::int64_t most = InMemoryNeed(size, size / 2 + 1);
  const std::int64_t least = InMemoryNeed(size, 1);
  if (most <= budget || least > budget)
    return most <= budget ? most : least;
  std::vector<char> sample(static_cast<std::size_t>(std::min(size, sample_bytes)));
  const std::int64_t got =
      ReadUpTo(input, 0, sample.data(), static_cast<std::int64_t>(sample.size()));
  if (got <= 0)
    return most;
  const std::int64_t feeds = std::count(sample.begin(), sample.begin() + got, '\n');
  return InMemoryNeed(size, (feeds + 1) * size / got + 1);
}

}  // namespace

std::int64_t MemoryPlan::BatchRoom(std::int64_t lines) const {
  return budget - KeptBits::Bytes(lines) - batch_fixed_bytes;
}

bool MemoryPlan::BatchFits(std::int64_t bytes, std::int64_t lines, std::int64_t room) {
  return bytes + batch_bytes_per_line * lines <= room;
}

MemoryPlan PlanJobMemory(JobHost& host, InputFile& input) {
  MemoryPlan plan;
  plan.budget = Budget(host);
  const bool too_many_lines = !PipelineTakes(input.Size());
  if (too_many_lines && plan.budget <= 0)
    plan.budget = fallback_budget;
  plan.in_partitions =
      too_many_lines || (plan.budget > 0 && InMemoryBytes(input, plan.budget) > plan.budget);
  if (plan.in_partitions)
    plan.block_bytes =
        static_cast<std::size_t>(std::clamp<std::int64_t>(plan.budget / 8, 16, 64 * mib));
  return plan;
}
