/*
 * Checks StreamCipher against published RC4 keystreams and against a second RC4 written here, then
 * checks what the object keeps between calls. Most tests encipher generated bytes, then compare
 * the output, key_text or a snapshot of the state table with what is expected. The key schedule is
 * stored in state_table and reused while the key stays the same, so several tests alter or compare
 * that table directly. Progress reports are gathered in the global `reported`, which a test must
 * clear before it counts them.
 */
#include "cipher/stream_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Turns each pair of digits into one byte, so "0102" gives the bytes 1 and 2. A last unpaired
// digit is dropped, and std::stoi throws on a pair that does not start with a hex digit.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  // Read as unsigned, since a negative char would index outside `digits`. The byte 0xb2 gives
  // "b2".
  for (unsigned char byte : bytes) {
    hex.push_back(digits[byte >> 4]);
    hex.push_back(digits[byte & 15]);
  }
  return hex;
}

// Textbook RC4, written apart from the object's code to cross-check it.
std::string ReferenceRc4(const std::string& key, const std::string& data) {
  std::vector<int> s(256);
  for (int x = 0; x < 256; ++x) {
    s[x] = x;
  }
  for (int i = 0, j = 0; i < 256; ++i) {
    // The key repeats to fill 256 steps, so a longer key's tail is not used. An empty key would
    // divide by zero here.
    j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) % 256;
    std::swap(s[i], s[j]);
  }
  std::string out = data;
  for (size_t k = 0, i = 0, j = 0; k < out.size(); ++k) {
    i = (i + 1) % 256;
    j = (j + s[i]) % 256;
    std::swap(s[i], s[j]);
    // The char may be sign-extended before the XOR; the cast keeps the low byte, which is the only
    // part that matters.
    out[k] = static_cast<char>(out[k] ^ s[(s[i] + s[j]) % 256]);
  }
  return out;
}

// Deterministic bytes of every value, zero included.
std::string SampleBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    // Takes the top byte because the low bits of such a generator repeat after short periods. From
    // seed 1 the first state is 1103527590, whose top byte is 65.
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// A key of varied bytes, none of them zero.
std::string KeyOfLength(size_t size) {
  std::string key(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    // The remainder is at most 254, so the byte lies between 1 and 255; at i = 7, 259 % 255 = 4
    // gives 5. A zero byte would end the key early.
    key[i] = static_cast<char>(1 + i * 37 % 255);
  }
  return key;
}

// Returns a copy, so a snapshot taken before a call can be compared with the table after it.
std::vector<int32_t> StateOf(const StreamCipher& cipher) {
  return std::vector<int32_t>(cipher.state_table.get(),
                              cipher.state_table.get() + StreamCipher::state_size);
}

std::vector<int32_t> reported;
void RecordProgress(int32_t percentage) {
  reported.push_back(percentage);
}

