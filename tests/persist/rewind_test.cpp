// The rewind ring on a running test machine: capture cadence and serials,
// eviction into a full ring, restoring k steps back and replaying to the
// same digests, the thumbnail mapping and the environment overrides.
#include "persist/rewind.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "persist/state_menu.h"
#include "tests/persist/persist_harness.h"

namespace {

class RewindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("QUARVELRECOMP_REWIND");
    unsetenv("QUARVELRECOMP_REWIND_DEPTH");
    unsetenv("QUARVELRECOMP_REWIND_INTERVAL");
    ph::start();
    frame_.assign(512 * 224, 0xFF000000u);
  }
  void TearDown() override { rewind_shutdown(); }

  // One presented frame: a tick, then the capture of a picture whose first
  // pixel carries the tick number.
  void present(u32 i) {
    ASSERT_TRUE(ph::tick(i));
    frame_[0] = i;
    rewind_capture(frame_.data(), 512, 320, 224);
  }
  std::vector<u32> frame_;
};

std::vector<u32> ring_serials() {
  std::vector<u32> out;
  for (int k = 0; k < g_rewind.filled; ++k)
    out.push_back(
        g_rewind.entries[(g_rewind.head - 1 - k + 2 * g_rewind.depth) % g_rewind.depth].serial);
  return out;
}

TEST_F(RewindTest, CapturesEveryIntervalFramesWithGrowingSerials) {
  rewind_init("/tmp/", 1, 60, 6);
  for (u32 i = 1; i <= 17; ++i) {
    present(i);
    EXPECT_EQ(g_rewind.filled, int(i / 6)) << i;
  }
  EXPECT_EQ(ring_serials(), (std::vector<u32>{2, 1}));
  // Entry thumbnails are the current thumbnail at capture time: frame 12's.
  EXPECT_EQ(rewind_entry_pixels(0)[0], 0xFF000000u | 12u);
  EXPECT_EQ(rewind_entry_pixels(1)[0], 0xFF000000u | 6u);
  EXPECT_EQ(rewind_entry_pixels(2), nullptr);
}

TEST_F(RewindTest, FullRingEvictsTheOldestAndRestoreDropsNewerEntries) {
  rewind_init("/tmp/", 1, 4, 1);
  std::vector<StateDigest> at_capture;
  for (u32 i = 1; i <= 6; ++i) {
    present(i);
    at_capture.push_back(ph::digest());
  }
  EXPECT_EQ(ring_serials(), (std::vector<u32>{6, 5, 4, 3}));
  EXPECT_EQ(g_rewind.store->used, 4u);
  for (u32 s = 1; s <= 2; ++s)
    EXPECT_EQ(snapshot_store_find(g_rewind.store, s, nullptr), nullptr) << s;

  // Restore two steps back (serial 4, captured after tick 4), then replay
  // ticks 5 and 6 with the same inputs: the digests match the first run's.
  ASSERT_EQ(rewind_restore(2), 1);
  EXPECT_TRUE(ph::same(ph::digest(), at_capture[3])) << ph::differing(ph::digest(), at_capture[3]);
  EXPECT_EQ(g_rewind.filled, 2);
  EXPECT_EQ(ring_serials(), (std::vector<u32>{4, 3}));
  EXPECT_EQ(snapshot_store_find(g_rewind.store, 5, nullptr), nullptr);
  EXPECT_EQ(snapshot_store_find(g_rewind.store, 6, nullptr), nullptr);
  for (u32 i = 5; i <= 6; ++i) {
    ASSERT_TRUE(ph::tick(i));
    EXPECT_TRUE(ph::same(ph::digest(), at_capture[i - 1]))
        << i << ": " << ph::differing(ph::digest(), at_capture[i - 1]);
  }
  // The next capture follows the restored entry.
  frame_[0] = 7;
  rewind_capture(frame_.data(), 512, 320, 224);
  EXPECT_EQ(ring_serials(), (std::vector<u32>{5, 4, 3}));
}

