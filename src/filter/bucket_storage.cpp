#include "filter/bucket_storage.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

#include "base/large_pages.h"

// A slab's header; its slots follow it. Each slot is a pointer to the slab, then the
// array, so that releasing an array finds its slab. A slot is done once it has been
// released, or never handed out when its arena gave the slab up; the last done slot
// frees the slab.
struct Slab {
  Slab(std::int32_t capacity, std::int32_t slots) : capacity(capacity), slots(slots) {}
  const std::int32_t capacity;  // of each slot
  const std::int32_t slots;
  // Written only by the arena it is handed out from, on the thread that uses the arena;
  // read at the arena's end, which a pass orders after that thread's last allocation.
  std::int32_t handed_out = 0;
  std::atomic<std::int32_t> done{0};
};

namespace {

// A shared slab's size, header included; a one-array slab is as large as its array.
constexpr std::size_t slab_bytes = 64 * 1024;
constexpr std::size_t slab_header = (sizeof(Slab) + 15) / 16 * 16;

// Shared slabs are all one size, so a freed one serves any capacity next. They come from
// the system 4 MiB at a time and are never given back: a pass releases and takes hundreds
// of thousands of them, and each heap call for that size takes the heap's lock and
// searches its free list. Taking and giving back here take a lock that is held for a few
// instructions.
class SlabPool {
 public:
  void* Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!free_.empty()) {
      void* slab = free_.back();
      free_.pop_back();
      return slab;
    }
    if (fresh_left_ == 0) {
      // Large pages where the system has them: the buckets are read at random.
      fresh_ = static_cast<char*>(NewLargePageRegion(slabs_per_region * slab_bytes));
      fresh_left_ = slabs_per_region;
    }
    --fresh_left_;
    return fresh_ + fresh_left_ * slab_bytes;
  }

  void Give(void* slab) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(slab);
  }

 private:
  static constexpr std::size_t slabs_per_region = 64;
  std::mutex mutex_;
  std::vector<void*> free_;
  char* fresh_ = nullptr;  // the region that slabs never handed out are cut from
  std::size_t fresh_left_ = 0;
};

// Made once and kept to the end of the process, like the buckets' arrays in its slabs.
SlabPool& SharedSlabs() {
  static SlabPool* const slabs = new SlabPool;
  return *slabs;
}

std::size_t SlotBytes(std::int32_t capacity) {
  return sizeof(Slab*) + (static_cast<std::size_t>(capacity) * 4 + 7) / 8 * 8;
}

// Arrays too large to share a slab with a few others get a slab of their own.
std::int32_t SlotsPerSlab(std::int32_t capacity) {
  const std::size_t slots = (slab_bytes - slab_header) / SlotBytes(capacity);
  return slots >= 4 ? static_cast<std::int32_t>(slots) : 1;
}

// A large array's own slab has room for half as much again.
std::int32_t RoomFor(std::int32_t capacity) {
  return capacity + capacity / 2;
}

// The room a shared slot has for an array of `capacity`: the next of four sizes to a
// doubling (4, 5, 6 or 7 times a power of two). An array that grows by a fixed step then
// moves to a new slot a few times a doubling, not at every step, so that few slabs are
// left holding a live array or two among released ones: with a slot of each step's size,
// a list of 160M lines took a third more memory for its buckets than they held.
std::int32_t SharedRoomFor(std::int32_t capacity) {
  std::int32_t unit = 1;
  while (capacity > 8 * unit)
    unit *= 2;
  return (capacity + unit - 1) / unit * unit;
}

Slab* NewSlab(std::int32_t capacity, std::int32_t slots) {
  void* memory = slots == 1 ? new char[slab_header + SlotBytes(capacity)] : SharedSlabs().Take();
  return new (memory) Slab(capacity, slots);
}

void ReleaseSlots(Slab* slab, std::int32_t slots) {
  if (slab->done.fetch_add(slots) + slots == slab->slots) {
    const bool shared = slab->slots > 1;
    slab->~Slab();
    if (shared)
      SharedSlabs().Give(slab);
    else
      delete[] reinterpret_cast<char*>(slab);
  }
}

char* Slot(Slab* slab, std::int32_t index) {
  return reinterpret_cast<char*>(slab) + slab_header + index * SlotBytes(slab->capacity);
}

}  // namespace

BucketArena::~BucketArena() {
  for (Slab* slab : open_slabs_) {
    if (slab != nullptr)
      ReleaseSlots(slab, slab->slots - slab->handed_out);
  }
}

std::uint32_t* BucketArena::Allocate(std::int32_t capacity, std::int32_t zeroed_from) {
  const std::int32_t room = SharedRoomFor(capacity);
  const std::int32_t slots = SlotsPerSlab(room);
  Slab* slab;
  if (slots == 1) {
    slab = NewSlab(RoomFor(capacity), 1);
  } else {
    if (open_slabs_.size() <= static_cast<std::size_t>(room))
      open_slabs_.resize(room + 1);
    Slab*& open = open_slabs_[room];
    if (open == nullptr)
      open = NewSlab(room, slots);
    slab = open;
    // A full slab is forgotten at once: from here on, releases alone decide its end.
    if (slab->handed_out + 1 == slab->slots)
      open = nullptr;
  }
  char* slot = Slot(slab, slab->handed_out++);
  *reinterpret_cast<Slab**>(slot) = slab;
  auto* array = reinterpret_cast<std::uint32_t*>(slot + sizeof(Slab*));
  std::fill(array + zeroed_from, array + capacity, 0u);
  return array;
}

bool GrowInPlace(void* array, std::int32_t old_capacity, std::int32_t new_capacity) {
  const Slab* slab = *(reinterpret_cast<Slab**>(array) - 1);
  if (slab->capacity < new_capacity)
    return false;
  std::fill(static_cast<std::uint32_t*>(array) + old_capacity,
            static_cast<std::uint32_t*>(array) + new_capacity, 0u);
  return true;
}

void ReleaseBucketArray(void* array) {
  if (array != nullptr)
    ReleaseSlots(*(reinterpret_cast<Slab**>(array) - 1), 1);
}
