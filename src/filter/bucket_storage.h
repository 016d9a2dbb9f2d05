// Memory for the buckets' arrays (4-byte entries). Arrays of one capacity are handed out
// from slabs that hold many of them, and a slab is free for arrays of any capacity once
// every array in it has been released. An array too large to share a slab has one of its
// own, which goes back to the heap.
//
// Why not the heap for each array, or for each slab: a pass grows its 131072 arrays in
// lockstep, so each growth step leaves tens of thousands of freed arrays of the previous
// size behind. A heap that walks its free lists in order (Wine's does) then spends
// minutes skipping them, and every thread of the pass waits for the heap's lock.
//
// Threads: each thread that grows buckets hands arrays out from an arena of its own, so
// handing out takes no lock; an array may be released on any thread.
#pragma once

#include <cstdint>
#include <vector>

struct Slab;

class BucketArena {
 public:
  BucketArena() = default;
  // The slabs still being handed out from are given up: each goes back to the heap once
  // the arrays already handed out from it have been released.
  ~BucketArena();
  BucketArena(const BucketArena&) = delete;
  BucketArena& operator=(const BucketArena&) = delete;

  // `capacity` entries, zeroed from `zeroed_from` on: the ones before are the caller's to
  // fill, as a grown array's copy does.
  std::uint32_t* Allocate(std::int32_t capacity, std::int32_t zeroed_from = 0);

 private:
  // The slab that arrays of a shared capacity are being handed out from, by capacity.
  std::vector<Slab*> open_slabs_;
};

// Makes an array from BucketArena::Allocate hold `new_capacity` entries where it
// stands, with zeros after the first `old_capacity`, if its memory has the room; false
// when it has not. Arrays get room to spare, so that a bucket that keeps growing by a
// fixed step is not copied again and again: a shared slot is one of a few sizes, and a
// large array has half as much again.
bool GrowInPlace(void* array, std::int32_t old_capacity, std::int32_t new_capacity);

// The arena's 4-byte entries that `count` entries of T take: keys and table slots are 2
// bytes, line numbers 4, and their arrays are of even sizes.
template <typename T>
std::int32_t ArenaUnits(std::int32_t count) {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4, "2- or 4-byte entries");
  return count * static_cast<std::int32_t>(sizeof(T)) / 4;
}

// Gives back an array from BucketArena::Allocate; null does nothing.
void ReleaseBucketArray(void* array);