TEST_F(RewindTest, FullRingSavesIntoTheBuffersItEvicts) {
  rewind_init("/tmp/", 1, 4, 1);
  auto buffers = [] {
    std::set<const u8*> out;
    for (u32 i = 0; i < g_rewind.store->capacity; ++i)
      if (g_rewind.store->entries[i].valid) out.insert(g_rewind.store->entries[i].data);
    if (g_rewind.spare) out.insert(g_rewind.spare);
    return out;
  };
  std::vector<StateDigest> at_capture;
  for (u32 i = 1; i <= 5; ++i) {
    present(i);
    at_capture.push_back(ph::digest());
  }
  // Four stored blobs and the one the fifth capture evicted, kept as spare.
  const std::set<const u8*> pool = buffers();
  EXPECT_EQ(pool.size(), 5u);
  ASSERT_NE(g_rewind.spare, nullptr);
  for (u32 i = 6; i <= 13; ++i) {
    present(i);
    at_capture.push_back(ph::digest());
    EXPECT_EQ(buffers(), pool) << i;
  }
  EXPECT_EQ(ring_serials(), (std::vector<u32>{13, 12, 11, 10}));
  // Every entry still restores exactly the state it was captured in, even
  // though its buffer held older captures before.
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(rewind_restore(0), 1) << k;
    const u32 serial = 13u - u32(k);
    EXPECT_TRUE(ph::same(ph::digest(), at_capture[serial - 1])) << serial;
    if (k < 3) {
      ASSERT_EQ(rewind_restore(1), 1) << k;  // drop the newest
    }
  }
}

// The blobs of a ring live in slots of one mapping made at the first
// capture; restores and clears give slots back without unmapping, and a
// blob that outgrows a slot is kept in a buffer of its own.
TEST_F(RewindTest, BlobsLiveInSlotsOfOneMappingUnlessTheyOutgrowThem) {
  rewind_init("/tmp/", 1, 4, 1);
  EXPECT_EQ(g_rewind.slab, nullptr);
  auto in_slab = [](const u8* p) {
    return g_rewind.slab && p >= g_rewind.slab &&
           p < g_rewind.slab + g_rewind.slot_bytes * u64(g_rewind.slab_slots) &&
           u64(p - g_rewind.slab) % g_rewind.slot_bytes == 0;
  };
  auto held = [] {
    std::set<const u8*> out;
    for (u32 i = 0; i < g_rewind.store->capacity; ++i)
      if (g_rewind.store->entries[i].valid) out.insert(g_rewind.store->entries[i].data);
    return out;
  };
  for (u32 i = 1; i <= 6; ++i) present(i);
  ASSERT_NE(g_rewind.slab, nullptr);
  const u8* slab = g_rewind.slab;
  EXPECT_EQ(g_rewind.slab_slots, 5);
  EXPECT_EQ(g_rewind.slot_bytes % 4096, 0u);
  EXPECT_GE(g_rewind.slot_bytes, rb_state_size());
  EXPECT_EQ(g_rewind.slab_free_count, 0);  // four held and the spare
  for (const u8* p : held()) EXPECT_TRUE(in_slab(p));
  EXPECT_TRUE(in_slab(g_rewind.spare));

  ASSERT_EQ(rewind_restore(2), 1);
  EXPECT_EQ(g_rewind.slab_free_count, 2);
  present(5);  // into the spare: the ring has room, so nothing comes back
  EXPECT_EQ(g_rewind.spare, nullptr);
  EXPECT_EQ(g_rewind.slab_free_count, 2);
  rewind_clear();
  EXPECT_EQ(g_rewind.slab_free_count, 5);
  EXPECT_EQ(g_rewind.slab, slab);
  for (u32 i = 6; i <= 10; ++i) present(i);  // full again, the spare a slot
  EXPECT_EQ(g_rewind.slab_free_count, 0);
  ASSERT_TRUE(in_slab(g_rewind.spare));

  // Pending sound writes (8 bytes each) make the blob outgrow the spare.
  ASSERT_TRUE(ph::tick(11));
  const u64 writes = g_rewind.slot_bytes / 8 + 1;
  for (u64 w = 0; w < writes; ++w) audio_queue_push(u32(w), 0, u8(w));
  ASSERT_GT(rb_state_size(), g_rewind.slot_bytes);
  rewind_capture(frame_.data(), 512, 320, 224);
  const StateDigest big = ph::digest();
  EXPECT_FALSE(in_slab(snapshot_store_find(g_rewind.store, g_rewind.last_serial, nullptr)));
  EXPECT_EQ(g_rewind.slab_free_count, 1);  // the spare, too small, went back
  EXPECT_TRUE(in_slab(g_rewind.spare));    // the evicted capture's slot
  audio_queue_reset();
  ASSERT_TRUE(ph::tick(12));
  rewind_capture(frame_.data(), 512, 320, 224);
  EXPECT_TRUE(in_slab(snapshot_store_find(g_rewind.store, g_rewind.last_serial, nullptr)));
  ASSERT_EQ(rewind_restore(1), 1);
  EXPECT_TRUE(ph::same(ph::digest(), big)) << ph::differing(ph::digest(), big);
  EXPECT_EQ(audio_queue_pending(), writes);
  audio_queue_reset();
  rewind_shutdown();
  EXPECT_EQ(g_rewind.slab, nullptr);
  EXPECT_EQ(g_rewind.spare, nullptr);
}

