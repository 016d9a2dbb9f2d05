/*
 * Deciphers through the one shared text_cipher and compares the result with text enciphered by a
 * separate StreamCipher. The fixture creates text_cipher, zeroes progress_target and installs a
 * display that appends to `shown`, so each test starts from known globals. The tests then read
 * those globals to see whether a call installed the callback and where its reports went.
 */
#include "cipher/startup_decipher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cipher/stream_cipher.h"
#include "cipher/text_cipher.h"

namespace {

struct Shown {
  int32_t window;
  int32_t control;
  int32_t percentage;
  bool operator==(const Shown& other) const {
    return window == other.window && control == other.control && percentage == other.percentage;
  }
};
std::vector<Shown> shown;
void RecordDisplay(int32_t window, int32_t control, int32_t percentage) {
  shown.push_back({window, control, percentage});
}

class StartupDecipherTest : public testing::Test {
 protected:
  void SetUp() override {
    CreateTextCipher();
    progress_target = ProgressTarget();
    shown.clear();
    SetProgressDisplay(RecordDisplay);
  }
  void TearDown() override {
    SetProgressDisplay(nullptr);
    // Also runs after a test that has destroyed the object itself, so DestroyTextCipher must
    // accept a null text_cipher.
    DestroyTextCipher();
  }
};

TEST_F(StartupDecipherTest, CreatesAFreshObjectAndDestroysIt) {
  ASSERT_NE(text_cipher, nullptr);
  EXPECT_EQ(text_cipher->progress_callback, text_cipher->no_callback);
  EXPECT_EQ(text_cipher->key_text, "");
  EXPECT_EQ(std::vector<int32_t>(text_cipher->state_table.get(),
                                 text_cipher->state_table.get() + StreamCipher::state_size),
            std::vector<int32_t>(StreamCipher::state_size, 0));
  DestroyTextCipher();
  EXPECT_EQ(text_cipher, nullptr);
  DestroyTextCipher();  // nothing left to destroy
}

// Window creation's calls: no callback is installed, so the display is never reached.
TEST_F(StartupDecipherTest, WithoutInstallFlagReportsNothing) {
  StreamCipher reference;
  // The length 9 keeps the zero byte and the x behind it; from the literal alone the string would
  // end after "caption".
  const std::string data = reference.EncipherBytes(std::string("caption\0x", 9), "73915046");

  EXPECT_EQ(StartupDecipher(data, "73915046", 7, 9, 0), std::string("caption\0x", 9));
  EXPECT_EQ(StartupDecipher(data, "73915046", 7, 9, 0), std::string("caption\0x", 9));
  EXPECT_EQ(text_cipher->progress_callback, text_cipher->no_callback);
  // The 7 and 9 passed above are ignored while the flag is 0.
  EXPECT_EQ(progress_target.window, 0);
  EXPECT_EQ(progress_target.control, 0);
  EXPECT_TRUE(shown.empty());
}

TEST_F(StartupDecipherTest, InstallFlagRoutesProgressToTheTarget) {
  StreamCipher reference;
  const std::string data = reference.EncipherBytes("abc", "Key");

  EXPECT_EQ(StartupDecipher(data, "Key", 7, 9, 1), "abc");
  EXPECT_EQ(text_cipher->progress_callback, &WriteProgress);
  // Three bytes give 100/3, 200/3 and 300/3, rounded down.
  EXPECT_EQ(shown, (std::vector<Shown>{{7, 9, 33}, {7, 9, 66}, {7, 9, 100}}));

  // The callback stays; without a display its reports go nowhere.
  SetProgressDisplay(nullptr);
  shown.clear();
  EXPECT_EQ(StartupDecipher(data, "Key", 0, 0, 0), "abc");
  EXPECT_TRUE(shown.empty());
  // Flag 0 leaves the earlier target in place: the zeros just passed do not replace 7 and 9.
  EXPECT_EQ(progress_target.window, 7);
  EXPECT_EQ(progress_target.control, 9);
}

}  // namespace
