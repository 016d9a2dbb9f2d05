// The checksum that stands for a line in the duplicate filter: the CRC-32 of its
// bytes (IEEE 802.3, reflected, the one of ZIP and PNG), and the bucket it picks.
// The window's creation builds `crc_table` once on its thread; job threads only read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

extern std::unique_ptr<std::uint32_t[]> crc_table;

// Obtains a zero-filled table of 256 entries, releasing an earlier one.
void AllocateCrcTable();
void ReleaseCrcTable();

// Fills the allocated `crc_table`.
void BuildCrcTable();

// CRC-32 of `length` bytes at `bytes`; 0 for no bytes.
std::uint32_t LineChecksum(const void* bytes, std::size_t length);

// The low 16 bits of the checksum, or the high 16 bits when the low ones are 0:
// 1 to 65535 for every checksum but 0, which gives 0.
inline std::int32_t BucketNumber(std::uint32_t checksum) {
  const std::uint32_t low = checksum & 0xFFFF;
  return static_cast<std::int32_t>(low != 0 ? low : checksum >> 16);
}