TEST_F(RewindTest, RefusedRestoresChangeNothing) {
  rewind_init("/tmp/", 1, 4, 1);
  for (u32 i = 1; i <= 3; ++i) present(i);
  const StateDigest before = ph::digest();
  EXPECT_EQ(rewind_restore(-1), 0);
  EXPECT_EQ(rewind_restore(3), 0);
  // A blob the machine refuses: the ring and the machine stay as they were.
  SnapshotStoreEntry* e = nullptr;
  for (u32 s = 0; s < g_rewind.store->capacity; ++s)
    if (g_rewind.store->entries[s].valid && g_rewind.store->entries[s].key == 2)
      e = &g_rewind.store->entries[s];
  ASSERT_NE(e, nullptr);
  e->data[0] ^= 0xFF;  // magic
  EXPECT_EQ(rewind_restore(1), 0);
  EXPECT_EQ(g_rewind.filled, 3);
  EXPECT_TRUE(ph::same(ph::digest(), before));
  // The menu reports the failure by staying open.
  ASSERT_EQ(rewind_menu_open(), 1);
  state_menu_move(-1);
  EXPECT_EQ(g_state_menu.selection, 1);
  EXPECT_EQ(state_menu_activate(), 0);
  EXPECT_EQ(state_menu_mode(), kStateMenuRewind);
  EXPECT_TRUE(ph::same(ph::digest(), before));
  state_menu_close();
}

TEST_F(RewindTest, MenuOpensOnlyWithTwoCapturesAndClearEmpties) {
  rewind_init("/tmp/", 1, 8, 1);
  EXPECT_EQ(rewind_menu_open(), 0);
  present(1);
  EXPECT_EQ(rewind_menu_open(), 0);
  present(2);
  ASSERT_EQ(rewind_menu_open(), 1);
  EXPECT_EQ(rewind_menu_open(), 0);  // already open
  // No capture while a menu is open.
  present(3);
  EXPECT_EQ(g_rewind.filled, 2);
  // Left is older; Right from the newest stays.
  state_menu_move(+1);
  EXPECT_EQ(g_state_menu.selection, 0);
  state_menu_move(-1);
  state_menu_move(-1);
  EXPECT_EQ(g_state_menu.selection, 1);
  state_menu_close();
  rewind_clear();
  EXPECT_EQ(g_rewind.filled, 0);
  EXPECT_EQ(g_rewind.store->used, 0u);
  EXPECT_EQ(rewind_menu_open(), 0);
}

TEST_F(RewindTest, SettingsAndEnvironmentAreClamped) {
  struct Case {
    const char *enabled_env, *depth_env, *interval_env;
    int depth, interval;
    bool on;
  } cases[] = {
      {nullptr, nullptr, nullptr, 60, 6, true},
      {nullptr, "1000", "0", 240, 1, true},
      {nullptr, "99999999999999999999", "-99999999999999999999", 240, 1, true},
      {nullptr, "abc", "61", 4, 60, true},
      {"", nullptr, nullptr, 60, 6, true},  // set but empty: unchanged
      {"0x", nullptr, nullptr, 60, 6, false},
      {"1", "7", "3", 7, 3, true},
  };
  for (const Case& c : cases) {
    auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
    set("QUARVELRECOMP_REWIND", c.enabled_env);
    set("QUARVELRECOMP_REWIND_DEPTH", c.depth_env);
    set("QUARVELRECOMP_REWIND_INTERVAL", c.interval_env);
    rewind_init("/tmp/", 1, 60, 6);
    EXPECT_EQ(g_rewind.depth, c.depth) << (c.depth_env ? c.depth_env : "-");
    EXPECT_EQ(g_rewind.interval, c.interval) << (c.interval_env ? c.interval_env : "-");
    EXPECT_EQ(g_rewind.store != nullptr, c.on);
  }
  unsetenv("QUARVELRECOMP_REWIND");
  unsetenv("QUARVELRECOMP_REWIND_DEPTH");
  unsetenv("QUARVELRECOMP_REWIND_INTERVAL");
  rewind_init("/tmp/", 1, 2, 100);  // settings.ini values are clamped too
  EXPECT_EQ(g_rewind.depth, 4);
  EXPECT_EQ(g_rewind.interval, 60);
}

