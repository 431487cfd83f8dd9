// The snapshot store: capacity rules, eviction of the smallest key, key
// replacement and dropping newer keys, with ownership of every buffer.
#include "persist/snapshot_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

u8* blob_of(u8 fill, u64 size = 16) {
  u8* b = static_cast<u8*>(std::malloc(size));
  std::memset(b, fill, size);
  return b;
}

std::vector<u32> keys_in_slots(const SnapshotStore* s) {
  std::vector<u32> out;
  for (u32 i = 0; i < s->capacity; ++i) out.push_back(s->entries[i].valid ? s->entries[i].key : 0);
  return out;
}

TEST(SnapshotStore, CapacityIsDefaultedAndCapped) {
  struct Case {
    u32 asked, got;
  } cases[] = {{0, 40}, {1, 1}, {40, 40}, {512, 512}, {513, 512}, {1000, 512}};
  for (const Case& c : cases) {
    SnapshotStore* s = snapshot_store_create(c.asked);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->capacity, c.got) << c.asked;
    EXPECT_EQ(s->used, 0u);
    snapshot_store_destroy(s);
  }
  snapshot_store_destroy(nullptr);  // ignored
}

TEST(SnapshotStore, FullStoreEvictsTheSmallestKeyIntoItsSlot) {
  SnapshotStore* s = snapshot_store_create(3);
  for (u32 k = 1; k <= 3; ++k) ASSERT_EQ(snapshot_store_put(s, k, blob_of(u8(k)), 16), 1);
  EXPECT_EQ(s->used, 3u);
  ASSERT_EQ(snapshot_store_put(s, 4, blob_of(4), 16), 1);
  EXPECT_EQ(keys_in_slots(s), (std::vector<u32>{4, 2, 3}));
  EXPECT_EQ(s->cursor, 1u);
  EXPECT_EQ(s->used, 3u);
  u64 size = 99;
  EXPECT_EQ(snapshot_store_find(s, 1, &size), nullptr);
  EXPECT_EQ(size, 0u);
  const u8* b = snapshot_store_find(s, 4, &size);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(b[0], 4);
  // Keys compare unsigned: a key above 2^31 is large, not negative.
  ASSERT_EQ(snapshot_store_put(s, 0x80000000u, blob_of(5), 8), 1);
  EXPECT_EQ(keys_in_slots(s), (std::vector<u32>{4, 0x80000000u, 3}));
  snapshot_store_destroy(s);
}

TEST(SnapshotStore, ExistingKeyIsReplacedWithoutGrowing) {
  SnapshotStore* s = snapshot_store_create(4);
  ASSERT_EQ(snapshot_store_put(s, 2, blob_of(1), 16), 1);
  ASSERT_EQ(snapshot_store_put(s, 7, blob_of(2), 16), 1);
  const u32 cursor = s->cursor;
  ASSERT_EQ(snapshot_store_put(s, 2, blob_of(9, 32), 32), 1);
  EXPECT_EQ(s->used, 2u);
  EXPECT_EQ(s->cursor, cursor);
  u64 size = 0;
  const u8* b = snapshot_store_find(s, 2, &size);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(b[31], 9);
  snapshot_store_destroy(s);
}

TEST(SnapshotStore, RefusedPutsLeaveTheBufferWithTheCaller) {
  SnapshotStore* s = snapshot_store_create(2);
  u8* b = blob_of(3);
  EXPECT_EQ(snapshot_store_put(nullptr, 1, b, 16), 0);
  EXPECT_EQ(snapshot_store_put(s, 1, nullptr, 16), 0);
  EXPECT_EQ(snapshot_store_put(s, 1, b, 0), 0);
  EXPECT_EQ(s->used, 0u);
  std::free(b);  // still ours
  EXPECT_EQ(snapshot_store_find(nullptr, 1, nullptr), nullptr);
  snapshot_store_destroy(s);
}

