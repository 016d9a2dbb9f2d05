#include "filter/bucket_storage.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace {

constexpr std::size_t slab_bytes = 64 * 1024;

// A slab's header; its slots follow it. Each slot is a pointer to the slab, then the
// array, so that releasing an array finds its slab.
struct Slab {
  std::int32_t capacity;
  std::int32_t slots;
  std::int32_t handed_out = 0;
  std::int32_t released = 0;
};
constexpr std::size_t slab_header = (sizeof(Slab) + 15) / 16 * 16;

std::size_t SlotBytes(std::int32_t capacity) {
  return sizeof(Slab*) + (static_cast<std::size_t>(capacity) * 4 + 7) / 8 * 8;
}

// Arrays too large to share a slab with a few others get a slab of their own.
std::int32_t SlotsPerSlab(std::int32_t capacity) {
  const std::size_t slots = slab_bytes / SlotBytes(capacity);
  return slots >= 4 ? static_cast<std::int32_t>(slots) : 1;
}

// The slab that arrays of a shared capacity are being handed out from, by capacity.
std::vector<Slab*> open_slabs;

Slab* NewSlab(std::int32_t capacity, std::int32_t slots) {
  char* memory = new char[slab_header + slots * SlotBytes(capacity)];
  return new (memory) Slab{capacity, slots};
}

char* Slot(Slab* slab, std::int32_t index) {
  return reinterpret_cast<char*>(slab) + slab_header + index * SlotBytes(slab->capacity);
}

}  // namespace

std::uint32_t* AllocateBucketArray(std::int32_t capacity) {
  const std::int32_t slots = SlotsPerSlab(capacity);
  Slab* slab;
  if (slots == 1) {
    slab = NewSlab(capacity, 1);
  } else {
    if (open_slabs.size() <= static_cast<std::size_t>(capacity))
      open_slabs.resize(capacity + 1);
    Slab*& open = open_slabs[capacity];
    if (open == nullptr || open->handed_out == open->slots)
      open = NewSlab(capacity, slots);
    slab = open;
  }
  char* slot = Slot(slab, slab->handed_out++);
  *reinterpret_cast<Slab**>(slot) = slab;
  auto* array = reinterpret_cast<std::uint32_t*>(slot + sizeof(Slab*));
  std::fill_n(array, capacity, 0u);
  return array;
}

void ReleaseBucketArray(void* array) {
  if (array == nullptr)
    return;
  Slab* slab = *(reinterpret_cast<Slab**>(array) - 1);
  if (++slab->released < slab->slots)
    return;
  if (slab->slots > 1 && open_slabs[slab->capacity] == slab)
    open_slabs[slab->capacity] = nullptr;
  delete[] reinterpret_cast<char*>(slab);
}
