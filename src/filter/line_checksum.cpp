#include "filter/line_checksum.h"

#include <cstring>

std::unique_ptr<std::uint32_t[]> crc_table;

namespace {
// The IEEE 802.3 polynomial with its bits reversed: the table is for a CRC that takes
// the bytes' bits lowest first.
constexpr std::uint32_t reflected_polynomial = 0xEDB88320;

// Seven tables more, for eight bytes a step: slice k holds each byte's remainder after
// k + 1 zero bytes more. Built with crc_table and read like it.
std::uint32_t crc_slices[7][256];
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
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v = crc_table[i];
    for (auto& slice : crc_slices) {
      v = (v >> 8) ^ crc_table[v & 0xFF];
      slice[i] = v;
    }
  }
}

std::uint32_t LineChecksum(const void* bytes, std::size_t length) {
  const std::uint32_t* table = crc_table.get();
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::uint32_t c = 0xFFFFFFFF;  // start with all ones, so leading zero bytes count
  // Eight bytes at a time, each through the table of the bytes that follow it; the
  // loads take the first four as the low bits, as x86 processors do.
  for (; length >= 8; p += 8, length -= 8) {
    std::uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + 4, 4);
    low ^= c;
    c = crc_slices[6][low & 0xFF] ^ crc_slices[5][(low >> 8) & 0xFF] ^
        crc_slices[4][(low >> 16) & 0xFF] ^ crc_slices[3][low >> 24] ^ crc_slices[2][high & 0xFF] ^
        crc_slices[1][(high >> 8) & 0xFF] ^ crc_slices[0][(high >> 16) & 0xFF] ^ table[high >> 24];
  }
  for (std::size_t k = 0; k < length; ++k) {
    c = (c >> 8) ^ table[(c ^ p[k]) & 0xFF];
  }
  return c ^ 0xFFFFFFFF;  // complement at the end, so no bytes give 0
}
