/*
 * Runs small in-memory files through the two steps that settle a text's encoding. EncodingFromMark
 * sees at most the first three bytes and gives a provisional answer; WholeTextEncoding then takes
 * that answer, the text's end and the hides_one flag and confirms or changes the rule. No splitter
 * runs here, so each case supplies the flag by hand.
 */
#include "lines/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/worker_pool.h"

namespace {

// None of the marks holds a NUL, so plain literals keep their full length; the UTF-16 texts below
// need an explicit one.
const std::string utf8_mark = "\xEF\xBB\xBF", le_mark = "\xFF\xFE", be_mark = "\xFE\xFF";

// The encoding taken from the mark, then the whole text's: the mark's rule stands unless
// the text, up to its end, shows that the rounds took the wrong one.
TEST(WholeTextEncodingTest, TheMarksRuleStandsUnlessTheWholeTextSaysOtherwise) {
  constexpr std::size_t whole_file = std::string::npos;
  const struct {
    const char* name;
    std::string file;
    // Counted from the file's first byte, mark included: 4 covers the three-byte UTF-8 mark and
    // one letter.
    std::size_t end;  // where the text ends
    // An input, not an expectation. Both B0 A1 CR LF b and B0 CR LF b are invalid UTF-8, but only
    // the second, with true, ends as two_byte.
    bool hides_one;
    std::string bom;
    SplitRule rule;
  } cases[] = {
      {"nothing", "", whole_file, false, "", SplitRule::two_byte_unless_utf8},
      {"ASCII", "a\r\nb", whole_file, false, "", SplitRule::two_byte_unless_utf8},
      {"ANSI text that hides no CR LF", "\xB0\xA1\r\nb", whole_file, false, "",
       SplitRule::two_byte_unless_utf8},
      {"ANSI text that hides one", "\xB0\r\nb", whole_file, true, "", SplitRule::two_byte},
      {"UTF-8 whose CR LF the two-byte rule would hide", "\xE4\xB8\xAD\r\nb", whole_file, true, "",
       SplitRule::two_byte_unless_utf8},
      {"the same but for one stray byte at the end", "\xE4\xB8\xAD\r\nb\xFF", whole_file, true, "",
       SplitRule::two_byte},
      {"the stray byte past the text's end", std::string("\xE4\xB8\xAD\r\nb\0\xFF", 8), 6, true, "",
       SplitRule::two_byte_unless_utf8},
      {"a UTF-8 mark before UTF-8", utf8_mark + "\xE4\xB8\xAD\r\n", whole_file, false, utf8_mark,
       SplitRule::every_separator},
      {"a UTF-8 mark only", utf8_mark, whole_file, false, utf8_mark, SplitRule::every_separator},
      {"a UTF-8 mark before a byte that is not UTF-8: ANSI text, the mark in its first line",
       utf8_mark + "\xE4\xB8\xAD\r\n\xFF", whole_file, false, "", SplitRule::two_byte},
      {"a UTF-8 mark, the byte that is not UTF-8 past the text's end",
       utf8_mark + std::string("a\0\xFF", 3), 4, false, utf8_mark, SplitRule::every_separator},
      {"a cut UTF-8 mark", "\xEF\xBB", whole_file, false, "", SplitRule::two_byte_unless_utf8},
      {"UTF-16 LE", le_mark + std::string("\xB0\r\0\n\0", 5), whole_file, false, le_mark,
       SplitRule::whole_units},
      {"UTF-16 BE", be_mark + std::string("\xB0\0\0\r", 4), whole_file, false, be_mark,
       SplitRule::whole_units},
  };
  WorkerPool pool(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Turns whole_file into the real size, while an end of 6 in an 8-byte file leaves the final FF
    // out.
    const std::size_t end = std::min(c.end, c.file.size());
    const TextEncoding from_mark =
        EncodingFromMark(c.file.data(), std::min<std::size_t>(c.file.size(), 3));
    const TextEncoding whole = WholeTextEncoding(from_mark, end, c.hides_one, c.file.data(), pool);
    EXPECT_EQ(whole.bom, c.bom);
    EXPECT_EQ(whole.rule, c.rule);
    EXPECT_EQ(whole.end, end);
    // Holds even where the rule changes and the mark is dropped from bom.
    EXPECT_EQ(whole.line_end, from_mark.line_end);
  }
}

}  // namespace
