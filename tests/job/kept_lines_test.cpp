/*
 * Checks how the kept lines of a run are copied out of a split text. Lines of known lengths are
 * joined and split into a storage, which each combination of run and keep pattern then reads. For
 * each, one call gives the room for the run, a second copies the lines a callback visits, and the
 * result is compared with a string built line by line.
 */
#include "job/kept_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "lines/split_text.h"

namespace {

// The length is given because the bytes hold NULs, at the first of which a plain C string would
// end.
const std::string crlf_end = "\r\n", utf16_end("\r\0\n\0", 4);

// The storage owns its copy of the text, so it outlives the splitter and pool used here. A line
// end of 4 bytes selects the splitting by whole units.
std::shared_ptr<LineStorage> Split(const std::string& text, const std::string& line_end) {
  auto storage = std::make_shared<LineStorage>();
  storage->text = ByteBuffer::TryAllocate(text.size());
  std::memcpy(storage->text.data(), text.data(), text.size());
  WorkerPool pool(1);
  const SplitRule rule = line_end.size() == 4 ? SplitRule::whole_units : SplitRule::two_byte;
  LineSplitter splitter(*storage, 0, text.size(), line_end, rule);
  splitter.Split(text.size(), pool);
  splitter.Finish(text.size());
  return storage;
}

// Lines of 0 to 40 bytes, so that both of CopyLine's ways run, up to the text's end.
std::vector<std::string> Lines(std::size_t unit) {
  std::vector<std::string> lines;
  // Lengths 0, 3, ... 39 make 14 lines, each of a letter of its own, so a line copied in another's
  // place shows.
  for (std::size_t n = 0; n <= 40; n += 3)
    lines.push_back(std::string(n * unit, static_cast<char>('a' + n % 26)));
  return lines;
}

// Each run of kept lines, copied into exactly the room the unit asks for, gives the kept
// lines with their line ends and writes nothing past that room; the text ends with or
// without a last separator.
TEST(KeptLinesTest, CopiesTheKeptLinesOfARunWithinItsRoom) {
  for (const std::string& line_end : {crlf_end, utf16_end}) {
    for (const bool last_separator : {true, false}) {
      const std::vector<std::string> lines = Lines(line_end.size() / 2);
      std::string text;
      for (const std::string& line : lines)
        text += line + line_end;
      // The last line has 39 units, so it still counts without its separator, and its copy is
      // expected to end in one all the same.
      if (!last_separator)
        text.resize(text.size() - line_end.size());
      const auto storage = Split(text, line_end);
      const auto count = static_cast<std::int64_t>(lines.size());
      ASSERT_EQ(storage->Count(), count);
      for (const int pattern : {0, 1, 2, 3}) {  // none, all, every other, the last
        const auto kept = [&](std::int64_t n) {
          return pattern == 1 || (pattern == 2 && n % 2 == 0) || (pattern == 3 && n == count);
        };
        for (const auto& [first, end] : {std::pair<std::int64_t, std::int64_t>{0, count},
                                         {3, 4},
                                         {count - 1, count},
                                         {2, count - 2}}) {
          SCOPED_TRACE(testing::Message() << line_end.size() << " " << last_separator << " "
                                          << pattern << " " << first << "-" << end);
          std::string expected;
          for (std::int64_t n = first + 1; n <= end; ++n) {
            if (kept(n))
              expected += lines[static_cast<std::size_t>(n - 1)] + line_end;
          }
          // The room is asked without saying which lines are kept, so it must do for all of them.
          const std::size_t room = KeptLinesRoom(*storage, first, end);
          constexpr char untouched = '#';
          std::string out(room + 64, untouched);
          const std::size_t size = CopyKeptLines(
              *storage, storage->text.data() + storage->text.size(), line_end,
              [&](auto visit) {
                for (std::int64_t n = first + 1; n <= end; ++n) {
                  if (kept(n))
                    visit(n);
                }
              },
              out.data());
          EXPECT_EQ(out.substr(0, size), expected);
          // Bytes between size and room are left unchecked; only those past the room must stay
          // untouched.
          EXPECT_EQ(out.substr(room), std::string(64, untouched));
        }
      }
    }
  }
}

}  // namespace
