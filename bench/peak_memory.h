// The most memory this process has held at once, in bytes.
#pragma once

#include <cstdint>

std::uint64_t PeakMemoryBytes();
