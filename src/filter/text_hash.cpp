#include "filter/text_hash.h"

#include <atomic>
#include <chrono>
#include <cstring>

#include "base/mix64.h"

#if !defined(__SIZEOF_INT128__) && defined(_MSC_VER)
#include <intrin.h>
#endif

namespace {

constexpr std::uint64_t prime = text_hash_prime;

// a * b modulo the prime, for a and b below it.
std::uint64_t MultiplyModPrime(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ using Product = unsigned __int128;
  const Product product = static_cast<Product>(a) * b;
  const auto low = static_cast<std::uint64_t>(product);
  const auto high = static_cast<std::uint64_t>(product >> 64);
#else
  std::uint64_t high;
  const std::uint64_t low = _umul128(a, b, &high);
#endif
  // 2^61 is 1 modulo the prime, so the bits from 61 up are added to those below. The
  // product is below 2^122, so both halves are at most the prime and one subtraction does.
  const std::uint64_t folded = (low & prime) + (low >> 61 | high << 3);
  return folded >= prime ? folded - prime : folded;
}

// Horner's step: hash * key + coefficient, for a coefficient below 2^61.
std::uint64_t Step(std::uint64_t hash, std::uint64_t key, std::uint64_t coefficient) {
  const std::uint64_t sum = MultiplyModPrime(hash, key) + coefficient;
  return sum >= prime ? sum - prime : sum;
}

std::uint32_t Load32(const char* bytes) {
  std::uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

// 7 bytes as a number below 2^56, from two overlapping loads (x86-64 and ARM are
// little-endian), so that no two are alike modulo the prime.
std::uint64_t Coefficient(const char* bytes) {
  return Load32(bytes) | std::uint64_t{Load32(bytes + 3)} << 24;
}

// The same for the 1 to 6 bytes of a short text, which its length tells apart.
std::uint64_t ShortCoefficient(const char* bytes, std::size_t count) {
  if (count >= 4)
    return Load32(bytes) | std::uint64_t{Load32(bytes + count - 4)} << (8 * (count - 4));
  const auto byte = [&](std::size_t k) {
    return std::uint64_t{static_cast<unsigned char>(bytes[k])};
  };
  return byte(0) | byte(count / 2) << 8 | byte(count - 1) << 16;
}

std::atomic<std::uint64_t> fixed_key{prime};
std::atomic<std::uint64_t> keys_drawn{0};

// The key only has to be unknown to whoever wrote the file: the clock when the pass
// starts, where the system placed this process's stack and data, and how many keys came
// before. Lines made to collide under one key collide under a handful of others at most
// (see the header), so even a key known to be one of a few million would do. Nothing
// here can fail.
std::uint64_t DrawKey() {
  const int on_stack = 0;
  const auto clock =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::uint64_t places = Mix64(reinterpret_cast<std::uintptr_t>(&on_stack)) ^
                               reinterpret_cast<std::uintptr_t>(&keys_drawn);
  return Mix64(clock ^ Mix64(places + keys_drawn.fetch_add(1))) % prime;
}

}  // namespace

std::uint64_t TextHash(std::uint64_t key, std::string_view text) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  std::uint64_t hash = 0;
  if (size >= 7) {
    std::size_t at = 0;
    for (; at + 7 < size; at += 7)
      hash = Step(hash, key, Coefficient(bytes + at));
    // The last 7 bytes, over the coefficient before unless the length is a multiple of 7.
    hash = Step(hash, key, Coefficient(bytes + size - 7));
  } else if (size > 0) {
    hash = ShortCoefficient(bytes, size);
  }
  // The length last: with it, where the coefficients lie is known.
  return Step(hash, key, size);
}

std::uint64_t PassTextHashKey() {
  const std::uint64_t fixed = fixed_key.load();
  return fixed < prime ? fixed : DrawKey();
}

void FixTextHashKeyForTests(std::uint64_t key) {
  fixed_key.store(key);
}
