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

// Collects the kept lines, each with CR LF after it, into large blocks, so the output
// costs one system call per block instead of two per line.
class BlockWriter {
 public:
  explicit BlockWriter(OutputFile& file) : file_(file), block_(new char[block_size]) {}

  // False once a write failed.
  bool Add(std::string_view line) {
    if (line.size() + 2 > block_size - used_ && !Flush())
      return false;
    if (line.size() + 2 > block_size) {
      return file_.Write(line.data(), line.size()) && file_.Write("\r\n", 2);
    }
    std::memcpy(block_.get() + used_, line.data(), line.size());
    used_ += line.size();
    block_[used_++] = '\r';
    block_[used_++] = '\n';
    return true;
  }

  bool Flush() {
    const bool written = used_ == 0 || file_.Write(block_.get(), used_);
    used_ = 0;
    return written;
  }

 private:
  static constexpr std::size_t block_size = 1 << 20;
  OutputFile& file_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

// Writes the kept lines to the output's temporary file, then puts it in place. Short of
// that, the temporary file goes with `file` and the output's name keeps what it held.
bool WriteKeptLines(FileAccess& files, const std::string& name, const KeptList& kept) {
  std::unique_ptr<OutputFile> file = files.CreateOutputFile(name);
  if (!file)
    return false;
  BlockWriter writer(*file);
  const std::int32_t count = kept.Count();
  bool written = true;
  for (std::int32_t i = 1; i <= count && written; ++i)
    written = writer.Add(kept.Line(i));
  return written && writer.Flush() && file->Commit();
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

  if (WriteKeptLines(files, InputPath + texts::output_suffix, kept)) {
    host.StageFinished(JobStage::kWrite);
    host.AppendLog(texts::write_done + InputPath + texts::output_suffix + texts::write_done_end);
  } else {
    host.AppendLog(texts::write_failed);
  }
}
