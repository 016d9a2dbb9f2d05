/*
 * Checks that text is cut into the right lines: against tables of small examples, against a plain
 * scan of one character at a time, and, for text that arrives in steps, against the same text
 * split at once. The helpers copy a string into a buffer, split it on a worker pool and turn the
 * resulting list back into strings. The random texts come from fixed seeds, so a failing text
 * comes back on the next run.
 */
#include "text/split_text.h"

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

// An empty text skips the copy, because memcpy must not be given a null pointer even for no bytes.
ByteBuffer Buffer(const std::string& text) {
  ByteBuffer buffer = ByteBuffer::TryAllocate(text.size());
  if (!text.empty())
    std::memcpy(buffer.data(), text.data(), text.size());
  return buffer;
}

// Names no rule and so gets the two-byte one, where a byte of 0x80 or above takes the next byte
// with it. Loops pass their own pool in to keep its threads.
std::vector<std::string> Split(const std::string& text, const std::string& separator,
                               WorkerPool& pool) {
  return Lines(SplitText(Buffer(text), separator, pool));
}

std::vector<std::string> Split(const std::string& text, const std::string& separator = "\r\n",
                               std::int32_t workers = 1) {
  WorkerPool pool(workers);
  return Split(text, separator, pool);
}

using Pieces = std::vector<std::string>;

// In \xB0\r\nb the CR is the second byte of \xB0, so the LF stands alone and nothing is cut; in
// \xB0\xA1\r\nb the pair is complete before the CR, which gives two lines. A separator at the very
// end adds no empty line after it.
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
      {"abc\r", {"abc\r"}},
      {"\xB0", {"\xB0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(Split(c.text), c.pieces);
  }
}

// The header's examples of the other rules, and a byte-order mark before the text.
TEST(SplitTextTest, EachRuleCutsItsWay) {
  // The length is given because the bytes hold NULs, and the string would otherwise end after the
  // CR.
  const std::string utf16_line_end("\r\0\n\0", 4);
  // The last byte \xFF makes the fourth text invalid UTF-8, so it is read in pairs: E4 B8, then AD
  // 0D, which hides the CR. In A\r\0\n\0B the line end starts at offset 1, across two units, and
  // must not cut.
  const struct {
    std::string text;
    std::size_t begin;
    std::string separator;
    SplitRule rule;
    Pieces pieces;
  } cases[] = {
      {"\xE4\xB8\xAD\r\nb", 0, "\r\n", SplitRule::every_separator, {"\xE4\xB8\xAD", "b"}},
      {"\xEF\xBB\xBF\xE4\xB8\xAD\r\n", 3, "\r\n", SplitRule::every_separator, {"\xE4\xB8\xAD"}},
      {"\xE4\xB8\xAD\r\nb", 0, "\r\n", SplitRule::two_byte_unless_utf8, {"\xE4\xB8\xAD", "b"}},
      {"\xE4\xB8\xAD\r\nb\xFF",
       0,
       "\r\n",
       SplitRule::two_byte_unless_utf8,
       {"\xE4\xB8\xAD\r\nb\xFF"}},
      {std::string("a\0\r\0\n\0b\0", 8),
       0,
       utf16_line_end,
       SplitRule::whole_units,
       {std::string("a\0", 2), std::string("b\0", 2)}},
      {std::string("A\r\0\n\0B", 6),
       0,
       utf16_line_end,
       SplitRule::whole_units,
       {std::string("A\r\0\n\0B", 6)}},
      {std::string("\xFF\xFE\r\0\n\0", 6), 2, utf16_line_end, SplitRule::whole_units, {""}},
  };
  WorkerPool pool(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(Lines(SplitText(Buffer(c.text), c.begin, c.separator, c.rule, pool)), c.pieces);
  }
}

