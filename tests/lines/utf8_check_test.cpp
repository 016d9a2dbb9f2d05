#include "lines/utf8_check.h"

#include <gtest/gtest.h>

#include <string>

#include "base/worker_pool.h"
#include "support/reference_text.h"
#include "support/split_mix_random.h"

namespace {

// The edges of what RFC 3629 allows, at the ends of the ranges of each lead byte.
TEST(Utf8CheckTest, AcceptsExactlyWhatRfc3629Allows) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII text", true},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xC1\xBF", false},  // overlong
      {"\xE0\xA0\x80", true},
      {"\xE0\x9F\xBF", false},  // overlong
      {"\xED\x9F\xBF", true},
      {"\xED\xA0\x80", false},  // a surrogate
      {"\xEF\xBF\xBF", true},
      {"\xF0\x90\x80\x80", true},
      {"\xF0\x8F\xBF\xBF", false},  // overlong
      {"\xF4\x8F\xBF\xBF", true},
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},
      {"a\xE4\xB8", false},  // cut off at the end
      {"\xE4\xB8\xAD\xAD", false},
      {"\xE4\x41\xAD", false},
      {"\xFF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(ReferenceIsUtf8(c.text), c.valid);
    // The case at every place in a block of sixteen bytes, and in the pieces of a few
    // workers.
    for (const std::int32_t workers : {1, 2, 7}) {
      WorkerPool pool(workers);
      for (std::size_t pad = 0; pad < 34; ++pad) {
        const std::string text = std::string(pad, 'a') + c.text + u8"中文词表";
        EXPECT_EQ(IsUtf8(text.data(), text.size(), pool), c.valid) << workers << " " << pad;
      }
    }
  }
}

// Valid characters at the ends of their ranges, now and then one odd byte among them.
TEST(Utf8CheckTest, AgreesWithTheDecodingCheck) {
  const std::vector<std::string> characters = {"a",
                                               u8"é",
                                               u8"中",
                                               u8"😀",
                                               "\xC2\x80",
                                               "\xE0\xA0\x80",
                                               "\xED\x9F\xBF",
                                               "\xEF\xBF\xBF",
                                               "\xF0\x90\x80\x80",
                                               "\xF4\x8F\xBF\xBF",
                                               "\r\n"};
  const std::string odd_bytes = "\x80\x8F\x90\x9F\xA0\xBF\xC1\xC2\xE0\xED\xF0\xF4\xF5\xFF";
  Random random(21);
  WorkerPool one(1), three(3);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (std::uint64_t n = random.Below(40); n > 0; --n) {
      if (random.Below(30) == 0) {
        text += odd_bytes[random.Below(odd_bytes.size())];
      } else {
        text += characters[random.Below(characters.size())];
      }
    }
    SCOPED_TRACE(::testing::PrintToString(text));
    const bool valid = ReferenceIsUtf8(text);
    ASSERT_EQ(IsUtf8(text.data(), text.size(), one), valid);
    ASSERT_EQ(IsUtf8(text.data(), text.size(), three), valid);
  }
}

}  // namespace
