// Test helpers: line lists made from plain strings, and lines forged to a checksum.
#pragma once

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "filter/kept_list.h"
#include "filter/line_checksum.h"

// A LineList holding exactly `lines`, in order.
inline LineList MakeLineList(const std::vector<std::string>& lines) {
  auto storage = std::make_shared<LineStorage>();
  storage->separator_length = 2;
  std::string joined;
  storage->line_count = static_cast<std::int32_t>(lines.size());
  storage->starts = ReservedArray<std::uint32_t>(lines.size() + 1);
  storage->starts.Grow(lines.size() + 1);
  storage->starts[0] = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    joined += lines[i] + "\r\n";
    storage->starts[i + 1] = static_cast<std::uint32_t>(joined.size());
  }
  storage->text = ByteBuffer::TryAllocate(joined.size());
  if (!joined.empty())
    std::memcpy(storage->text.data(), joined.data(), joined.size());
  return LineList(std::move(storage));
}

// The job's answer the obvious way: the non-empty lines, each at its first occurrence,
// in order.
inline std::vector<std::string> FirstOccurrences(const std::vector<std::string>& lines) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (!line.empty() && seen.insert(line).second)
      kept.push_back(line);
  }
  return kept;
}

inline std::vector<std::string> Lines(const LineList& list) {
  std::vector<std::string> lines;
  for (std::int32_t i = 1; i <= list.Count(); ++i)
    lines.emplace_back(list.Line(i));
  return lines;
}

inline std::vector<std::string> Lines(const KeptList& kept) {
  std::vector<std::string> lines;
  for (std::int32_t i = 1; i <= kept.Count(); ++i)
    lines.emplace_back(kept.Line(i));
  return lines;
}

// `prefix` followed by four bytes chosen so that the whole has checksum `target`.
// The CRC of a fixed prefix and four free bytes is an affine, invertible map of those
// 32 bits, so the bytes follow from solving a 32 x 32 system over GF(2).
inline std::string ForceChecksum(const std::string& prefix, std::uint32_t target) {
  auto crc_with = [&](std::uint32_t x) {
    std::string s = prefix;
    for (int k = 0; k < 4; ++k)
      s += static_cast<char>((x >> (8 * k)) & 0xFF);
    return LineChecksum(s.data(), s.size());
  };
  const std::uint32_t base = crc_with(0);
  // Column i of the linear part, paired with the input bit that produced it.
  std::vector<std::uint32_t> columns(32), inputs(32);
  for (int i = 0; i < 32; ++i) {
    columns[i] = crc_with(1u << i) ^ base;
    inputs[i] = 1u << i;
  }
  // Gaussian elimination on the columns, carrying the inputs along.
  std::uint32_t wanted = target ^ base, x = 0;
  for (int bit = 31, row = 0; bit >= 0; --bit) {
    int pivot = -1;
    for (int i = row; i < 32; ++i) {
      if (columns[i] >> bit & 1)
        pivot = i;
    }
    if (pivot < 0)
      continue;
    std::swap(columns[row], columns[pivot]);
    std::swap(inputs[row], inputs[pivot]);
    for (int i = 0; i < 32; ++i) {
      if (i != row && (columns[i] >> bit & 1)) {
        columns[i] ^= columns[row];
        inputs[i] ^= inputs[row];
      }
    }
    if (wanted >> bit & 1) {
      wanted ^= columns[row];
      x ^= inputs[row];
    }
    ++row;
  }
  std::string forced = prefix;
  for (int k = 0; k < 4; ++k)
    forced += static_cast<char>((x >> (8 * k)) & 0xFF);
  return forced;
}

// ForceChecksum with the prefix varied until the line holds no NUL, CR or LF, so it can
// stand in a file as one line.
inline std::string ForceLine(const std::string& prefix, std::uint32_t target) {
  for (int attempt = 0;; ++attempt) {
    std::string line = ForceChecksum(prefix + std::to_string(attempt), target);
    if (line.find_first_of(std::string("\0\r\n", 3)) == std::string::npos)
      return line;
  }
}
