// A second hash of a line's text, keyed, for the lines of a crowded bucket (see
// crowded_index.h): their checksums can be forged to be all alike, so they are told apart
// by this hash before any texts are compared. Any thread may hash; a pass draws its key
// on the job's thread.
//
// Why this function: the text 7 bytes at a time, then its length, are the coefficients of
// a polynomial evaluated at the key, modulo the prime 2^61 - 1. Two different texts of n
// 7-byte coefficients hash alike only when the key is one of the at most n + 1 roots of
// their difference, out of 2^61 - 1 keys. So lines written without knowing the key cannot
// be made to collide, where against a fixed function collisions are searched for once and
// written into any file. Nothing is decided by the hash, only found faster: lines whose
// hashes match still have their texts compared.
#pragma once

#include <cstdint>
#include <string_view>

// Keys are below this prime; the hashes too.
constexpr std::uint64_t text_hash_prime = (std::uint64_t{1} << 61) - 1;

std::uint64_t TextHash(std::uint64_t key, std::string_view text);

// The key for one pass: a new one each time, unless a test fixed it.
std::uint64_t PassTextHashKey();

// Tests only: the passes that start from now on hash with `key` (below text_hash_prime;
// with 0 every two texts of one length collide), or draw their own again with
// text_hash_prime.
void FixTextHashKeyForTests(std::uint64_t key);
