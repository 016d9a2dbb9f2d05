#include "filter/line_checksum.h"

std::unique_ptr<std::uint32_t[]> crc_table;

namespace {
// The IEEE 802.3 polynomial with its bits reversed: the table is for a CRC that takes
// the bytes' bits lowest first.
constexpr std::uint32_t reflected_polynomial = 0xEDB88320;
}  // namespace

void AllocateCrcTable() {
  crc_table.reset(new std::uint32_t[256]());
}

void ReleaseCrcTable() {
  crc_table.reset();
}

void BuildCrcTable() {
  // Entry i is the remainder of byte value i after its eight bit steps, so a checksum
  // later takes one lookup per byte. Written once before any job can start, the table
  // is read by job threads without a lock.
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v = i;
    for (int bit = 0; bit < 8; ++bit) {
      v = (v & 1) ? (v >> 1) ^ reflected_polynomial : v >> 1;
    }
    crc_table[i] = v;
  }
}

std::uint32_t LineChecksum(const void* bytes, std::size_t length) {
  const std::uint32_t* table = crc_table.get();
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::uint32_t c = 0xFFFFFFFF;  // start with all ones, so leading zero bytes count
  for (std::size_t k = 0; k < length; ++k) {
    c = (c >> 8) ^ table[(c ^ p[k]) & 0xFF];
  }
  return c ^ 0xFFFFFFFF;  // complement at the end, so no bytes give 0
}

std::int32_t BucketNumber(std::uint32_t checksum) {
  const std::uint32_t low = checksum & 0xFFFF;
  return static_cast<std::int32_t>(low != 0 ? low : checksum >> 16);
}