// Keystream from the published RC4 test vectors: the cipher of zero bytes.
TEST(StreamCipherTest, MatchesPublishedKeystreams) {
  struct Row {
    size_t offset;
    const char* keystream;
  };
  struct Case {
    const char* key;
    // Each case has to fill all 18 rows: a missing one would be zeroed, leaving a null keystream
    // to compare with.
    Row rows[18];
  };
  const Case cases[] = {
      {"0102030405",
       {{0, "b2396305f03dc027ccc3524a0a1118a8"},
        {16, "6982944f18fc82d589c403a47a0d0919"},
        {240, "28cb1132c96ce286421dcaadb8b69eae"},
        {256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
        {496, "42b7d0cdd918a8a33dd51781c81f4041"},
        {512, "6459844432a7da923cfb3eb4980661f6"},
        {752, "ec10327bde2beefd18f9277680457e22"},
        {768, "eb62638d4f0ba1fe9fca20e05bf8ff2b"},
        {1008, "45129048e6a0ed0b56b490338f078da5"},
        {1024, "30abbcc7c20b01609f23ee2d5f6bb7df"},
        {1520, "3294f744d8f9790507e70f62e5bbceea"},
        {1536, "d8729db41882259bee4f825325f5a130"},
        {2032, "1eb14a0c13b3bf47fa2a0ba93ad45b8b"},
        {2048, "cc582f8ba9f265e2b1be9112e975d2d7"},
        {3056, "f2e30f9bd102ecbf75aaade9bc35c43c"},
        {3072, "ec0e11c479dc329dc8da7968fe965681"},
        {4080, "068326a2118416d21f9d04b2cd1ca050"},
        {4096, "ff25b58995996707e51fbdf08b34d875"}}},
      {"0102030405060708",
       {{0, "97ab8a1bf0afb96132f2f67258da15a8"},
        {16, "8263efdb45c4a18684ef87e6b19e5b09"},
        {240, "9636ebc9841926f4f7d1f362bddf6e18"},
        {256, "d0a990ff2c05fef5b90373c9ff4b870a"},
        {496, "73239f1db7f41d80b643c0c52518ec63"},
        {512, "163b319923a6bdb4527c626126703c0f"},
        {752, "49d6c8af0f97144a87df21d91472f966"},
        {768, "44173a103b6616c5d5ad1cee40c863d0"},
        {1008, "273c9c4b27f322e4e716ef53a47de7a4"},
        {1024, "c6d0e7b226259fa9023490b26167ad1d"},
        {1520, "1fe8986713f07c3d9ae1c163ff8cf9d3"},
        {1536, "8369e1a965610be887fbd0c79162aafb"},
        {2032, "0a0127abb44484b9fbef5abcae1b579f"},
        {2048, "c2cdadc6402e8ee866e1f37bdb47e42c"},
        {3056, "26b51ea37df8e1d6f76fc3b66a7429b3"},
        {3072, "bc7683205d4f443dc1f29dda3315c87b"},
        {4080, "d5fa5a3469d29aaaf83d23589db8c85b"},
        {4096, "3fb46e2c8f0f068edce8cdcd7dfc5862"}}},
  };
  for (const Case& c : cases) {
    StreamCipher cipher;
    // Zero bytes XORed with the keystream give the keystream itself. 4112 is the last offset,
    // 4096, plus the 16 bytes compared there.
    const std::string keystream = cipher.EncipherBytes(std::string(4112, '\0'), FromHex(c.key));
    for (const Row& row : c.rows) {
      SCOPED_TRACE(std::string("key ") + c.key + " offset " + std::to_string(row.offset));
      EXPECT_EQ(ToHex(keystream.substr(row.offset, 16)), row.keystream);
    }
  }
}

// One object through a run of keys and data: each result must be plain RC4, so the keystream
// restarts on every call and every new key is scheduled afresh.
TEST(StreamCipherTest, EqualsReferenceRc4AcrossCalls) {
  const struct {
    std::string key;
    size_t size;
  } cases[] = {
      {"K", 1},
      {"12345678", 40},
      {"12345678", 40},           // same key and data again: same output
      {"\xff\x80\x7f\x01", 300},  // key bytes above 0x7f must count as unsigned
      {"1234567", 0},
      {KeyOfLength(200), 700},  // key length not a divisor of 256
      {KeyOfLength(300), 700},  // only the first 256 bytes count
      {"12345678", 5},
  };
  StreamCipher cipher;
  uint32_t seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE("key " + ToHex(c.key) + " size " + std::to_string(c.size));
    const std::string data = SampleBytes(c.size, seed++);
    EXPECT_EQ(ToHex(cipher.EncipherBytes(data, c.key)), ToHex(ReferenceRc4(c.key, data)));
  }
}

TEST(StreamCipherTest, DecipherRestoresBytesWithZerosInside) {
  const std::string inputs[] = {
      std::string("a\0b\0\0c", 6),
      std::string(17, '\0'),
      SampleBytes(1000, 7),
  };
  StreamCipher cipher;
  for (const std::string& input : inputs) {
    SCOPED_TRACE(ToHex(input.substr(0, 16)));
    const std::string cipher_bytes = cipher.EncipherBytes(input, "Key");
    // Without this check, a cipher that returned its input unchanged would pass the round trip
    // below.
    EXPECT_NE(cipher_bytes, input);
    EXPECT_EQ(cipher.DecipherBytes(cipher_bytes, "Key"), input);
  }
}