TEST(SnapshotStore, ReclaimingPutHandsBackWhatItDisplaces) {
  // A store of capacity 2 holding keys 3 (fill 3, 16 bytes in 40) and 5
  // (fill 5, 24 bytes put plainly); each case makes one reclaiming put of 16
  // bytes in 48 into a fresh copy.
  struct Case {
    const char* what;
    bool null_store, null_buffer;
    u32 key;
    u64 size;
    int taken;
    int old_fill;  // -1: nothing handed back
    u64 old_capacity;
    std::vector<u32> keys_after;
  } cases[] = {
      {"evicts the smallest key", false, false, 9, 16, 1, 3, 40, {9, 5}},
      {"replaces an existing key", false, false, 5, 16, 1, 5, 24, {3, 5}},
      {"refused: no store", true, false, 9, 16, 0, -1, 0, {3, 5}},
      {"refused: no buffer", false, true, 9, 16, 0, -1, 0, {3, 5}},
      {"refused: empty", false, false, 9, 0, 0, -1, 0, {3, 5}},
  };
  for (const Case& c : cases) {
    SnapshotStore* s = snapshot_store_create(2);
    u8* unused = nullptr;
    u64 unused_capacity = 0;
    ASSERT_EQ(snapshot_store_put_reclaim(s, 3, blob_of(3, 40), 16, 40, &unused, &unused_capacity), 1);
    ASSERT_EQ(snapshot_store_put(s, 5, blob_of(5, 24), 24), 1);
    u8* mine = c.null_buffer ? nullptr : blob_of(0xEE, 48);
    u8* old = reinterpret_cast<u8*>(1);
    u64 old_capacity = 77;
    EXPECT_EQ(snapshot_store_put_reclaim(c.null_store ? nullptr : s, c.key, mine, c.size, 48, &old,
                                         &old_capacity),
              c.taken)
        << c.what;
    EXPECT_EQ(keys_in_slots(s), c.keys_after) << c.what;
    EXPECT_EQ(s->used, 2u) << c.what;
    if (c.old_fill < 0) {
      EXPECT_EQ(old, nullptr) << c.what;
      EXPECT_EQ(old_capacity, 0u) << c.what;
    } else {
      ASSERT_NE(old, nullptr) << c.what;
      EXPECT_EQ(old_capacity, c.old_capacity) << c.what;
      EXPECT_EQ(old[0], c.old_fill) << c.what;
      EXPECT_EQ(old[c.old_capacity - 1], c.old_fill) << c.what;
      u64 size = 0;
      const u8* held = snapshot_store_find(s, c.key, &size);
      EXPECT_EQ(held, mine) << c.what;
      EXPECT_EQ(size, c.size) << c.what;
    }
    if (!c.taken) std::free(mine);  // still ours
    std::free(old);                 // ours now (null when nothing came back)
    snapshot_store_destroy(s);
  }
  // Into a store with room nothing is displaced; a capacity below the size
  // counts as the size.
  SnapshotStore* s = snapshot_store_create(2);
  u8* old = reinterpret_cast<u8*>(1);
  u64 old_capacity = 77;
  ASSERT_EQ(snapshot_store_put_reclaim(s, 1, blob_of(1), 16, 4, &old, &old_capacity), 1);
  EXPECT_EQ(old, nullptr);
  EXPECT_EQ(old_capacity, 0u);
  ASSERT_EQ(snapshot_store_put_reclaim(s, 1, blob_of(2), 16, 16, &old, &old_capacity), 1);
  EXPECT_EQ(old_capacity, 16u);
  std::free(old);
  snapshot_store_destroy(s);
}

