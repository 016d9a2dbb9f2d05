// txtdedup-encipher: enciphers a start-up text with the program's own StreamCipher and
// prints the bytes as a C++ array body, ready to paste into src/cipher/startup_texts.cpp.
//
//   txtdedup-encipher KEY TEXT        TEXT in UTF-8, enciphered as GBK bytes
//   txtdedup-encipher --hex KEY HEX   the plain bytes given as hex digits

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cipher/stream_cipher.h"

namespace {

constexpr int bytes_per_line = 12;

// The program's texts are GBK bytes, the same conversion the compiler applies to its
// string literals.
bool Utf8ToGbk(const std::string& utf8, std::string* gbk) {
  iconv_t converter = iconv_open("GBK", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return false;
  }
  std::string in = utf8;
  std::string out(in.size(), '\0');  // GBK never needs more bytes than UTF-8
  char* in_next = in.data();
  size_t in_left = in.size();
  char* out_next = out.data();
  size_t out_left = out.size();
  const bool ok =
      iconv(converter, &in_next, &in_left, &out_next, &out_left) != static_cast<size_t>(-1);
  iconv_close(converter);
  if (!ok) {
    return false;
  }
  out.resize(out.size() - out_left);
  *gbk = out;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool HexToBytes(const std::string& hex, std::string* bytes) {
  if (hex.size() % 2 != 0) {
    return false;
  }
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes->push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

void PrintArray(const std::string& bytes) {
  std::printf("// %zu bytes\n", bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const bool line_start = i % bytes_per_line == 0;
    const bool last = i + 1 == bytes.size();
    std::printf("%s0x%02x%s", line_start ? "    " : "", static_cast<unsigned char>(bytes[i]),
                last ? "\n" : ((i + 1) % bytes_per_line == 0 ? ",\n" : ", "));
  }
}

int Usage() {
  std::fputs(
      "usage: txtdedup-encipher KEY TEXT\n"
      "       txtdedup-encipher --hex KEY HEX\n"
      "TEXT is UTF-8 and is enciphered as GBK bytes; HEX gives the plain bytes directly.\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool hex = argc == 4 && std::strcmp(argv[1], "--hex") == 0;
  if (argc != 3 && !hex) {
    return Usage();
  }
  const std::string key = argv[hex ? 2 : 1];
  const std::string text = argv[hex ? 3 : 2];
  // An empty key leaves the bytes as they are: the plain text would be stored.
  if (key.empty()) {
    std::fputs("txtdedup-encipher: the key must not be empty\n", stderr);
    return 2;
  }

  std::string plain;
  if (hex ? !HexToBytes(text, &plain) : !Utf8ToGbk(text, &plain)) {
    std::fprintf(stderr, "txtdedup-encipher: %s\n",
                 hex ? "HEX needs an even number of hex digits" : std::strerror(errno));
    return 1;
  }

  StreamCipher cipher;
  PrintArray(cipher.EncipherBytes(plain, key));
  return 0;
}