TEST(StreamCipherTest, TextsEndAtTheirFirstZeroByte) {
  StreamCipher cipher;
  const std::string key = "Key";
  const std::string keystream = cipher.EncipherBytes(std::string(8, '\0'), key);
  // Were this byte zero, the text built below would itself end at index 3, and the test could not
  // tell a cut in the result from a cut in the input.
  ASSERT_NE(keystream[3], '\0') << "pick another key for this test";

  // A text whose fourth cipher byte is zero: the result stops before it.
  std::string text = "abcdefgh";
  // A byte XORed with itself is zero, so the fourth cipher byte becomes zero.
  text[3] = keystream[3];
  const std::string cipher_bytes = cipher.EncipherBytes(text, key);
  // Also proves that none of the first three cipher bytes is zero, so the expected cut is exactly
  // at 3.
  ASSERT_EQ(cipher_bytes.find('\0'), 3u);
  EXPECT_EQ(cipher.EncipherText(text, key), cipher_bytes.substr(0, 3));

  // Bytes after a zero in the text, or in the key, take no part.
  EXPECT_EQ(cipher.EncipherText(std::string("ab\0cd", 5), key), cipher.EncipherText("ab", key));
  // A new object has to schedule this key itself; `cipher` already holds "Key" and could skip the
  // schedule.
  StreamCipher other;
  EXPECT_EQ(other.EncipherBytes("data", std::string("Key\0zz", 6)),
            cipher.EncipherBytes("data", key));
  EXPECT_EQ(other.key_text, key);

  const std::string word = "Plaintext";
  const std::string enciphered = cipher.EncipherText(word, key);
  // A zero among the cipher bytes would shorten the result, and the word could not be restored
  // from it.
  ASSERT_EQ(enciphered.size(), word.size());
  EXPECT_EQ(cipher.DecipherText(enciphered, key), word);
  EXPECT_EQ(cipher.EncipherText("", key), "");
}

TEST(StreamCipherTest, SameKeySkipsTheSchedule) {
  StreamCipher cipher;
  cipher.SetKey("Key");
  // Zeroing the table makes a skipped schedule visible: the keystream turns to zeros.
  std::fill_n(cipher.state_table.get(), StreamCipher::state_size, 0);
  EXPECT_EQ(cipher.EncipherBytes("plain", "Key"), "plain");
  EXPECT_EQ(StateOf(cipher), std::vector<int32_t>(StreamCipher::state_size, 0));

  // A different key schedules again, and so does the first key after it.
  EXPECT_EQ(cipher.EncipherBytes("plain", "Other"), ReferenceRc4("Other", "plain"));
  EXPECT_EQ(cipher.key_text, "Other");
  // Only the latest key is remembered, so going back to "Key" must rebuild the table rather than
  // find the zeroed one.
  EXPECT_EQ(cipher.EncipherBytes("plain", "Key"), ReferenceRc4("Key", "plain"));
  EXPECT_EQ(cipher.key_text, "Key");
}

TEST(StreamCipherTest, CipherCallsNeverAdvanceTheStateTable) {
  StreamCipher cipher;
  cipher.SetKey("Key");
  const std::vector<int32_t> scheduled = StateOf(cipher);
  // RC4 swaps table entries as it runs. 500 bytes step through all 256 indexes, so swaps made in
  // the stored table rather than in a working copy would show.
  cipher.EncipherBytes(SampleBytes(500, 3), "Key");
  cipher.DecipherText("text", "");
  EXPECT_EQ(StateOf(cipher), scheduled);
}

TEST(StreamCipherTest, EmptyKeyKeepsTheEarlierKey) {
  StreamCipher cipher;
  const std::string data = SampleBytes(64, 5);
  const std::string keyed = cipher.EncipherBytes(data, "Secret");
  const std::vector<int32_t> scheduled = StateOf(cipher);

  EXPECT_EQ(cipher.EncipherBytes(data, ""), keyed);
  // Leaving the key out acts like passing an empty one: the schedule for "Secret" is used again.
  EXPECT_EQ(cipher.EncipherBytes(data), keyed);
  EXPECT_EQ(cipher.DecipherBytes(keyed), data);
  cipher.SetKey("");
  cipher.SetKey(std::string("\0Other", 6));  // a text that is empty
  EXPECT_EQ(cipher.key_text, "Secret");
  EXPECT_EQ(StateOf(cipher), scheduled);
}

TEST(StreamCipherTest, NeverKeyedObjectReturnsItsInput) {
  StreamCipher cipher;
  const std::string data = SampleBytes(300, 11);
  // With no key the table stays all zeros, so every keystream byte is zero and the XOR changes
  // nothing.
  EXPECT_EQ(cipher.EncipherBytes(data, ""), data);
  EXPECT_EQ(cipher.EncipherText("text"), "text");
  EXPECT_EQ(cipher.key_text, "");
  EXPECT_EQ(StateOf(cipher), std::vector<int32_t>(StreamCipher::state_size, 0));
}

