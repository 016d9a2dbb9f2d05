// Cuts a file's text into lines at a separator, by one of the rules below.
//
// The two-byte rule (the ANSI code page's): every byte of 0x80 or above begins a
// two-byte character, so a separator whose first byte is that character's second byte
// does not count. Whether a byte is a second byte follows from the run of bytes of 0x80
// or above just before it: an odd run ends in a first byte. Examples, with "\r\n":
//   "a\r\nb\r\n"        -> "a", "b"        (a separator at the end adds no empty line)
//   "\r\n\r\nx"         -> "", "", "x"     (empty lines count)
//   "\xB0\r\nb"         -> "\xB0\r\nb"     (the CR is the second byte of a character)
//   "\xB0\xA1\r\nb"     -> "\xB0\xA1", "b" (a whole character, then a separator)
//   "a\rb\nc"           -> "a\rb\nc"       (a lone CR or LF is no separator)
// Every separator counts in UTF-8, whose bytes never pair like that:
//   "\xE4\xB8\xAD\r\nb" -> "\xE4\xB8\xAD", "b"
// In UTF-16 only separators of whole units count, those an even number of bytes after
// the text's beginning: with "\r\0\n\0", "a\0\r\0\n\0b\0" gives "a\0", "b\0", but
// "A\r\0\n\0B" stays one line (its units are U+0D41, U+0A00 and a lone byte).
#pragma once

#include <cstddef>
#include <string_view>

#include "base/byte_buffer.h"
#include "filter/line_list.h"

class WorkerPool;

enum class SplitRule {
  two_byte,
  every_separator,
  whole_units,
  // Every separator when the whole text is valid UTF-8, else the two-byte rule. Both give
  // the same lines unless a separator follows a lead byte, which in valid text of a
  // double-byte code page never happens, so the text is checked for UTF-8 only then.
  two_byte_unless_utf8,
};

// Takes `text`, whose bytes from `begin` on are the text (those before it are a
// byte-order mark, part of no line), and returns its lines. `separator` must not be
// empty; for every rule but the two-byte one it must begin below 0x80 and cannot
// overlap itself ("\r\n" and its UTF-16 forms). No allocation per line: the lines stay
// where they are in the text. The pool's workers search pieces of the text side by side.
LineList SplitText(ByteBuffer text, std::size_t begin, std::string_view separator, SplitRule rule,
                   WorkerPool& pool);

// The two-byte rule on the whole buffer.
LineList SplitText(ByteBuffer text, std::string_view separator, WorkerPool& pool);
LineList SplitText(ByteBuffer text, std::string_view separator);