// Several workers cut the text into pieces whose borders fall anywhere: inside a
// separator, inside a character, inside a run of lead bytes.
TEST(SplitTextTest, AgreesWithTheCharacterByCharacterScan) {
  std::mt19937 random(5);
  const char alphabet[] = {'\r', '\n', '\x81', 'a', '\xFF', '\x80'};
  // The separator aa can overlap itself: aaa is cut once, at its start, into an empty line and a.
  // \x81\r is itself a two-byte character, so it counts only where a character begins.
  for (const std::string separator : {"\r\n", "\r", "ab", "aa", "\x81\r"}) {
    for (const std::int32_t workers : {1, 3, 8}) {
      // One pool for the rounds: starting threads costs more than splitting 40 bytes.
      WorkerPool pool(workers);
      for (int round = 0; round < 1000; ++round) {
        std::string text(random() % 40, ' ');
        for (char& ch : text)
          ch = alphabet[random() % sizeof alphabet];
        SCOPED_TRACE(::testing::PrintToString(text) + " at " + ::testing::PrintToString(separator) +
                     " with " + std::to_string(workers));
        ASSERT_EQ(Split(text, separator, pool), ReferenceSplit(text, separator, true));
      }
    }
  }
}

TEST(SplitTextTest, WorkersAgreeOnALongMixedText) {
  std::mt19937 random(8);
  const char alphabet[] = {'\r', '\n', '\xB0', '\xA1', 'a', '\r', '\n', '\xFE'};
  std::string text(300000, ' ');
  for (char& ch : text)
    ch = alphabet[random() % sizeof alphabet];
  const std::vector<std::string> expected = ReferenceSplit(text, "\r\n", true);
  for (const std::int32_t workers : {2, 7, 16})
    EXPECT_EQ(Split(text, "\r\n", workers), expected) << workers;
}

// A text split as it arrives, in steps of any size, some large enough for several
// workers' pieces: the lines are those of the whole text split at once, and the splitter
// tells whether the two-byte rule would have passed over a separator.
TEST(LineSplitterTest, StepsGiveTheWholeTextsLines) {
  std::mt19937 random(11);
  const char alphabet[] = {'\r', '\n', 'a', '\xE4', 'b', '\r', '\n', 'c'};
  std::string mixed(3 << 20, ' ');
  for (char& ch : mixed)
    ch = alphabet[random() % sizeof alphabet];
  std::string plain = mixed;
  // Without a byte of 0x80 or above the two-byte rule hides nothing, so this text covers the
  // answer false.
  std::replace(plain.begin(), plain.end(), '\xE4', 'x');
  plain += "\r\n";  // no line after the last separator
  // The steps add up to more than the text, so the last one is clamped to its end. The first, of
  // one byte, can part a CR from its LF.
  const std::vector<std::size_t> steps = {1, 700 << 10, 3, 1300 << 10, 2 << 20};
  for (const std::int32_t workers : {1, 2, 7}) {
    WorkerPool pool(workers);
    for (const std::string* text : {&mixed, &plain}) {
      SCOPED_TRACE(std::to_string(workers) + (text == &mixed ? " mixed" : " plain"));
      const std::vector<std::string> expected =
          Lines(SplitText(Buffer(*text), 0, "\r\n", SplitRule::every_separator, pool));
      // The two-byte rule cuts at a subset of all separators, so any difference means that it
      // passed over one.
      const bool hides_one = Split(*text, "\r\n", pool) != expected;
      auto storage = std::make_shared<LineStorage>();
      // The whole text is in place from the start; only `available`, a total and not the size of
      // the step, tells the splitter how far it may read.
      storage->text = Buffer(*text);
      LineSplitter splitter(*storage, 0, text->size(), "\r\n", SplitRule::two_byte_unless_utf8);
      std::size_t available = 0;
      for (const std::size_t step : steps) {
        available = std::min(text->size(), available + step);
        splitter.Split(available, pool);
      }
      // Comes before the lines are read, since text after the last separator is a line only once
      // the end is known.
      splitter.Finish(text->size());
      EXPECT_EQ(Lines(LineList(storage)), expected);
      EXPECT_EQ(splitter.hides_one(), hides_one);
    }
  }
}

}  // namespace
