// The benchmark tool's printing in the terminal's encoding. The job's messages are the
// program's GBK bytes, except for the input's path, which they repeat as the command line
// gave it. On a UTF-8 terminal both are printed as UTF-8; anywhere else the bytes go out
// as they are. Only what is printed changes: the files the job writes keep their bytes.
#pragma once

#include <string_view>

enum class TextOrigin {
  gbk,           // the program's texts
  command_line,  // the arguments: the locale's encoding natively, the ANSI code page on Windows
};

// Writes `text` to stdout, converted from `origin` for the terminal.
void PrintForTerminal(std::string_view text, TextOrigin origin);
