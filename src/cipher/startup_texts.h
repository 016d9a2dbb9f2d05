// The RC4 key and the two enciphered start-up texts: the window caption and the second
// log line. The main window's creation deciphers them with StartupDecipher. Only the
// cipher bytes are built in, so neither text shows among the program's plain strings.
#pragma once

#include <string>

// The key's 8 ASCII digits as a text.
std::string StartupKeyText();
// Deciphered under StartupKeyText, these give GBK texts without zero bytes.
std::string CaptionCipherBytes();
std::string LogLineCipherBytes();
