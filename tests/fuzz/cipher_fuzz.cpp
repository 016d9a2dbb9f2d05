// The stream cipher against a plain RC4 written here, over a run of calls on one object
// and its copies. Input: steps, each an operation byte and its arguments (texts and data
// are a length byte, then that many bytes, zero bytes allowed):
//   0-3 EncipherBytes, DecipherBytes, EncipherText, DecipherText: data, key
//   4   SetKey: key
//   5   install the progress recorder
//   6   Copy the object in use; the copy is used from now on
//   7   go back to the previous object
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cipher/stream_cipher.h"
#include "fuzz/fuzz_check.h"

namespace {

std::vector<std::int32_t> reports;

void RecordProgress(std::int32_t percentage) {
  reports.push_back(percentage);
}

std::string TextOf(const std::string& bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

// RC4 as it is usually written: the key schedule, then the keystream XORed in. An empty
// key stands for an object never keyed, whose table of zeros gives zero keystream bytes.
std::string ReferenceRc4(const std::string& key, const std::string& data) {
  if (key.empty())
    return data;
  unsigned char s[256];
  for (int x = 0; x < 256; ++x)
    s[x] = static_cast<unsigned char>(x);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
    std::swap(s[i], s[j]);
  }
  std::string out = data;
  for (std::size_t k = 0, i = 0, j = 0; k < out.size(); ++k) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    out[k] = static_cast<char>(out[k] ^ s[(s[i] + s[j]) & 0xFF]);
  }
  return out;
}

std::vector<std::int32_t> ExpectedReports(std::size_t n) {
  if (n == 0)
    return {100};
  std::vector<std::int32_t> expected;
  for (std::size_t k = 1; k <= n; ++k)
    expected.push_back(static_cast<std::int32_t>(100 * static_cast<std::uint64_t>(k) / n));
  return expected;
}

// One object and what it must hold: the key text in force, empty until the first key.
struct Modelled {
  std::unique_ptr<StreamCipher> cipher;
  std::string key;
  bool reporting = false;

  void TakeKey(const std::string& key_argument) {
    const std::string text = TextOf(key_argument);
    if (!text.empty())
      key = text;
  }

  // The key schedule runs only for a new key: the table is always that of the key in
  // force, and a table of zeros before the first.
  void CheckState() const {
    FUZZ_CHECK(cipher->key_text == key);
    std::int32_t table[StreamCipher::state_size] = {};
    if (!key.empty()) {
      for (int x = 0; x < StreamCipher::state_size; ++x)
        table[x] = x;
      for (int i = 0, j = 0; i < StreamCipher::state_size; ++i) {
        j = (j + table[i] + static_cast<unsigned char>(key[i % key.size()])) % 256;
        std::swap(table[i], table[j]);
      }
    }
    FUZZ_CHECK(std::equal(table, table + StreamCipher::state_size, cipher->state_table.get()));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  std::vector<Modelled> objects;
  objects.push_back({std::make_unique<StreamCipher>(), "", false});
  std::size_t current = 0;
  for (int steps = 0; !input.empty() && steps < 64; ++steps) {
    Modelled& object = objects[current];
    StreamCipher& cipher = *object.cipher;
    const int operation = input.Byte() % 8;
    reports.clear();
    switch (operation) {
      case 0:
      case 1:
      case 2:
      case 3: {
        const std::string bytes = input.Bytes(input.Byte());
        const std::string key = input.Bytes(input.Byte());
        const bool text = operation >= 2;
        std::string result;
        if (operation == 0)
          result = cipher.EncipherBytes(bytes, key);
        if (operation == 1)
          result = cipher.DecipherBytes(bytes, key);
        if (operation == 2)
          result = cipher.EncipherText(bytes, key);
        if (operation == 3)
          result = cipher.DecipherText(bytes, key);
        object.TakeKey(key);
        const std::string plain = text ? TextOf(bytes) : bytes;
        const std::string reference = ReferenceRc4(object.key, plain);
        FUZZ_CHECK(result == (text ? TextOf(reference) : reference));
        FUZZ_CHECK(reports == (object.reporting ? ExpectedReports(plain.size())
                                                : std::vector<std::int32_t>{}));
        // RC4 is its own inverse; the keystream starts afresh on every call.
        if (!text) {
          reports.clear();
          FUZZ_CHECK(cipher.DecipherBytes(result, {}) == bytes);
        }
        break;
      }
      case 4: {
        const std::string key = input.Bytes(input.Byte());
        cipher.SetKey(key);
        object.TakeKey(key);
        FUZZ_CHECK(reports.empty());
        break;
      }
      case 5:
        cipher.SetProgressCallback(RecordProgress);
        object.reporting = true;
        break;
      case 6: {
        Modelled copy{cipher.Copy(), object.key, object.reporting};
        FUZZ_CHECK(copy.cipher->progress_callback == cipher.progress_callback);
        FUZZ_CHECK(copy.cipher->state_table.get() != cipher.state_table.get());
        objects.push_back(std::move(copy));
        current = objects.size() - 1;
        break;
      }
      case 7:
        current = current == 0 ? 0 : current - 1;
        break;
    }
    // Every object, not only the one used: a copy shares nothing that changes.
    for (const Modelled& each : objects)
      each.CheckState();
  }
  return 0;
}
