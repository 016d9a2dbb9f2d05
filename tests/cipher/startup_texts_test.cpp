#include "cipher/startup_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "cipher/startup_decipher.h"
#include "cipher/text_cipher.h"
#include "txtdedup_version.h"

namespace {

// The literals compile to GBK, as the program's texts do. The caption shows the
// project's major and minor version, so a new one needs new cipher bytes for it; a fix
// release (1.0.1) keeps the caption of its line.
const std::string caption = "文本去重工具 v" TXTDEDUP_CAPTION_VERSION;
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
  EXPECT_EQ(StartupDecipher(CaptionCipherBytes(), StartupKeyText(), 0, 0, 0), caption)
      << "the stored caption does not show version " TXTDEDUP_CAPTION_VERSION
         ": give caption_cipher new bytes from txtdedup-encipher (README, \"The enciphered "
         "caption\")";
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
