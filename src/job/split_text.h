// Cuts a file's text into lines at a separator (the job always passes "\r\n").
//
// The scan reads two-byte characters: every byte of 0x80 or above begins one, whatever
// the code page, so a separator whose first byte is that character's second byte does
// not count. Whether a byte is a second byte follows from the run of bytes of 0x80 or
// above just before it: an odd run ends in a first byte. Examples, with "\r\n":
//   "a\r\nb\r\n"        -> "a", "b"        (a separator at the end adds no empty line)
//   "\r\n\r\nx"         -> "", "", "x"     (empty lines count)
//   "\xB0\r\nb"         -> "\xB0\r\nb"     (the CR is the second byte of a character)
//   "\xB0\xA1\r\nb"     -> "\xB0\xA1", "b" (a whole character, then a separator)
//   "a\rb\nc"           -> "a\rb\nc"       (a lone CR or LF is no separator)
#pragma once

#include <string_view>

#include "base/byte_buffer.h"
#include "filter/line_list.h"

class WorkerPool;

// Takes `text` (which holds no NUL byte) and returns its lines. `separator` must not be
// empty. No allocation per line: the lines stay where they are in the text. The pool's
// workers search pieces of the text side by side.
LineList SplitText(ByteBuffer text, std::string_view separator, WorkerPool& pool);

// The same on the calling thread alone.
LineList SplitText(ByteBuffer text, std::string_view separator);
