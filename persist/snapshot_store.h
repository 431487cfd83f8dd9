// A small keyed container of owned snapshot buffers. When it is full, a new
// key evicts the smallest key held, so a store fed with growing serials
// always keeps the newest captures. Buffers are malloc'd blocks, unless the
// owner names its own release function: the store releases every buffer it
// has accepted when the slot is replaced, evicted, dropped or cleared,
// except that a reclaiming put hands the buffer it displaces back to the
// caller for reuse.
#pragma once
#include "runtime/common/types.h"

// Gives a buffer the store no longer holds back to where it came from.
using SnapshotRelease = void (*)(void* context, u8* buffer);

struct SnapshotStoreEntry {
  u32 valid;  // 0 or 1
  u32 key;
  u8* data;   // owned; null in an invalid slot
  u64 size;
  u64 capacity;  // bytes allocated in data, at least size
};

struct SnapshotStore {
  SnapshotStoreEntry* entries;  // capacity slots, owned
  u32 capacity;                 // 1 to 512
  u32 used;                     // valid slots
  u32 cursor;                   // where the search for a free slot starts
  SnapshotRelease release;      // null: std::free
  void* release_context;
};

constexpr u32 kSnapshotStoreDefaultCapacity = 40;
constexpr u32 kSnapshotStoreMaxCapacity = 512;

// Capacity 0 means the default (40); above 512 is cut to 512. Null when an
// allocation fails (nothing leaks).
SnapshotStore* snapshot_store_create(u32 capacity);
void snapshot_store_destroy(SnapshotStore* store);
// Buffers put from now on, and those held, are released through release
// (called with context) instead of std::free; a null release restores free.
void snapshot_store_set_release(SnapshotStore* store, SnapshotRelease release, void* context);
void snapshot_store_clear(SnapshotStore* store);
// Takes ownership of a buffer (malloc'd, or the release function's) under key; 1 when taken. A null
// store, a null buffer or a size of 0 is refused (0) and the caller keeps
// the buffer. An existing key has its buffer replaced.
int snapshot_store_put(SnapshotStore* store, u32 key, u8* buffer, u64 size);
// The same as snapshot_store_put for a buffer of capacity bytes holding size
// (a capacity below size counts as size), except that the buffer a taken
// put replaces or evicts is handed back instead of released: *old and
// *old_capacity (the capacity it was put with) become the caller's, or null
// and 0 when the put displaced nothing or was refused.
int snapshot_store_put_reclaim(SnapshotStore* store, u32 key, u8* buffer, u64 size, u64 capacity,
                               u8** old, u64* old_capacity);
// The buffer held under key (still owned by the store, valid until the store
// next changes) and its size; null and size 0 when absent.
const u8* snapshot_store_find(const SnapshotStore* store, u32 key, u64* size);
// Frees every slot whose key is above key (unsigned); returns how many.
u32 snapshot_store_drop_after(SnapshotStore* store, u32 key);
