// StreamCipher: RC4 over byte strings, with key caching and per-byte progress reports.
// Portable; the process's one instance is text_cipher (text_cipher.h), used on the
// window's thread at window creation. Not safe for two threads at once: SetKey changes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using ProgressCallback = void (*)(int32_t percentage);

// Bytes are std::string values that may hold zero bytes; a text is the bytes of its
// string up to the first zero byte. Every result is a new string; no input is changed.
//
// The eight virtual functions are the object's table of operations, in their fixed
// order. Nothing derives from it, so the destructor need not join that table.
class StreamCipher final {
 public:
  static constexpr int state_size = 256;

  // No callback, no key, and a state table of zeros: until keyed, the keystream is all
  // zero bytes and every cipher call returns its data unchanged.
  StreamCipher();

  // Releases key_text and state_table; afterwards only the owner's release may follow.
  virtual void Destroy();
  // A new object with its own key_text and state_table; the two routines are shared.
  virtual std::unique_ptr<StreamCipher> Copy() const;
  // Replaces any earlier callback. Once installed, a callback is never removed.
  virtual void SetProgressCallback(ProgressCallback callback);
  // RC4 is its own inverse: the same as EncipherBytes.
  virtual std::string DecipherBytes(const std::string& data, const std::string& key = {});
  // The text's bytes through EncipherBytes, returned as a text: cut at the first zero
  // byte of the cipher bytes, so the result may be shorter than the text.
  virtual std::string EncipherText(const std::string& text, const std::string& key = {});
  // The same as EncipherText.
  virtual std::string DecipherText(const std::string& text, const std::string& key = {});
  // RC4 of the data. A non-empty key is set first (see SetKey); an empty key runs the
  // cipher with the key set before. The keystream restarts at its first byte on every
  // call. With a callback installed, reports 100 * k / n after byte k of n, once per
  // byte, and a single 100 for empty data.
  virtual std::string EncipherBytes(const std::string& data, const std::string& key = {});
  // Runs the key schedule only when the key text differs from key_text. An empty key
  // never replaces a key: the schedule takes key bytes modulo the key's length.
  virtual void SetKey(const std::string& key);

  ProgressCallback progress_callback = nullptr;
  std::string key_text;  // empty until a key is set
  std::unique_ptr<int32_t[]> state_table;
  // Never set: progress_callback counts as installed when it differs from this.
  ProgressCallback no_callback = nullptr;

 private:
  std::string Cipher(std::string_view data, const std::string& key);
  void ReportProgress(int32_t percentage) const;
};
