#include "job/run_job.h"

#include <cstdio>
#include <cstring>

#include "filter/filter_duplicates.h"
#include "job/job_state.h"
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

enum class WriteOutcome { kWritten, kFailed, kStopped };

// Collects the kept lines, each with CR LF after it, into large blocks, so the output
// costs one system call per block instead of two per line. Before each block it asks
// whether the program is ending, so a stop is seen within one block's time.
class BlockWriter {
 public:
  BlockWriter(OutputFile& file, JobHost& host)
      : file_(file), host_(host), block_(new char[block_size]) {}

  // False once a write failed or a stop was seen; outcome() says which.
  bool Add(std::string_view line) {
    if (line.size() + 2 > block_size - used_ && !Flush())
      return false;
    if (line.size() + 2 > block_size) {
      return Write(line.data(), line.size()) && Write("\r\n", 2);
    }
    std::memcpy(block_.get() + used_, line.data(), line.size());
    used_ += line.size();
    block_[used_++] = '\r';
    block_[used_++] = '\n';
    return true;
  }

  bool Flush() {
    const bool written = used_ == 0 || Write(block_.get(), used_);
    used_ = 0;
    return written;
  }

  WriteOutcome outcome() const { return outcome_; }

 private:
  bool Write(const char* bytes, std::size_t size) {
    if (host_.StopRequested()) {
      outcome_ = WriteOutcome::kStopped;
    } else if (!file_.Write(bytes, size)) {
      outcome_ = WriteOutcome::kFailed;
    }
    return outcome_ == WriteOutcome::kWritten;
  }

  static constexpr std::size_t block_size = 1 << 20;
  OutputFile& file_;
  JobHost& host_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  WriteOutcome outcome_ = WriteOutcome::kWritten;
};

// Writes the kept lines to the output's temporary file, then puts it in place. Short of
// that, the temporary file goes with `file` and the output's name keeps what it held.
WriteOutcome WriteKeptLines(JobHost& host, FileAccess& files, const std::string& name,
                            const KeptList& kept) {
  std::unique_ptr<OutputFile> file = files.CreateOutputFile(name);
  if (!file)
    return WriteOutcome::kFailed;
  BlockWriter writer(*file, host);
  const std::int32_t count = kept.Count();
  bool written = true;
  for (std::int32_t i = 1; i <= count && written; ++i)
    written = writer.Add(kept.Line(i));
  written = written && writer.Flush();
  if (!written)
    return writer.outcome();
  return file->Commit() ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}

}  // namespace

void RunJob(JobHost& host, FileAccess& files) {
  if (host.ReadPathBox().empty()) {
    host.AppendLog(texts::empty_path);
    return;
  }
  InputPath = host.ReadPathBox();

  // The file text is the bytes before the first NUL; it keeps the read buffer's memory.
  ByteBuffer text = files.ReadWholeFile(InputPath);
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    text.Shrink(static_cast<const char*>(nul) - text.data());
  }
  if (text.empty()) {
    host.AppendLog(texts::empty_file);
    return;
  }
  host.StageFinished(JobStage::kRead);

  line_list = SplitText(std::move(text), "\r\n");
  const std::int32_t line_count = line_list.Count();
  host.StageFinished(JobStage::kSplit);

  host.AppendLog(texts::file_read);
  host.AppendLog(texts::filter_started);
  const std::uint32_t first_tick = files.TickCount();
  KeptList kept;
  const std::int32_t kept_count = FilterDuplicates(line_list, kept);
  host.AppendLog(WithNumber(texts::line_count, line_count));
  host.AppendLog(WithNumber(texts::kept_count, kept_count));
  const std::uint32_t second_tick = files.TickCount();
  host.StageFinished(JobStage::kFilter);
  host.AppendLog(texts::filter_time + ElapsedText(first_tick, second_tick) + texts::milliseconds);
  host.AppendLog(texts::write_started);

  if (host.StopRequested())
    return;
  switch (WriteKeptLines(host, files, InputPath + texts::output_suffix, kept)) {
    case WriteOutcome::kWritten:
      host.StageFinished(JobStage::kWrite);
      host.AppendLog(texts::write_done + InputPath + texts::output_suffix + texts::write_done_end);
      break;
    case WriteOutcome::kFailed:
      host.AppendLog(texts::write_failed);
      break;
    case WriteOutcome::kStopped:
      break;
  }
}
