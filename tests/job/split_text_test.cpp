#include "job/split_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/worker_pool.h"

namespace {

ByteBuffer Buffer(const std::string& text) {
  ByteBuffer buffer = ByteBuffer::TryAllocate(text.size());
  // memcpy must not get a null pointer even for zero bytes, and an empty buffer need not have
  // storage.
  if (!text.empty())
    std::memcpy(buffer.data(), text.data(), text.size());
  return buffer;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator = "\r\n",
                               std::int32_t workers = 1) {
  WorkerPool pool(workers);
  const LineList lines = SplitText(Buffer(text), separator, pool);
  std::vector<std::string> pieces;
  for (std::int32_t i = 1; i <= lines.Count(); ++i)
    pieces.emplace_back(lines.Line(i));
  return pieces;
}

// The scan the plain way: one character at a time, a byte of 0x80 or above taking two.
std::vector<std::string> ReferenceSplit(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::size_t p = 0, s = 0;
  while (p + separator.size() <= text.size()) {
    if (text.compare(p, separator.size(), separator) == 0) {
      pieces.push_back(text.substr(s, p - s));
      p = s = p + separator.size();
    } else {
      p += static_cast<unsigned char>(text[p]) >= 0x80 ? 2 : 1;
    }
  }
  if (s < text.size())
    pieces.push_back(text.substr(s));
  return pieces;
}

using Pieces = std::vector<std::string>;

// A byte of 0x80 or more takes the next byte with it. In B0 A1 B0 0D 0A the pairs are B0 A1 and B0
// 0D, so that CR is a second byte and does not cut. A separator at the very end adds no empty
// piece after it.
TEST(SplitTextTest, CutsAtSeparatorsThatBeginACharacter) {
  const struct {
    // Becomes a std::string by its terminator, so a case with a NUL inside would be cut short
    // here.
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

// Several workers cut the text into pieces whose borders fall anywhere: inside a
// separator, inside a character, inside a run of lead bytes.
TEST(SplitTextTest, AgreesWithTheCharacterByCharacterScan) {
  std::mt19937 random(5);
  const char alphabet[] = {'\r', '\n', '\x81', 'a', '\xFF', '\x80'};
  for (const std::string separator : {"\r\n", "\r", "ab", "aa", "\x81\r"}) {
    for (const std::int32_t workers : {1, 3, 8}) {
      for (int round = 0; round < 1000; ++round) {
        std::string text(random() % 40, ' ');
        for (char& ch : text)
          ch = alphabet[random() % sizeof alphabet];
        SCOPED_TRACE(::testing::PrintToString(text) + " at " + ::testing::PrintToString(separator) +
                     " with " + std::to_string(workers));
        ASSERT_EQ(Split(text, separator, workers), ReferenceSplit(text, separator));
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
  const std::vector<std::string> expected = ReferenceSplit(text, "\r\n");
  for (const std::int32_t workers : {2, 7, 16})
    EXPECT_EQ(Split(text, "\r\n", workers), expected) << workers;
}

}  // namespace
