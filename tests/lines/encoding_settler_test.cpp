#include "lines/encoding_settler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/worker_pool.h"

namespace {

const std::string utf8_bom = "\xEF\xBB\xBF", le_bom = "\xFF\xFE", be_bom = "\xFE\xFF";

struct Part {
  std::string bytes;
  bool hides_one;  // as the split tells it of this part
};

// A file given to the settler part after part, as a split takes them, with and without
// looking back: the bom's rule stands unless a part shows that it is not the text's, and
// both ways settle on the same rule at the same part.
TEST(EncodingSettlerTest, TheBomsRuleStandsUntilAPartShowsOtherwise) {
  const struct {
    const char* name;
    std::string bom;
    std::vector<Part> parts;  // after the bom
    int settles_at;           // the part whose Take settles another rule, or -1
    std::string settled_bom;
    SplitRule rule;
  } cases[] = {
      {"nothing", "", {}, -1, "", SplitRule::two_byte_unless_utf8},
      {"ASCII", "", {{"a\r\n", false}, {"b", false}}, -1, "", SplitRule::two_byte_unless_utf8},
      {"ANSI text that hides no CR LF",
       "",
       {{"\xB0\xA1\r\n", false}, {"b", false}},
       -1,
       "",
       SplitRule::two_byte_unless_utf8},
      {"ANSI text that hides one",
       "",
       {{"a\r\n", false}, {"\xB0\r\nb", true}},
       1,
       "",
       SplitRule::two_byte},
      {"UTF-8 whose CR LF the two-byte rule would hide",
       "",
       {{"\xE4\xB8\xAD\r\n", true}, {"b", false}},
       -1,
       "",
       SplitRule::two_byte_unless_utf8},
      {"the same but for one stray byte at the end",
       "",
       {{"\xE4\xB8\xAD\r\n", true}, {"b\xFF", false}},
       1,
       "",
       SplitRule::two_byte},
      {"a stray byte, then a hidden CR LF in a later part",
       "",
       {{"\xB0\xA1\xFF\xFF\r\n", false}, {"a\r\n", false}, {"\xE4\xB8\xAD\r\n", true}},
       2,
       "",
       SplitRule::two_byte},
      {"a UTF-8 bom before UTF-8",
       utf8_bom,
       {{"\xE4\xB8\xAD\r\n", false}},
       -1,
       utf8_bom,
       SplitRule::every_separator},
      {"a UTF-8 bom only", utf8_bom, {}, -1, utf8_bom, SplitRule::every_separator},
      {"a UTF-8 bom before a byte that is not UTF-8: ANSI text, the bom in its first line",
       utf8_bom,
       {{"\xE4\xB8\xAD\r\n", false}, {"\xFF", false}},
       1,
       "",
       SplitRule::two_byte},
      {"a cut UTF-8 bom", "", {{"\xEF\xBB", false}}, -1, "", SplitRule::two_byte_unless_utf8},
      {"UTF-16 LE",
       le_bom,
       {{std::string("\xB0\r\0\n\0", 5), true}},
       -1,
       le_bom,
       SplitRule::whole_units},
      {"UTF-16 BE",
       be_bom,
       {{std::string("\xB0\0\0\r", 4), true}},
       -1,
       be_bom,
       SplitRule::whole_units},
  };
  WorkerPool pool(2);
  for (const auto& c : cases) {
    std::string file = c.bom;
    for (const Part& part : c.parts)
      file += part.bytes;
    for (const bool looks_back : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (looks_back ? ", looking back" : ", not looking back"));
      EncodingSettler settler(file.data(), std::min<std::size_t>(file.size(), bom_bytes),
                              looks_back);
      const TextEncoding from_bom = settler.encoding();
      int settled_at = -1;
      std::size_t at = c.bom.size();
      for (int k = 0; k < static_cast<int>(c.parts.size()) && settled_at < 0; ++k) {
        const Part& part = c.parts[k];
        if (settler.Take(file.data() + at, part.bytes.size(), part.hides_one, pool))
          settled_at = k;
        at += part.bytes.size();
      }
      EXPECT_EQ(settled_at, c.settles_at);
      const TextEncoding whole = settler.Whole(file.size());
      EXPECT_EQ(whole.bom, c.settled_bom);
      EXPECT_EQ(whole.rule, c.rule);
      EXPECT_EQ(whole.end, file.size());
      EXPECT_EQ(whole.line_end, from_bom.line_end);
    }
  }
}

}  // namespace
