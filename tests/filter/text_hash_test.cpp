#include "filter/text_hash.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Texts that a lost byte, a wrong piece or a wrong overlap would confuse: every length up
// to 30, with one byte changed at each place, to zero or to 0xFF; so also texts that
// differ only in a trailing zero byte or in their length.
std::vector<std::string> NearTexts() {
  std::vector<std::string> texts;
  for (std::size_t length = 0; length <= 30; ++length) {
    std::string base;
    for (std::size_t k = 0; k < length; ++k)
      base += static_cast<char>('a' + k % 26);
    texts.push_back(base);
    for (std::size_t at = 0; at < length; ++at) {
      for (const char changed : {'\0', '\xFF'}) {
        std::string text = base;
        text[at] = changed;
        texts.push_back(text);
      }
    }
  }
  return texts;
}

TEST(TextHashTest, NearTextsHashApartAndOnlyTheirOwnBytesCount) {
  const std::vector<std::string> texts = NearTexts();
  // Keys at the ends of the range carry every product to its largest.
  for (const std::uint64_t key : {std::uint64_t{2}, text_hash_prime - 1, text_hash_prime - 2,
                                  std::uint64_t{0x0123456789ABCDEF}, PassTextHashKey()}) {
    SCOPED_TRACE(key);
    std::map<std::uint64_t, std::string> seen;
    for (const std::string& text : texts) {
      const std::uint64_t hash = TextHash(key, text);
      EXPECT_LT(hash, text_hash_prime);
      const auto [at, added] = seen.emplace(hash, text);
      EXPECT_TRUE(added) << "'" << text << "' and '" << at->second << "'";
      // The same text amid other bytes: nothing before or after it is read.
      for (const char around : {'\0', 'z'}) {
        const std::string padded = std::string(9, around) + text + std::string(9, around);
        EXPECT_EQ(TextHash(key, std::string_view(padded).substr(9, text.size())), hash);
      }
    }
  }
}

TEST(TextHashTest, EachPassDrawsAnotherKeyUnlessATestFixedOne) {
  const std::uint64_t first = PassTextHashKey(), second = PassTextHashKey();
  EXPECT_NE(first, second);
  EXPECT_LT(first, text_hash_prime);
  EXPECT_LT(second, text_hash_prime);
  FixTextHashKeyForTests(0);
  EXPECT_EQ(PassTextHashKey(), 0u);
  FixTextHashKeyForTests(text_hash_prime);
  EXPECT_NE(PassTextHashKey(), PassTextHashKey());
}

}  // namespace
