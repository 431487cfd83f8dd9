/*
 * Keeps a fixed array of keyed slots, each owning its buffer until the store releases it or a
 * reclaiming put hands it back. A put first looks for the key, then for a free slot starting at
 * the cursor, and only then evicts the lowest key. Each fill moves the cursor past the filled
 * slot. used counts valid slots and gates the free-slot search, so clear and drop keep it in step
 * with the valid flags.
 */
#include "persist/snapshot_store.h"

#include <cstdlib>

namespace {

// A null buffer is skipped, so freeing an empty slot does nothing; otherwise the owner's release
// function, when set, is used instead of std::free.
void release(const SnapshotStore* s, u8* buffer) {
  if (!buffer) return;
  if (s->release)
    s->release(s->release_context, buffer);
  else
    std::free(buffer);
}

void slot_free(const SnapshotStore* s, SnapshotStoreEntry& e) {
  release(s, e.data);
  e = SnapshotStoreEntry{};
}

void slot_fill(SnapshotStore* s, u32 slot, u32 key, u8* buffer, u64 size, u64 capacity) {
  SnapshotStoreEntry& e = s->entries[slot];
  e.valid = 1;
  e.key = key;
  e.data = buffer;
  e.size = size;
  e.capacity = capacity;
  // The next free-slot search starts just after this slot, wrapping to 0 after the last one.
  s->cursor = (slot + 1) % s->capacity;
}

}  // namespace

SnapshotStore* snapshot_store_create(u32 capacity) {
  if (capacity == 0) capacity = kSnapshotStoreDefaultCapacity;
  if (capacity > kSnapshotStoreMaxCapacity) capacity = kSnapshotStoreMaxCapacity;
  auto* s = static_cast<SnapshotStore*>(std::calloc(1, sizeof(SnapshotStore)));
  if (!s) return nullptr;
  s->entries = static_cast<SnapshotStoreEntry*>(std::calloc(capacity, sizeof(SnapshotStoreEntry)));
  if (!s->entries) {
    std::free(s);
    return nullptr;
  }
  s->capacity = capacity;
  return s;
}

void snapshot_store_clear(SnapshotStore* s) {
  if (!s) return;
  for (u32 i = 0; i < s->capacity; ++i) slot_free(s, s->entries[i]);
  s->used = 0;
  s->cursor = 0;
}

void snapshot_store_destroy(SnapshotStore* s) {
  if (!s) return;
  snapshot_store_clear(s);
  std::free(s->entries);
  std::free(s);
}

void snapshot_store_set_release(SnapshotStore* s, SnapshotRelease fn, void* context) {
  if (!s) return;
  s->release = fn;
  // A null function stores a null context too, so no leftover context stays behind.
  s->release_context = fn ? context : nullptr;
}

int snapshot_store_put(SnapshotStore* s, u32 key, u8* buffer, u64 size) {
  u8* old = nullptr;
  u64 old_capacity = 0;
  // Both sizes are equal here, and the displaced buffer is released instead of returned; a refused
  // put leaves old null, so nothing is released.
  const int taken = snapshot_store_put_reclaim(s, key, buffer, size, size, &old, &old_capacity);
  if (old) release(s, old);
  return taken;
}

int snapshot_store_put_reclaim(SnapshotStore* s, u32 key, u8* buffer, u64 size, u64 capacity,
                               u8** old, u64* old_capacity) {
  *old = nullptr;
  *old_capacity = 0;
  if (!s || !buffer || size == 0) return 0;
  if (capacity < size) capacity = size;
  for (u32 i = 0; i < s->capacity; ++i) {
    SnapshotStoreEntry& e = s->entries[i];
    // An existing key is replaced in place, without touching used or the cursor.
    if (e.valid && e.key == key) {
      *old = e.data;
      *old_capacity = e.capacity;
      e.data = buffer;
      e.size = size;
      e.capacity = capacity;
      return 1;
    }
  }
  if (s->used < s->capacity) {
    for (u32 i = 0; i < s->capacity; ++i) {
      // Probes wrap from the cursor: with capacity 4 and cursor 3, slots 3, 0, 1 and 2 are tried
      // in turn.
      const u32 slot = (s->cursor + i) % s->capacity;
      if (!s->entries[slot].valid) {
        slot_fill(s, slot, key, buffer, size, capacity);
        ++s->used;
        return 1;
      }
    }
  }
  // Full: evict the smallest key; among equal keys the last one scanned.
  u32 victim = 0;
  bool found = false;
  for (u32 i = 0; i < s->capacity; ++i) {
    const SnapshotStoreEntry& e = s->entries[i];
    // The <= makes a later slot with an equal key win. With keys 9, 5 and 7 in slots 0 to 2, slot
    // 1 is the victim and the new entry takes it, with used unchanged.
    if (e.valid && (!found || e.key <= s->entries[victim].key)) {
      victim = i;
      found = true;
    }
  }
  *old = s->entries[victim].data;
  *old_capacity = s->entries[victim].capacity;
  slot_fill(s, victim, key, buffer, size, capacity);
  return 1;
}

const u8* snapshot_store_find(const SnapshotStore* s, u32 key, u64* size) {
  if (size) *size = 0;
  if (!s) return nullptr;
  for (u32 i = 0; i < s->capacity; ++i) {
    const SnapshotStoreEntry& e = s->entries[i];
    if (e.valid && e.key == key) {
      if (size) *size = e.size;
      return e.data;
    }
  }
  return nullptr;
}

u32 snapshot_store_drop_after(SnapshotStore* s, u32 key) {
  if (!s) return 0;
  u32 dropped = 0;
  for (u32 i = 0; i < s->capacity; ++i) {
    SnapshotStoreEntry& e = s->entries[i];
    // Keys compare unsigned, so drop_after(0) frees every key but 0.
    if (e.valid && e.key > key) {
      slot_free(s, e);
      if (s->used > 0) --s->used;
      ++dropped;
    }
  }
  return dropped;
}
