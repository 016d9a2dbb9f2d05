#include "cipher/startup_texts.h"

namespace {

// Not a secret: the key only keeps the texts out of the program's plain strings.
constexpr char startup_key[8] = {'7', '3', '9', '1', '5', '0', '4', '6'};

// Produced by tools/encipher (txtdedup-encipher); regenerate them there when a text or
// the key changes.
constexpr unsigned char caption_cipher[] = {0x52, 0xf2, 0xcc, 0x0a, 0x86, 0x35, 0x20, 0x25, 0xfe,
                                            0x29, 0x34, 0x70, 0x0d, 0xf0, 0x80, 0xb8, 0xac};
constexpr unsigned char log_line_cipher[] = {
    0x4d, 0x97, 0xa9, 0x45, 0xf5, 0x62, 0x3b, 0x32, 0x8f, 0x66, 0xfe, 0xd7, 0x59, 0x48, 0x75,
    0x2a, 0x62, 0x4f, 0x6b, 0x56, 0xf4, 0x15, 0xba, 0x47, 0x50, 0x06, 0x76, 0x44, 0xbf, 0x3f};

std::string BytesOf(const unsigned char* bytes, size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

std::string StartupKeyText() {
  return std::string(startup_key, sizeof startup_key);
}

std::string CaptionCipherBytes() {
  return BytesOf(caption_cipher, sizeof caption_cipher);
}

std::string LogLineCipherBytes() {
  return BytesOf(log_line_cipher, sizeof log_line_cipher);
}
