// Sizes in bytes, for memory and file figures.
#pragma once

#include <cstdint>

inline constexpr std::int64_t mib = std::int64_t{1} << 20;
