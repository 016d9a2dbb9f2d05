#include "job/run_job.h"

#include <cstdio>

#include "filter/filter_duplicates.h"
#include "job/find_byte.h"
#include "job/job_state.h"
#include "job/kept_output.h"
#include "job/split_text.h"
#include "texts/program_texts.h"

std::string InputPath;
LineList line_list;

void ReleaseJobState() {
  std::string().swap(InputPath);
  line_list = LineList();
}

namespace {

std::string WithNumber(const char* text, std::int32_t number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
  return std::string(text) + digits;
}

// The elapsed milliseconds between two readings of the counter. Subtracting as unsigned
// 32-bit values gives the true difference also when the counter passed 2^31 or wrapped.
std::string ElapsedText(std::uint32_t first, std::uint32_t second) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.13g", static_cast<double>(second - first));
  return digits;
}

// Writes the kept lines to the output's temporary file, then puts it in place. Short of
// that, the temporary file goes with `file` and the output's name keeps what it held.
bool WriteOutputFile(FileAccess& files, const std::string& name, const KeptList& kept,
                     WorkerPool& pool) {
  std::unique_ptr<OutputFile> file = files.CreateOutputFile(name);
  return file != nullptr && WriteKeptLines(kept, *file, pool) && file->Commit();
}

}  // namespace

void RunJob(JobHost& host, FileAccess& files) {
  // Two readings: one for the empty-box test, one kept as InputPath. A Browse or drop in
  // between gives the newer path, whole (each reading runs on the window's thread), and
  // never an empty one: once filled, the box is only ever given another full path.
  if (host.ReadPathBox().empty()) {
    host.AppendLog(texts::empty_path);
    return;
  }
  InputPath = host.ReadPathBox();

  // The file text is the bytes before the first NUL; it keeps the read buffer's memory.
  WorkerPool pool(host.Threads());
  ByteBuffer text = files.ReadWholeFile(InputPath, pool);
  text.Shrink(FindFirstByte(text.data(), text.size(), '\0', pool));
  if (text.empty()) {
    host.AppendLog(texts::empty_file);
    return;
  }
  host.StageFinished(JobStage::read);

  line_list = SplitText(std::move(text), "\r\n", pool);
  const std::int32_t line_count = line_list.Count();
  host.StageFinished(JobStage::split);

  host.AppendLog(texts::file_read);
  host.AppendLog(texts::filter_started);
  const std::uint32_t first_tick = files.TickCount();
  KeptList kept;
  const std::int32_t kept_count = FilterDuplicates(line_list, kept, pool);
  host.AppendLog(WithNumber(texts::line_count, line_count));
  host.AppendLog(WithNumber(texts::kept_count, kept_count));
  const std::uint32_t second_tick = files.TickCount();
  host.StageFinished(JobStage::filter);
  host.AppendLog(texts::filter_time + ElapsedText(first_tick, second_tick) + texts::milliseconds);
  host.AppendLog(texts::write_started);

  if (WriteOutputFile(files, InputPath + texts::output_suffix, kept, pool)) {
    host.StageFinished(JobStage::write);
    host.AppendLog(texts::write_done + InputPath + texts::output_suffix + texts::write_done_end);
  } else {
    host.AppendLog(texts::write_failed);
  }
}
