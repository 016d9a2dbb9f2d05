// Whether a text is valid UTF-8 as RFC 3629 has it: no overlong forms, no surrogates,
// nothing above U+10FFFF, no character cut off at the end. The job asks it of each stretch
// of lines as they are split, each ending where a character ends, to choose how the text's
// lines end.
#pragma once

#include <cstddef>

class WorkerPool;

// The pool's workers check pieces of the text side by side.
bool IsUtf8(const char* text, std::size_t size, WorkerPool& pool);
