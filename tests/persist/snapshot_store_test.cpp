// The snapshot store: capacity rules, eviction of the smallest key, key
// replacement and dropping newer keys, with ownership of every buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "persist/snapshot_store.h"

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

}  // namespace
