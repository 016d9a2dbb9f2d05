// The job on an in-memory file, in any encoding it reads, against a plain reference, with
// the output's creation, writes and close failing as the input says. Input: one byte of
// switches, four bytes N, then the file's bytes.
//   switches & 3: 0 nothing fails, 1 the creation fails, 2 writes fail once N mod (the
//                 output's size + 1) bytes are out, 3 the close (N odd) or the move into
//                 place (N even) fails
//   switches & 4: an earlier output stands under the output name
//   switches >> 3 == 1: a line longer than the job's write block (half a MiB) is put in
//                 at N >> 8 (rarely, since such a run costs a thousand of the others)
//   (N >> 1) % 4 + 1: the job's threads
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "run/job_state.h"
#include "run/job_tables.h"
#include "run/run_job.h"
#include "support/line_lists.h"
#include "support/memory_files.h"
#include "support/recording_host.h"
#include "support/reference_text.h"
#include "texts/program_texts.h"

namespace {

const std::string input_path = "C:\\词表.txt";
const std::string output_path = input_path + texts::output_suffix;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool tables_ready = (PrepareJobTables(), true);
  (void)tables_ready;

  InputReader input(data, size);
  const std::uint8_t switches = input.Byte();
  const std::uint32_t n = input.Long();
  std::string text = input.Rest();
  if (switches >> 3 == 1) {
    const std::string long_line = std::string((1 << 20) + (n & 0xFF), 'L') + "\r\n";
    text.insert(std::min<std::size_t>(n >> 8, text.size()), long_line);
  }

  const ReferenceText reference = ReferenceRead(text);
  const std::vector<std::string>& lines = reference.lines;
  const std::vector<std::string> kept = FirstOccurrences(lines);
  const std::string output = reference.Output();

  MemoryFiles files;
  files.files[input_path] = text;
  // Names like a temporary file's, which are another job's or someone else's: the job
  // leaves them as they are.
  const std::map<std::string, std::string> others = {{"C:\\~TD00000", "another job's"},
                                                     {output_path + ".tmp", "an older one's"}};
  files.files.insert(others.begin(), others.end());
  const std::string earlier = "an earlier output\r\n";
  if (switches & 4)
    files.files[output_path] = earlier;
  switch (switches & 3) {
    case 1:
      files.faults.create_fails = true;
      break;
    case 2:
      files.faults.write_limit = n % (output.size() + 1);
      break;
    case 3:
      (n & 1 ? files.faults.close_fails : files.faults.replace_fails) = true;
      break;
  }
  const bool fails = (switches & 3) == 1 || (switches & 3) == 3 ||
                     ((switches & 3) == 2 && files.faults.write_limit < output.size());

  // A few workers, not one per processor: starting threads would be most of a run.
  RecordingHost host(input_path, static_cast<std::int32_t>((n >> 1) % 4 + 1));
  RunJob(host, files);
  // The state a job leaves for the next one goes, as at exit: an input that keeps memory
  // would make libFuzzer look for a leak after every run.
  ReleaseJobState();

  const auto found = files.files.find(output_path);
  const bool output_stands = found != files.files.end();
  if (lines.empty()) {
    FUZZ_CHECK(host.log == std::vector<std::string>{texts::empty_file});
    FUZZ_CHECK(output_stands == ((switches & 4) != 0));
    FUZZ_CHECK(!output_stands || found->second == earlier);
    return 0;
  }
  const std::vector<std::string> before_write = {
      texts::file_read,
      texts::filter_started,
      texts::line_count + std::to_string(lines.size()),
      texts::kept_count + std::to_string(kept.size()),
      std::string(texts::filter_time) + "0" + texts::milliseconds,
      texts::write_started};
  std::vector<std::string> expected_log = before_write;
  if (fails) {
    expected_log.push_back(texts::write_failed);
  } else {
    expected_log.push_back(texts::write_done + output_path + texts::write_done_end);
  }
  FUZZ_CHECK(host.log == expected_log);
  // Whole or absent: a failed job leaves the earlier file as it was, or nothing, and no
  // temporary file either; the other files stay. Only a failed close, the commit's last
  // step, leaves the output whole.
  std::map<std::string, std::string> left = files.files;
  left.erase(input_path);
  left.erase(output_path);
  FUZZ_CHECK(left == others);
  if (files.faults.close_fails) {
    // The close comes after the move: the bytes stand, reported as not written.
    FUZZ_CHECK(output_stands && found->second == output);
  } else if (fails) {
    FUZZ_CHECK(output_stands == ((switches & 4) != 0));
    FUZZ_CHECK(!output_stands || found->second == earlier);
  } else {
    FUZZ_CHECK(output_stands && found->second == output);
  }
  return 0;
}