// Every width and height the thumbnail refresh can meet, in buffers no
// larger than the frame (stride equal to the width) and with a wider stride:
// each thumbnail pixel is its mapped source pixel made opaque.
TEST(RewindThumbnail, RefreshMapsEveryPixelForAnyFrameSize) {
  rewind_init("/tmp/", 0, 60, 6);
  struct Size {
    int width, height;
  } sizes[] = {{320, 224}, {256, 224}, {320, 240}, {256, 448}, {16, 16},   {32, 8},
               {128, 90},  {144, 100}, {240, 160}, {304, 224}, {318, 224}, {336, 224},
               {400, 300}, {512, 480}, {1, 1},     {129, 91}};
  for (const Size& z : sizes) {
    for (int pad : {0, 24}) {
      const int stride = z.width + pad;
      std::vector<u32> px(size_t(stride) * size_t(z.height));
      for (size_t i = 0; i < px.size(); ++i) px[i] = u32(i * 2654435761u) & 0x00FFFFFFu;
      rewind_capture(px.data(), stride, z.width, z.height);
      int wrong = 0;
      for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x) {
          const u32 want = px[size_t(thumb_source_y(y, z.height)) * size_t(stride) +
                              size_t(thumb_source_x(x, z.width))];
          if (rewind_thumbnail()[y * kThumbWidth + x] != (want | 0xFF000000u)) ++wrong;
        }
      EXPECT_EQ(wrong, 0) << z.width << "x" << z.height << " stride " << stride;
    }
  }
  rewind_shutdown();
}

TEST(RewindThumbnail, NearestNeighbourMapping) {
  struct Case {
    int width, x, source;
  } cols[] = {{320, 1, 2}, {320, 127, 317}, {256, 1, 2}, {256, 127, 254}, {320, 0, 0}};
  for (const Case& c : cols)
    EXPECT_EQ(thumb_source_x(c.x, c.width), c.source) << c.width << ":" << c.x;
  EXPECT_EQ(thumb_source_y(1, 224), 2);
  EXPECT_EQ(thumb_source_y(89, 224), 221);
  EXPECT_EQ(thumb_source_y(89, 448), 443);
  // Odd frames are refused without touching the current thumbnail.
  rewind_init("/tmp/", 0, 60, 6);
  g_rewind.thumbnail[0] = 0x12345678u;
  std::vector<u32> px(16 * 16, 0xFFFFFFFFu);
  rewind_capture(nullptr, 16, 16, 16);
  rewind_capture(px.data(), 8, 16, 16);  // stride below width
  rewind_capture(px.data(), 16, 0, 16);
  rewind_capture(px.data(), 16, 16, 0);
  EXPECT_EQ(rewind_thumbnail()[0], 0x12345678u);
  rewind_capture(px.data(), 16, 16, 16);  // rewind off: thumbnail still refreshed
  EXPECT_EQ(rewind_thumbnail()[0], 0xFFFFFFFFu);
  // The thumbnail is that of the last frame presented, however many came
  // since it was last read; a refused frame does not count.
  std::vector<u32> second(16 * 16, 0x00000005u);
  std::vector<u32> third(16 * 16, 0x00000007u);
  rewind_capture(second.data(), 16, 16, 16);
  rewind_capture(third.data(), 16, 16, 16);
  rewind_capture(second.data(), 8, 16, 16);
  EXPECT_EQ(rewind_thumbnail()[0], 0xFF000007u);
  EXPECT_EQ(rewind_thumbnail()[kThumbPixels - 1], 0xFF000007u);
  rewind_shutdown();
}

}  // namespace
