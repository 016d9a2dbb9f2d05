// Whether the code may use SSE2, which every x86-64 processor has: TXTDEDUP_SSE2 is
// defined then, and the intrinsics are here. Every file that uses them includes this one
// itself, so that none depends on another header having brought them.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TXTDEDUP_SSE2 1
#endif
