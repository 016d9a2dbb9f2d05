#include "cipher/startup_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "cipher/startup_decipher.h"
#include "cipher/text_cipher.h"

namespace {

// The literals compile to GBK, as the program's texts do.
const std::string caption = "文本去重工具 v1.0";
const std::string log_line = "选择或拖入txt文件,然后点击处理";

TEST(StartupTextsTest, KeyIsEightAsciiDigits) {
  const std::string key = StartupKeyText();
  ASSERT_EQ(key.size(), 8u);
  for (char c : key) {
    EXPECT_TRUE(c >= '0' && c <= '9') << key;
  }
}

// As at window creation: both texts through text_cipher, with no progress installed.
TEST(StartupTextsTest, DecipherToTheIntendedTexts) {
  CreateTextCipher();
  EXPECT_EQ(StartupDecipher(CaptionCipherBytes(), StartupKeyText(), 0, 0, 0), caption);
  EXPECT_EQ(StartupDecipher(LogLineCipherBytes(), StartupKeyText(), 0, 0, 0), log_line);
  DestroyTextCipher();
}

TEST(StartupTextsTest, PlainTextsAreNotStored) {
  for (const std::string& stored : {CaptionCipherBytes(), LogLineCipherBytes()}) {
    EXPECT_EQ(stored.find(caption), std::string::npos);
    EXPECT_EQ(stored.find(log_line), std::string::npos);
  }
}

}  // namespace
