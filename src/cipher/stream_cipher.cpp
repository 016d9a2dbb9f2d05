/*
 * Enciphers and deciphers byte strings with RC4, where one private routine, Cipher, does the work
 * of all four public calls. It hands the key to SetKey, which rebuilds state_table only for a new
 * key, then XORs the data with a keystream drawn from a copy of that table. The text calls cut
 * input and result at the first zero byte; the byte calls keep the full length. Key, table and
 * callback persist between calls.
 */
#include "cipher/stream_cipher.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// A text ends at its first zero byte.
std::string_view TextOf(const std::string& bytes) {
  return std::string_view(bytes.c_str());
}

}  // namespace

StreamCipher::StreamCipher() : state_table(std::make_unique<int32_t[]>(state_size)) {}

void StreamCipher::Destroy() {
  std::string().swap(key_text);  // clear() would keep the buffer
  state_table.reset();
}

std::unique_ptr<StreamCipher> StreamCipher::Copy() const {
  auto copy = std::make_unique<StreamCipher>();
  copy->progress_callback = progress_callback;
  copy->key_text = key_text;
  if (state_table) {
    std::copy_n(state_table.get(), state_size, copy->state_table.get());
  } else {
    // The new object came with a table; a destroyed source has none to copy.
    copy->state_table.reset();
  }
  copy->no_callback = no_callback;
  return copy;
}

void StreamCipher::SetProgressCallback(ProgressCallback callback) {
  progress_callback = callback;
}

std::string StreamCipher::DecipherBytes(const std::string& data, const std::string& key) {
  return EncipherBytes(data, key);
}

std::string StreamCipher::EncipherText(const std::string& text, const std::string& key) {
  std::string bytes = Cipher(TextOf(text), key);
  // A text byte equal to its keystream byte enciphers to zero, and the result ends there.
  bytes.resize(TextOf(bytes).size());
  return bytes;
}

std::string StreamCipher::DecipherText(const std::string& text, const std::string& key) {
  return EncipherText(text, key);
}

std::string StreamCipher::EncipherBytes(const std::string& data, const std::string& key) {
  return Cipher(data, key);
}

void StreamCipher::SetKey(const std::string& key) {
  const std::string_view key_bytes = TextOf(key);
  if (key_bytes.empty() || key_bytes == key_text) {
    return;
  }
  key_text.assign(key_bytes);

  for (int x = 0; x < state_size; ++x) {
    state_table[x] = x;
  }
  const size_t length = key_bytes.size();
  uint32_t j = 0;
  for (int i = 0; i < state_size; ++i) {
    // The cast keeps key bytes above 127 positive where char is signed. For key "AB", j becomes
    // 65, then 65 + 1 + 66 = 132.
    j = (j + state_table[i] + static_cast<uint8_t>(key_bytes[i % length])) % 256;
    std::swap(state_table[i], state_table[j]);
  }
}

std::string StreamCipher::Cipher(std::string_view data, const std::string& key) {
  std::string bytes(data);
  SetKey(key);  // an empty key keeps the key set before

  // A working copy, so every call starts the keystream afresh and the object's own
  // table stays as the key schedule left it.
  int32_t s[state_size];
  // Must follow SetKey, which may have just rebuilt the table.
  std::copy_n(state_table.get(), state_size, s);

  const uint64_t n = bytes.size();
  int32_t percentage = 0;
  uint32_t i = 0;
  uint32_t j = 0;
  for (uint64_t k = 1; k <= n; ++k) {
    i = (i + 1) % 256;
    j = (j + s[i]) % 256;
    std::swap(s[i], s[j]);
    bytes[k - 1] ^= static_cast<char>(s[(s[i] + s[j]) % 256]);
    // Rounds down: three bytes report 33, 66 and 100.
    percentage = static_cast<int32_t>(100 * k / n);  // 100 * k in 64 bits
    ReportProgress(percentage);
  }
  if (percentage != 100) {
    ReportProgress(100);  // reached only by empty data
  }
  return bytes;
}

void StreamCipher::ReportProgress(int32_t percentage) const {
  if (progress_callback != no_callback) {
    progress_callback(percentage);
  }
}
