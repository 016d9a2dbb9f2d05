// Memory for the buckets' arrays (4-byte entries). Arrays of one capacity are handed out
// from slabs that hold many of them, and a slab goes back to the heap once every array
// in it has been released.
//
// Why not the heap for each array: a pass grows its 131072 arrays in lockstep, so each
// growth step leaves tens of thousands of freed blocks of the previous size behind. A heap
// that walks its free lists in order (Wine's does) then spends minutes skipping them.
// Used by the bucket table only, on the thread of the pass or at window creation, never
// by two threads at once: nothing here takes a lock.
#pragma once

#include <cstdint>

// `capacity` zeroed entries.
std::uint32_t* AllocateBucketArray(std::int32_t capacity);

// Gives back an array from AllocateBucketArray; null does nothing.
void ReleaseBucketArray(void* array);
