#include "lines/split_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "support/line_lists.h"
#include "support/reference_text.h"

namespace {

using Pieces = std::vector<std::string>;

const std::string utf16le_line_end("\r\0\n\0", 4), utf16be_line_end("\0\r\0\n", 4);

ByteBuffer Buffer(const std::string& text) {
  ByteBuffer buffer = ByteBuffer::TryAllocate(text.size());
  if (!text.empty())
    std::memcpy(buffer.data(), text.data(), text.size());
  return buffer;
}

struct SplitLines {
  Pieces lines;
  bool hides_one = false;

  bool operator==(const SplitLines& other) const {
    return lines == other.lines && hides_one == other.hides_one;
  }
};

void PrintTo(const SplitLines& split, std::ostream* out) {
  *out << ::testing::PrintToString(split.lines) << (split.hides_one ? " hiding one" : "");
}

// The text split in rounds that end where `round_ends` say (rising, from the buffer's
// beginning), then at its end.
SplitLines SplitInRounds(const std::string& text, std::size_t begin, const std::string& separator,
                         SplitRule rule, const std::vector<std::size_t>& round_ends,
                         WorkerPool& pool) {
  auto storage = std::make_shared<LineStorage>();
  storage->text = Buffer(text);
  LineSplitter splitter(*storage, begin, text.size(), separator, rule);
  for (const std::size_t end : round_ends)
    splitter.Split(std::min(end, text.size()), pool);
  splitter.Split(text.size(), pool);
  splitter.Finish(text.size());
  return {Lines(LineList(storage)), splitter.hides_one()};
}

Pieces SplitWhole(const std::string& text, std::size_t begin, const std::string& separator,
                  SplitRule rule, WorkerPool& pool) {
  return Lines(SplitText(Buffer(text), begin, separator, rule, pool));
}

// The whole text at once, then in rounds ending at every place of the text, one at a
// time and all of them in turn: between CR and LF, inside a character, inside a unit.
void ExpectEveryRoundGives(const std::string& text, std::size_t begin, const std::string& separator,
                           SplitRule rule, const SplitLines& expected) {
  WorkerPool pool(2);
  EXPECT_EQ(SplitWhole(text, begin, separator, rule, pool), expected.lines);
  std::vector<std::size_t> every_place;
  for (std::size_t end = 0; end <= text.size(); ++end) {
    ASSERT_EQ(SplitInRounds(text, begin, separator, rule, {end}, pool), expected)
        << "cut at " << end;
    every_place.push_back(end);
  }
  EXPECT_EQ(SplitInRounds(text, begin, separator, rule, every_place, pool), expected);
}

// The lines the plain scans give, one character or unit at a time, and whether the
// two-byte rule passes over a separator that every_separator takes.
SplitLines ReferenceLines(const std::string& text, const std::string& separator, SplitRule rule) {
  switch (rule) {
    case SplitRule::two_byte:
      return {ReferenceSplit(text, separator, true)};
    case SplitRule::every_separator:
      return {ReferenceSplit(text, separator, false)};
    case SplitRule::whole_units:
      return {ReferenceSplitUnits(text, separator)};
    case SplitRule::two_byte_unless_utf8: {
      Pieces every = ReferenceSplit(text, separator, false);
      const bool hides_one = every != ReferenceSplit(text, separator, true);
      return {std::move(every), hides_one};
    }
  }
  return {};
}

// What random texts are made of: bytes that pair into characters or not, and pieces of
// UTF-16 units, those of one byte putting the units out of step.
const std::vector<std::string> byte_pieces = {"\r", "\n", "\r\n", "\x81", "a", "\xFF", "\xB0\xA1"};
const std::vector<std::string> unit_pieces = {std::string("\r\0", 2),
                                              std::string("\n\0", 2),
                                              std::string("\0\r", 2),
                                              std::string("\0\n", 2),
                                              "\r",
                                              std::string(1, '\0'),
                                              "a",
                                              "\xB0"};

// A rule, a separator it takes and what texts for it are made of.
struct RuleCase {
  const char* name;
  SplitRule rule;
  std::string separator;
  std::vector<std::string> pieces;
};

const RuleCase rule_cases[] = {
    {"two-byte", SplitRule::two_byte, "\r\n", byte_pieces},
    {"two-byte at a lone CR", SplitRule::two_byte, "\r", byte_pieces},
    {"two-byte at ab", SplitRule::two_byte, "ab", {"a", "b", "\x81", "\xB0\xA1", "\r\n"}},
    {"every separator", SplitRule::every_separator, "\r\n", byte_pieces},
    {"two-byte unless UTF-8", SplitRule::two_byte_unless_utf8, "\r\n", byte_pieces},
    {"whole units, little-endian", SplitRule::whole_units, utf16le_line_end, unit_pieces},
    {"whole units, big-endian", SplitRule::whole_units, utf16be_line_end, unit_pieces},
};

std::string RandomText(std::mt19937& random, std::size_t pieces,
                       const std::vector<std::string>& from) {
  std::string text;
  for (std::size_t k = 0; k < pieces; ++k)
    text += from[random() % from.size()];
  return text;
}

TEST(SplitTextTest, CutsAtSeparatorsThatBeginACharacter) {
  const struct {
    const char* text;
    Pieces pieces;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"\r\n", {""}},
      {"\r\n\r\nx", {"", "", "x"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\xB0\r\nb", {"\xB0\r\nb"}},
      {"\xB0\xA1\r\nb", {"\xB0\xA1", "b"}},
      {"\xB0\xA1\xB0\r\nb\r\nc", {"\xB0\xA1\xB0\r\nb", "c"}},
      {"a\x81\r\n\x81\x81\r\nz", {"a\x81\r\n\x81\x81", "z"}},
      {"\x80\r\n\xFF\r\n", {"\x80\r\n\xFF\r\n"}},
      {"x\x81"
       "a\r\ny",
       {"x\x81"
        "a",
        "y"}},  // the CR follows a second byte
      {"a\rb\nc", {"a\rb\nc"}},
      {"a\r\r\nb", {"a\r", "b"}},
      {"a\n\r\nb", {"a\n", "b"}},
      {"\xB0\r\r\nb", {"\xB0\r", "b"}},  // the second CR begins a character
      {"abc\r", {"abc\r"}},
      {"\xB0", {"\xB0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    ExpectEveryRoundGives(c.text, 0, "\r\n", SplitRule::two_byte, {c.pieces});
  }
}

// The header's examples of the other rules, and a byte-order mark before the text.
TEST(SplitTextTest, EachRuleCutsItsWay) {
  const struct {
    std::string text;
    std::size_t begin;
    std::string separator;
    SplitRule rule;
    SplitLines split;
  } cases[] = {
      {"\xE4\xB8\xAD\r\nb", 0, "\r\n", SplitRule::every_separator, {{"\xE4\xB8\xAD", "b"}}},
      {"\xEF\xBB\xBF\xE4\xB8\xAD\r\n", 3, "\r\n", SplitRule::every_separator, {{"\xE4\xB8\xAD"}}},
      {"\xB0\r\nb", 0, "\r\n", SplitRule::every_separator, {{"\xB0", "b"}}},
      // The lines of every separator, and whether the two-byte rule would pass over one.
      {"\xE4\xB8\xAD\r\nb",
       0,
       "\r\n",
       SplitRule::two_byte_unless_utf8,
       {{"\xE4\xB8\xAD", "b"}, true}},
      {"\xB0\xA1\r\nb\r\n", 0, "\r\n", SplitRule::two_byte_unless_utf8, {{"\xB0\xA1", "b"}}},
      {"a\r\n\xB0\r\nb", 0, "\r\n", SplitRule::two_byte_unless_utf8, {{"a", "\xB0", "b"}, true}},
      // A UTF-8 mark before text that is not UTF-8 is part of the first line.
      {"\xEF\xBB\xBF\xE4\xB8\xAD\r\n\xB0\r\n\xFF",
       0,
       "\r\n",
       SplitRule::two_byte,
       {{"\xEF\xBB\xBF\xE4\xB8\xAD", "\xB0\r\n\xFF"}}},
      {std::string("a\0\r\0\n\0b\0", 8),
       0,
       utf16le_line_end,
       SplitRule::whole_units,
       {{std::string("a\0", 2), std::string("b\0", 2)}}},
      {std::string("A\r\0\n\0B", 6),
       0,
       utf16le_line_end,
       SplitRule::whole_units,
       {{std::string("A\r\0\n\0B", 6)}}},
      {std::string("\0a\0\r\0\n\0b", 8),
       0,
       utf16be_line_end,
       SplitRule::whole_units,
       {{std::string("\0a", 2), std::string("\0b", 2)}}},
      {std::string("A\0\r\0\nB", 6),
       0,
       utf16be_line_end,
       SplitRule::whole_units,
       {{std::string("A\0\r\0\nB", 6)}}},
      {std::string("\xFF\xFE\r\0\n\0", 6), 2, utf16le_line_end, SplitRule::whole_units, {{""}}},
      {std::string("\xFF\xFEx\0\r\0\n", 7),
       2,
       utf16le_line_end,
       SplitRule::whole_units,
       {{std::string("x\0\r\0\n", 5)}}},  // the line end is cut off
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    ExpectEveryRoundGives(c.text, c.begin, c.separator, c.rule, c.split);
  }
}

// Short random texts of each rule, whole and in rounds that end at random places.
TEST(SplitTextTest, AgreesWithTheCharacterByCharacterScan) {
  std::mt19937 random(5);
  WorkerPool pool(3);
  for (const RuleCase& c : rule_cases) {
    for (int round = 0; round < 1000; ++round) {
      const std::string text = RandomText(random, random() % 20, c.pieces);
      SCOPED_TRACE(std::string(c.name) + " " + ::testing::PrintToString(text));
      const SplitLines expected = ReferenceLines(text, c.separator, c.rule);
      ASSERT_EQ(SplitWhole(text, 0, c.separator, c.rule, pool), expected.lines);
      std::vector<std::size_t> round_ends(random() % 4);
      for (std::size_t& end : round_ends)
        end = random() % (text.size() + 1);
      std::sort(round_ends.begin(), round_ends.end());
      ASSERT_EQ(SplitInRounds(text, 0, c.separator, c.rule, round_ends, pool), expected);
    }
  }
}

// Texts long enough for several workers' pieces, whose borders fall anywhere: inside a
// separator, inside a character, inside a run of lead bytes, inside a unit.
TEST(SplitTextTest, WorkersAgreeOnALongMixedText) {
  std::mt19937 random(8);
  for (const RuleCase& c : rule_cases) {
    if (c.separator.size() < 2 || c.separator == "ab")
      continue;  // the line ends the job splits at
    const std::string text = RandomText(random, 2 << 20, c.pieces);
    SCOPED_TRACE(c.name);
    const SplitLines expected = ReferenceLines(text, c.separator, c.rule);
    for (const std::int32_t workers : {2, 7}) {
      WorkerPool pool(workers);
      EXPECT_EQ(SplitWhole(text, 0, c.separator, c.rule, pool), expected.lines) << workers;
    }
  }
}

// A text split as it arrives, in steps of any size, some large enough for several
// workers' pieces: the lines are those of the plain scan, and the splitter tells whether
// the two-byte rule would have passed over a separator.
TEST(LineSplitterTest, StepsGiveTheWholeTextsLines) {
  std::mt19937 random(11);
  const std::vector<std::string> letters = {"\r", "\n", "a", "\xE4", "b", "\r", "\n", "c"};
  const std::string mixed = RandomText(random, 3 << 20, letters);
  std::string plain = mixed;
  std::replace(plain.begin(), plain.end(), '\xE4', 'x');
  plain += "\r\n";  // no line after the last separator
  const std::string units = RandomText(random, 2 << 20, unit_pieces);
  // Each way a round counts before it writes: by the search under the two-byte rule and
  // whole units, by the pairs under the others (every_separator's count is
  // two_byte_unless_utf8's, which also tells hides_one).
  const struct {
    const char* name;
    SplitRule rule;
    std::string separator;
    const std::string& text;
  } cases[] = {
      {"two-byte", SplitRule::two_byte, "\r\n", mixed},
      {"two-byte unless UTF-8", SplitRule::two_byte_unless_utf8, "\r\n", mixed},
      {"two-byte unless UTF-8, plain", SplitRule::two_byte_unless_utf8, "\r\n", plain},
      {"whole units", SplitRule::whole_units, utf16le_line_end, units},
  };
  const std::vector<std::size_t> steps = {1, 700 << 10, 3, 1300 << 10, 2 << 20};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SplitLines expected = ReferenceLines(c.text, c.separator, c.rule);
    std::vector<std::size_t> round_ends;
    for (const std::size_t step : steps)
      round_ends.push_back((round_ends.empty() ? 0 : round_ends.back()) + step);
    for (const std::int32_t workers : {1, 2, 7}) {
      WorkerPool pool(workers);
      EXPECT_EQ(SplitInRounds(c.text, 0, c.separator, c.rule, round_ends, pool), expected)
          << workers;
    }
  }
}

// Texts past 4 GiB, where the starts keep only their low 32 bits: a start just before,
// at and after 4 GiB, a separator across it, a line longer than 4 GiB, and a last line
// whose start lies past it, each split at once and in rounds that end around it. The
// buffer is fresh memory, which the system gives as zeros without taking room for them:
// only the few separators are written.
TEST(LineSplitterTest, StartsPastFourGiB) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "the thread checker shadows every byte read: four times the text";
#endif
  constexpr std::size_t four_gib = std::size_t{1} << 32;
  constexpr std::size_t size = four_gib + (1 << 16);
  auto storage = std::make_shared<LineStorage>();
  storage->text = ByteBuffer::TryAllocate(size);
  if (storage->text.empty())
    GTEST_SKIP() << "no room for a text of 4 GiB";
  char* const text = storage->text.data();
  std::memcpy(text, "a\r\n", 3);
  std::vector<std::size_t> written_at;  // of the separators that are not the first one
  auto clear_separators = [&] {
    for (const std::size_t at : written_at)
      std::memcpy(text + at, "xx", 2);
    written_at.clear();
  };

  struct Case {
    const char* name;
    std::vector<std::size_t> separators;  // from 4 GiB, besides the one at 1
    std::size_t end;                      // from 4 GiB
  };
  const std::vector<Case> cases = {
      {"starts before and after 4 GiB", {std::size_t(-7), std::size_t(-3), 3, 9}, 100},
      {"starts at 4 GiB and next to it", {std::size_t(-5), std::size_t(-2), 0, 9}, 100},
      {"a separator across 4 GiB", {std::size_t(-1)}, 50},
      {"a line longer than 4 GiB", {10}, 12},
      {"the last start past 4 GiB", {std::size_t(-40)}, std::size_t(-1)},
  };
  WorkerPool pool(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_separators();
    std::vector<std::size_t> starts = {0, 3};
    for (const std::size_t from_four_gib : c.separators) {
      const std::size_t at = four_gib + from_four_gib;
      std::memcpy(text + at, "\r\n", 2);
      written_at.push_back(at);
      starts.push_back(at + 2);
    }
    const std::size_t end = four_gib + c.end;
    if (starts.back() < end)
      starts.push_back(end + 2);
    const std::vector<std::vector<std::size_t>> round_ends = {
        {}, {four_gib - 4, four_gib - 1, four_gib, four_gib + 1, four_gib + 6}};
    for (const auto& rounds : round_ends) {
      LineSplitter splitter(*storage, 0, end, "\r\n", SplitRule::two_byte_unless_utf8);
      for (const std::size_t round_end : rounds)
        splitter.Split(std::min(round_end, end), pool);
      splitter.Split(end, pool);
      splitter.Finish(end);
      ASSERT_EQ(storage->Count() + 1, static_cast<std::int64_t>(starts.size())) << rounds.size();
      for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        const std::string_view line = storage->Line(static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(line.data() - text, static_cast<std::ptrdiff_t>(starts[i])) << i;
        EXPECT_EQ(line.size(), starts[i + 1] - 2 - starts[i]) << i;
      }
    }
  }
}

}  // namespace
