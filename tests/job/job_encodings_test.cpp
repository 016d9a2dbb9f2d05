// The job reads each encoding as the plain reading of its bytes has it, in memory and in
// partitions on disk alike, whatever the number of workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "run/job_state.h"
#include "run/job_tables.h"
#include "run/run_job.h"
#include "support/job_log.h"
#include "support/line_lists.h"
#include "support/memory_files.h"
#include "support/recording_host.h"
#include "support/reference_text.h"
#include "support/split_mix_random.h"
#include "support/utf16_bytes.h"
#include "support/word_lists.h"
#include "texts/program_texts.h"

namespace {

std::string Le(const std::u16string& text) {
  return Utf16(text, true);
}
std::string Be(const std::u16string& text) {
  return Utf16(text, false);
}

const std::string le_bom = "\xFF\xFE", be_bom = "\xFE\xFF", utf8_bom = "\xEF\xBB\xBF";

// Where the job's partitions live: in memory, or, held to a budget of a few bytes, on disk
// in the smallest blocks (16 bytes, so lines and characters cross every block's end) and a
// batch for each partition.
const struct {
  const char* name;
  std::int64_t budget;
} placements[] = {{"in memory", 0}, {"in partitions", 1}};

constexpr std::int32_t worker_counts[] = {1, 2, 7};

class JobEncodingsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareJobTables(); }
  void TearDown() override { ReleaseJobState(); }

  // Runs the job on `file` and checks its log, output, progress and what it leaves
  // against the reference; in memory also the lines it keeps as the latest job's.
  static void RunAgainstTheReference(const std::string& file, std::int32_t workers,
                                     std::int64_t budget) {
    const std::string path = "C:\\list.txt";
    const std::string output_path = path + texts::output_suffix;
    const ReferenceText reference = ReferenceRead(file);
    MemoryFiles files;
    files.files[path] = file;
    RecordingHost host(path, workers, budget);
    RunJob(host, files);
    const auto output = files.files.find(output_path);
    if (reference.lines.empty()) {
      EXPECT_EQ(host.log, std::vector<std::string>{texts::empty_file});
      EXPECT_TRUE(output == files.files.end());
      return;
    }
    const auto kept = static_cast<long long>(FirstOccurrences(reference.lines).size());
    EXPECT_EQ(WithoutTime(host.log),
              CompletedLog(path, static_cast<long long>(reference.lines.size()), kept));
    ASSERT_TRUE(output != files.files.end());
    EXPECT_EQ(output->second, reference.Output());
    EXPECT_EQ(files.files.size(), 2u);  // nothing of the job's own left
    EXPECT_TRUE(ProgressRunsWhole(host.progress));
    if (budget == 0) {
      EXPECT_EQ(Lines(line_list), reference.lines);
    }
  }

  // Every placement and worker count; stops at the first that fails.
  void RunEverywhere(const std::string& file) {
    for (const auto& placement : placements) {
      for (const std::int32_t workers : worker_counts) {
        SCOPED_TRACE(std::string(placement.name) + ", " + std::to_string(workers) + " workers");
        RunAgainstTheReference(file, workers, placement.budget);
        if (HasFailure())
          return;
      }
    }
  }
};

