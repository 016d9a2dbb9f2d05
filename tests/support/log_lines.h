// Test helper: a log box's text as lines.
#pragma once

#include <string>
#include <vector>

// The lines of `text`, each ended by CR LF. Text after the last CR LF is a line too, with
// `unended` appended: a test that must see every line whole passes a mark such as
// "<no CR LF>", so that such a line never equals a whole one.
inline std::vector<std::string> SplitLines(const std::string& text, const char* unended = "") {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size())
    lines.push_back(text.substr(start) + unended);
  return lines;
}
