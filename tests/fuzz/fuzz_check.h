// What the fuzz targets share: a check whose failure is a finding, and a reader that
// takes the parts of one input in turn. Each target defines LLVMFuzzerTestOneInput; the
// fuzz build links libFuzzer's main, the test build the replay main (replay_main.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// The replayed input's name, for the report of a finding; null under libFuzzer, which
// keeps the input itself.
inline const char* fuzz_input_name = nullptr;

// A finding ends the run at once, so that libFuzzer keeps the input and a replay fails.
#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) {                                                             \
      std::fprintf(stderr, "%s:%d: finding: %s\n", __FILE__, __LINE__, #condition); \
      if (fuzz_input_name != nullptr)                                               \
        std::fprintf(stderr, "input: %s\n", fuzz_input_name);                       \
      std::abort();                                                                 \
    }                                                                               \
  } while (false)

// For checks that walk large tables: their comparisons would only slow the fuzzer, which
// steers by the coverage of the code under test.
#if defined(__clang__)
#define FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_NO_COVERAGE
#endif

// The input's bytes taken from the front; past the end every read gives zeros or less.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ == size_; }
  std::size_t left() const { return size_ - at_; }

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  std::uint32_t Long() { return Word() | static_cast<std::uint32_t>(Word()) << 16; }

  // Up to `count` bytes, fewer at the end.
  std::string Bytes(std::size_t count) {
    count = count < left() ? count : left();
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return bytes;
  }
  std::string Rest() { return Bytes(left()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};