TEST_F(JobEncodingsTest, EachEncodingAsThePlainReadingHasIt) {
  const std::string words = Words(120, "\r\n", 1);
  const struct {
    const char* name;
    std::string file;
    std::string bom;
    std::vector<std::string> lines;  // those of the reading; none: an empty text, or not listed
  } cases[] = {
      {"UTF-8, lines ending in characters of 1, 2, 3 and 4 bytes",
       u8"a\r\né\r\n中\r\né中\r\n😀\r\n中",
       "",
       {"a", u8"é", u8"中", u8"é中", u8"😀", u8"中"}},
      {"UTF-8 with a BOM, the first line matching a later one",
       utf8_bom + u8"中\r\nx\r\n中\r\n",
       utf8_bom,
       {u8"中", "x", u8"中"}},
      {"UTF-8 with a BOM, no line to keep", utf8_bom + "\r\n\r\n", utf8_bom, {"", ""}},
      {"a BOM only", utf8_bom, utf8_bom, {}},
      {"a BOM before a NUL", utf8_bom + std::string("\0a", 2), utf8_bom, {}},
      {"UTF-8 but for one stray byte", u8"中\r\n中\r\n\xFF", "", {u8"中\r\n中\r\n\xFF"}},
      {"a BOM before text that is not UTF-8: part of the first line",
       utf8_bom + u8"中\r\n中\r\n\xED\xA0\x80",
       "",
       {utf8_bom + u8"中", u8"中\r\n\xED\xA0\x80"}},
      {"GBK",
       "\xD6\xD0\xCE\xC4\r\n\xB4\xCA\r\n\xD6\xD0\xCE\xC4",
       "",
       {"\xD6\xD0\xCE\xC4", "\xB4\xCA", "\xD6\xD0\xCE\xC4"}},
      {"ANSI text whose lead byte hides a CR LF", "\xB0\r\nx\r\ny", "", {"\xB0\r\nx", "y"}},
      {"ASCII, LF-only lines are one", "a\r\nb\nc\r\na", "", {"a", "b\nc", "a"}},
      {"UTF-16 LE", le_bom + Le(u"中\r\n词\r\n中\r\n"), le_bom, {Le(u"中"), Le(u"词"), Le(u"中")}},
      {"UTF-16 BE", be_bom + Be(u"中\r\n词\r\n中"), be_bom, {Be(u"中"), Be(u"词"), Be(u"中")}},
      {"UTF-16, a lone CR or LF unit stays",
       le_bom + Le(u"a\rb\r\nc\n\r\n"),
       le_bom,
       {Le(u"a\rb"), Le(u"c\n")}},
      {"UTF-16, 0D 00 0A 00 across two units",
       le_bom + Le(u"\u0D41\u0A00\u4200"),
       le_bom,
       {Le(u"\u0D41\u0A00\u4200")}},
      {"UTF-16, U+0000 ends the text, 00 00 across two units does not",
       be_bom + Be(u"\u4100\u0042\r\n") + std::string("\0\0", 2) + Be(u"x\r\n"),
       be_bom,
       {Be(u"\u4100\u0042")}},
      {"UTF-16, an odd last byte",
       le_bom + Le(u"x\r\ny") + "z",
       le_bom,
       {Le(u"x"), Le(u"y") + "z"}},
      {"UTF-16, no line to keep", le_bom + Le(u"\r\n"), le_bom, {""}},
      {"UTF-16 LE, a BOM only", le_bom, le_bom, {}},
      {"UTF-16 BE, U+0000 first", be_bom + std::string("\0\0", 2) + Be(u"x"), be_bom, {}},
      // Longer texts, over many blocks of the job in partitions.
      {"GBK words", "\xD6\xD0\xCE\xC4\r\n\xB4\xCA\r\n\xD6\xD0\xCE\xC4\r\n" + words, "", {}},
      {"UTF-8 words without a BOM", u8"中\r\né\r\n😀\r\n中\r\n" + words + u8"é", "", {}},
      {"UTF-8 words with a BOM", utf8_bom + u8"中\r\nx\r\n中\r\n" + words, utf8_bom, {}},
      {"a BOM before text that is not UTF-8, late in the text",
       utf8_bom + u8"中\r\n" + words + u8"中\r\n\xED\xA0\x80\r\n中",
       "",
       {}},
      {"a lead byte hides a CR LF early, the text is not UTF-8 late",
       "\xB0\r\nx\r\n" + words + "\xB0\r\nx\r\n\xFF",
       "",
       {}},
      {"a byte that is not UTF-8 early, a lead byte hides a CR LF late",
       "\xFF\xFF\r\nx\r\n" + words + "\xB0\r\nx",
       "",
       {}},
      {"a hidden CR LF in valid UTF-8", u8"中\r\n" + words + "\xC3\r\n", "", {}},
      {"UTF-16 LE words",
       le_bom + Le(u"中\r\n词\r\n中\r\na\rb\r\n") + Le(std::u16string(words.begin(), words.end())),
       le_bom,
       {}},
      {"UTF-16 BE words, an odd last byte",
       be_bom + Be(std::u16string(words.begin(), words.end())) + "z",
       be_bom,
       {}},
      {"a NUL ends the text", words + std::string("a\0b\r\n", 5) + words, "", {}},
      {"empty lines among the words", "\r\n\r\n" + words + "\r\n\r\n" + words, "", {}},
      {"one line longer than many blocks",
       std::string(1000, 'x') + "\r\ny\r\n" + std::string(1000, 'x'),
       "",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReferenceText reference = ReferenceRead(c.file);
    // The short rows say what the reading is; the long ones only that it has lines.
    if (c.file.size() < 200) {
      ASSERT_EQ(reference.lines, c.lines);
    } else {
      ASSERT_FALSE(reference.lines.empty());
    }
    if (!reference.lines.empty()) {
      ASSERT_EQ(reference.bom, c.bom);
    }
    RunEverywhere(c.file);
  }
}

// Short texts of random pieces, so that the workers' pieces and the partitions' blocks
// end inside characters, line ends and units: in UTF-16 files mostly whole units, in the
// others mostly UTF-8 with now and then a stray byte; and, as rarely, anything anywhere.
std::string MixedText(Random& random) {
  const std::vector<std::string> utf8 = {"\r\n", "\r\n", "\r", "\n", "a", u8"é", u8"中", u8"😀"};
  const std::vector<std::string> stray = {
      "\xFF",     "\xB0\xA1",         "\xB0",    std::string(1, '\0'), "\xED\xA0\x80",
      "\xC0\xAF", "\xF4\x90\x80\x80", "\r\0\n\0"};
  const std::vector<std::string> units = {
      Le(u"\r"), Le(u"\n"), Le(u"\r\n"), Be(u"\r\n"), Le(u"a"), Le(u"中"), std::string("\0\0", 2),
      "x"};
  const std::vector<std::string> starts = {"", "", utf8_bom, le_bom, be_bom};
  const std::string start = starts[random.Below(starts.size())];
  const bool in_units = (start == le_bom || start == be_bom) && random.Below(4) != 0;
  std::string file = start;
  for (std::uint64_t n = random.Below(60); n > 0; --n) {
    if (in_units) {
      file += units[random.Below(units.size())];
    } else if (random.Below(30) == 0) {
      file += stray[random.Below(stray.size())];
    } else {
      file += utf8[random.Below(utf8.size())];
    }
  }
  return file;
}

TEST_F(JobEncodingsTest, MixedTextsAsThePlainReadingHasThem) {
  Random random(13);
  for (int round = 0; round < 300; ++round) {
    const std::string file = MixedText(random);
    SCOPED_TRACE(::testing::PrintToString(file));
    RunEverywhere(file);
    if (HasFailure())
      return;
  }
}

}  // namespace