TEST(SnapshotStore, DropAfterFreesOnlyNewerKeysAndClearEmpties) {
  SnapshotStore* s = snapshot_store_create(8);
  for (u32 k : {3u, 5u, 6u, 9u}) ASSERT_EQ(snapshot_store_put(s, k, blob_of(u8(k)), 16), 1);
  EXPECT_EQ(snapshot_store_drop_after(s, 5), 2u);
  EXPECT_EQ(s->used, 2u);
  EXPECT_NE(snapshot_store_find(s, 3, nullptr), nullptr);
  EXPECT_NE(snapshot_store_find(s, 5, nullptr), nullptr);
  EXPECT_EQ(snapshot_store_find(s, 6, nullptr), nullptr);
  EXPECT_EQ(snapshot_store_find(s, 9, nullptr), nullptr);
  EXPECT_EQ(snapshot_store_drop_after(s, 5), 0u);
  EXPECT_EQ(snapshot_store_drop_after(nullptr, 0), 0u);
  // A freed slot is reused by the next put.
  ASSERT_EQ(snapshot_store_put(s, 10, blob_of(10), 16), 1);
  EXPECT_EQ(s->used, 3u);
  snapshot_store_clear(s);
  EXPECT_EQ(s->used, 0u);
  EXPECT_EQ(s->cursor, 0u);
  for (u32 i = 0; i < s->capacity; ++i) EXPECT_EQ(s->entries[i].data, nullptr);
  snapshot_store_destroy(s);
}

// A release function of the owner's: every buffer the store gives up goes
// through it (replaced, evicted, dropped, cleared, destroyed) exactly once,
// a reclaiming put hands the displaced one to the caller instead, and the
// store never frees one itself.
std::vector<u8> g_released;  // fills of the released buffers, in order

void note_release(void* context, u8* buffer) {
  EXPECT_EQ(context, &g_released);
  g_released.push_back(buffer[0]);
  std::free(buffer);
}

TEST(SnapshotStore, OwnReleaseFunctionGetsEveryBufferItGivesUp) {
  g_released.clear();
  SnapshotStore* s = snapshot_store_create(3);
  snapshot_store_set_release(s, note_release, &g_released);
  for (u32 k = 1; k <= 3; ++k) ASSERT_EQ(snapshot_store_put(s, k, blob_of(u8(k)), 16), 1);
  EXPECT_TRUE(g_released.empty());
  ASSERT_EQ(snapshot_store_put(s, 4, blob_of(4), 16), 1);   // evicts key 1
  ASSERT_EQ(snapshot_store_put(s, 3, blob_of(33), 16), 1);  // replaces key 3's
  EXPECT_EQ(g_released, (std::vector<u8>{1, 3}));
  u8* old = nullptr;
  u64 old_capacity = 0;
  ASSERT_EQ(snapshot_store_put_reclaim(s, 5, blob_of(5), 16, 16, &old, &old_capacity), 1);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old[0], 2);  // key 2's, handed back, not released
  std::free(old);
  EXPECT_EQ(g_released.size(), 2u);
  EXPECT_EQ(snapshot_store_drop_after(s, 4), 1u);  // key 5
  EXPECT_EQ(g_released, (std::vector<u8>{1, 3, 5}));
  snapshot_store_clear(s);  // keys 3 (fill 33) and 4
  ASSERT_EQ(g_released.size(), 5u);
  std::sort(g_released.begin() + 3, g_released.end());
  EXPECT_EQ(g_released, (std::vector<u8>{1, 3, 5, 4, 33}));
  ASSERT_EQ(snapshot_store_put(s, 6, blob_of(6), 16), 1);
  snapshot_store_destroy(s);
  EXPECT_EQ(g_released.size(), 6u);
  EXPECT_EQ(g_released.back(), 6);
  // A null release goes back to free (a leak checker sees the difference).
  s = snapshot_store_create(1);
  snapshot_store_set_release(s, note_release, &g_released);
  snapshot_store_set_release(s, nullptr, &g_released);
  EXPECT_EQ(s->release_context, nullptr);
  ASSERT_EQ(snapshot_store_put(s, 1, blob_of(7), 16), 1);
  snapshot_store_destroy(s);
  EXPECT_EQ(g_released.size(), 6u);
  snapshot_store_set_release(nullptr, note_release, nullptr);  // ignored
}

}  // namespace
