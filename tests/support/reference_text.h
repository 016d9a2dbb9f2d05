// Test helper: a file's text as the job must read it, the plain way, one character or
// unit at a time, and the output it must write for it, with the job's line ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lines/text_encoding.h"
#include "support/line_lists.h"

struct ReferenceText {
  std::string bom;       // written first
  std::string line_end;  // after every kept line
  std::vector<std::string> lines;

  // The non-empty lines at their first occurrence, each with its line end, after the bom;
  // nothing for an empty text, which has no output.
  std::string Output() const {
    std::string output = lines.empty() ? "" : bom;
    for (const std::string& line : FirstOccurrences(lines))
      output += line + line_end;
    return output;
  }
};

// Decodes one character after another and checks each code point for what RFC 3629
// forbids: a longer form than needed, a surrogate, a value past U+10FFFF.
inline bool ReferenceIsUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t code;
    if (lead < 0x80) {
      length = 1, code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size())
      return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80)
        return false;
      code = code << 6 | (next & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
      return false;
    i += length;
  }
  return true;
}

// Cuts at every separator, or, under the two-byte rule, at those the scan meets one
// character at a time, where a byte of 0x80 or above begins a character of two bytes. A
// final separator ends the last line.
inline std::vector<std::string> ReferenceSplit(const std::string& text,
                                               const std::string& separator, bool two_byte) {
  std::vector<std::string> lines;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    if (text.compare(i, separator.size(), separator) == 0) {
      lines.push_back(text.substr(start, i - start));
      i += separator.size();
      start = i;
    } else {
      i += two_byte && static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
    }
  }
  if (start < text.size())
    lines.push_back(text.substr(start));
  return lines;
}

// The same for UTF-16 text, a unit at a time: only U+000D U+000A ends a line; an odd
// last byte stays with the last line.
inline std::vector<std::string> ReferenceSplitUnits(const std::string& text,
                                                    const std::string& line_end) {
  std::vector<std::string> lines;
  std::size_t start = 0, i = 0;
  while (i + 2 <= text.size()) {
    if (text.compare(i, 4, line_end) == 0) {
      lines.push_back(text.substr(start, i - start));
      i += 4;
      start = i;
    } else {
      i += 2;
    }
  }
  if (start < text.size())
    lines.push_back(text.substr(start));
  return lines;
}

inline ReferenceText ReferenceRead(const std::string& file) {
  ReferenceText read;
  const std::string le("\xFF\xFE"), be("\xFE\xFF");
  if (file.compare(0, 2, le) == 0 || file.compare(0, 2, be) == 0) {
    read.bom = file.substr(0, 2);
    read.line_end = std::string(read.bom == le ? crlf_utf16le : crlf_utf16be);
    std::size_t end = 2;
    while (end + 2 <= file.size() && !(file[end] == '\0' && file[end + 1] == '\0'))
      end += 2;
    if (end + 2 > file.size())
      end = file.size();  // no U+0000: the text runs to the end
    read.lines = ReferenceSplitUnits(file.substr(2, end - 2), read.line_end);
    return read;
  }
  std::string text = file.substr(0, file.find('\0'));
  read.line_end = std::string(crlf);
  const bool utf8 = ReferenceIsUtf8(text);
  if (utf8 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    read.bom = text.substr(0, 3);
    text = text.substr(3);
  }
  read.lines = ReferenceSplit(text, "\r\n", !utf8);
  return read;
}