TEST(StreamCipherTest, ReportsProgressOncePerByte) {
  const struct {
    size_t size;
    // The percentage is 100 * (position + 1) / size, rounded down: at position 2 of 200, 300 / 200
    // gives 1. Empty data still gets one report, of 100.
    std::vector<std::pair<size_t, int32_t>> at;  // (position, percentage) pairs
  } cases[] = {
      {0, {{0, 100}}},
      {1, {{0, 100}}},
      {3, {{0, 33}, {1, 66}, {2, 100}}},
      {200, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {100, 50}, {198, 99}, {199, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    StreamCipher cipher;
    cipher.SetProgressCallback(RecordProgress);
    reported.clear();
    cipher.EncipherBytes(SampleBytes(c.size, 1), "Key");
    // Stops the test on a wrong count, since the loop below indexes `reported` by position.
    ASSERT_EQ(reported.size(), std::max<size_t>(c.size, 1));
    for (const auto& [position, percentage] : c.at) {
      EXPECT_EQ(reported[position], percentage) << "at " << position;
    }
    // Rounding down keeps 100 for the last byte; at position 198 of 200 the figure is still 99.
    EXPECT_EQ(std::count(reported.begin(), reported.end(), 100), 1);
  }
}

// Past 21474836 bytes, 100 * k no longer fits in 32 bits.
TEST(StreamCipherTest, ProgressStaysInRangeForLargeData) {
  // Static so that the lambda can reach them without a capture. They outlive the test body, so
  // they are set again below for a repeated run.
  static int32_t last;
  static bool in_order;
  last = 0;
  in_order = true;
  StreamCipher cipher;
  cipher.SetProgressCallback([](int32_t percentage) {
    in_order = in_order && percentage >= last && percentage <= 100;
    last = percentage;
  });
  // At the end 100 * 22,000,000 is 2,200,000,000, above the 32-bit signed limit of 2,147,483,647;
  // a wrapped product would turn negative and clear in_order.
  cipher.EncipherBytes(std::string(22'000'000, 'x'), "Key");
  EXPECT_TRUE(in_order);
  EXPECT_EQ(last, 100);
}

TEST(StreamCipherTest, ReportsNothingWithoutACallback) {
  StreamCipher without;
  StreamCipher with_null;
  with_null.SetProgressCallback(nullptr);  // equals no_callback: counts as none
  reported.clear();
  without.EncipherBytes("abc", "Key");
  // Empty data is tried too, because with a callback it would still report 100.
  without.EncipherBytes("", "Key");
  with_null.EncipherBytes("abc", "Key");
  with_null.EncipherBytes("", "Key");
  EXPECT_TRUE(reported.empty());
}

TEST(StreamCipherTest, CopyOwnsItsKeyAndStateTable) {
  StreamCipher original;
  original.SetProgressCallback(RecordProgress);
  original.SetKey("Key");
  const std::vector<int32_t> scheduled = StateOf(original);

  std::unique_ptr<StreamCipher> copy = original.Copy();
  EXPECT_EQ(copy->key_text, "Key");
  EXPECT_EQ(StateOf(*copy), scheduled);
  EXPECT_NE(copy->state_table.get(), original.state_table.get());
  EXPECT_EQ(copy->progress_callback, &RecordProgress);
  EXPECT_EQ(copy->no_callback, original.no_callback);

  copy->SetKey("Other");
  // Writes to the copy's table directly, besides the new schedule from SetKey, so a table shared
  // by both objects would show in the original.
  copy->state_table[0] ^= 1;
  EXPECT_EQ(original.key_text, "Key");
  EXPECT_EQ(StateOf(original), scheduled);
  // No key is passed, so the result depends on the schedule the original still holds.
  EXPECT_EQ(original.EncipherBytes("plain"), ReferenceRc4("Key", "plain"));
}

TEST(StreamCipherTest, DestroyReleasesKeyAndStateTable) {
  StreamCipher cipher;
  // The length forces the key text onto the heap, so its capacity is larger than an empty
  // string's.
  cipher.SetKey("a key longer than any short-string buffer");
  cipher.Destroy();
  // Clearing the string would usually keep its heap block; a capacity back at the empty string's
  // shows that the block was given up.
  EXPECT_EQ(cipher.key_text.capacity(), std::string().capacity());
  EXPECT_EQ(cipher.state_table, nullptr);
}

}  // namespace
