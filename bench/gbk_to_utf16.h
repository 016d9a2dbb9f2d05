// The corpus generator's conversion of its GBK text into Unicode, for the lists it
// writes as UTF-8 or UTF-16: the UTF-16 code units that Windows' code page 936 gives.
// Natively iconv converts, from GB18030, which agrees with 936 on every character the
// generator writes (936 alone has no mapping in iconv for a few of them).
#pragma once

#include <string>
#include <string_view>

// Ends the program with a message on a byte sequence that is not GBK.
std::u16string GbkToUtf16(std::string_view gbk);
