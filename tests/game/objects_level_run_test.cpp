// The five list updates and the enemy hit check, in the play loop's order,
// over a few hundred frames of the fixture game's level 1 with objects placed
// by hand: they move against the level's map, collide, and leave the lists;
// work RAM and the sprite list are checked frame by frame.
#include <gtest/gtest.h>

#include "game/collision/routines.h"
#include "game/objects/routines.h"
#include "game/ram.h"
#include "runtime/engine/registers.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/level_data.h"
#include "tests/game/support/diff_harness.h"

namespace {

s32 var(u32 address) { return s32(dh::ram32(address)); }
void set(u32 address, s32 v) { dh::set_ram32(address, u32(v)); }
u32 enemy(u32 i) { return ram::EnemyList + ram::EnemySize * i; }
u32 eshot(u32 i) { return ram::EnemyShotList + ram::EnemyShotSize * i; }
u32 pshot(u32 i) { return ram::PlayerShotList + ram::PlayerShotSize * i; }
u32 pickup(u32 i) { return ram::PickupList + ram::PickupSize * i; }
u32 platform(u32 i) { return ram::PlatformList + ram::PlatformSize * i; }

// One frame of play as far as the object lists go: the play loop's fresh
// sprite counter, the frame hook's emptied sprite list, then the updates in
// the play loop's order, each entered from a JSR with a zero carry.
void frame() {
  set(ram::SpriteSlotCounter, 1);
  dh::set_ram16(ram::SpriteCount, 0);
  set(ram::SpriteListWrite, s32(ram::SpriteList));
  for (NativeRoutine r : {&game::update_pickups, &game::update_enemy_shots,
                          &game::update_player_shots, &game::update_platforms,
                          &game::update_enemies, &game::enemy_hit_check}) {
    g_regs.a[7] = dh::kStackTop;
    dh::run_native(r);
  }
}

struct List {
  const char* name;
  u32 base, size, room, count;
};
const List kLists[] = {
    {"pickups", ram::PickupList, ram::PickupSize, ram::PickupRoom, ram::PickupCount},
    {"enemies", ram::EnemyList, ram::EnemySize, ram::EnemyRoom, ram::EnemyCount},
    {"enemy shots", ram::EnemyShotList, ram::EnemyShotSize, ram::EnemyShotRoom,
     ram::EnemyShotCount},
    {"player shots", ram::PlayerShotList, ram::PlayerShotSize, ram::PlayerShotRoom,
     ram::PlayerShotCount},
    {"platforms", ram::PlatformList, ram::PlatformSize, ram::PlatformRoom, ram::PlatformCount},
};

// Every list stays within its room and keeps its records past the count zero;
// every sprite queued this frame stands in the sprite list.
void check_lists(int f) {
  for (const List& l : kLists) {
    const s32 n = var(l.count);
    ASSERT_GE(n, 0) << l.name << " frame " << f;
    ASSERT_LE(n, s32(l.room)) << l.name << " frame " << f;
    for (u32 i = u32(n); i < l.room; ++i)
      for (u32 k = 0; k < l.size; k += 4)
        ASSERT_EQ(dh::ram32(l.base + l.size * i + k), 0u)
            << l.name << " record " << i << " +" << k << " frame " << f;
  }
  ASSERT_EQ(u32(var(ram::SpriteSlotCounter)) - 1, dh::ram16(ram::SpriteCount)) << f;
  ASSERT_EQ(u32(var(ram::SpriteListWrite)), ram::SpriteList + 8u * dh::ram16(ram::SpriteCount));
}

// The sprite whose screen position is (x, y) as a record holds it, or -1.
int sprite_at(s32 screen_x, s32 screen_y, s32 off_x, s32 off_y) {
  for (u32 n = 0; n < dh::ram16(ram::SpriteCount); ++n) {
    const u32 e = ram::SpriteList + 8 * n;
    if (dh::ram16(e + 6) == u16(screen_x - off_x + 128) &&
        dh::ram16(e) == u16(screen_y - off_y + 128))
      return int(n);
  }
  return -1;
}

TEST(ObjectsLevelRun, LevelOneObjectsMoveCollideAndLeave) {
  const FixtureImage& img = fg::image();
  dh::load(img);
  const s32 off_x = s16(img.get16(ram::ScreenOffsetX));
  const s32 off_y = s16(img.get16(ram::ScreenOffsetY));
  // Level 1's main map and a view onto the wall at column 30.
  set(ram::LevelNumber, 1);
  set(ram::TileCodeMap, s32(fg::kLevelMaps[0].main_codes));
  set(ram::MapWidth, 260);
  set(ram::MapHeight, 27);
  set(ram::CameraX, 200);
  set(ram::CameraY, 100);
  set(ram::RightScrollLock, 1);
  set(ram::LeftScrollLock, 1);
  set(ram::PlayerCount, 1);
  set(ram::player_slot(0, 8), 300);  // the player, idle (form 2, no attack)
  set(ram::player_slot(0, 12), 288);
  set(ram::player_slot(0, 88), 2);

  // Enemy 0: kind 1 on the ground (row 20 is its top), undecided, with its
  // map key. Enemy 1: a kind-6 shooter facing right, 10 frames from firing,
  // a cell left of the wall.
  auto put_enemy = [](u32 i, s32 kind, s32 x, s32 y, s32 dir, s32 hp, s32 timer, s32 key) {
    set(enemy(i) + 8, x);
    set(enemy(i) + 12, y);
    set(enemy(i) + 16, kind);
    set(enemy(i) + 24, dir);
    set(enemy(i) + 28, 16);
    set(enemy(i) + 32, kind == 6 ? 32 : 16);
    set(enemy(i) + 40, 1);
    set(enemy(i) + 48, hp);
    set(enemy(i) + 64, 1);
    set(enemy(i) + 68, timer);
    set(enemy(i) + 88, key);
  };
  set(ram::EnemyCount, 2);
  put_enemy(0, 1, 360, 304, 2, 1, 20, 19 * 260 + 22);
  put_enemy(1, 6, 420, 256, 0, 2, 230, 16 * 260 + 26);
  // A kind-1 player shot flying at enemy 0.
  set(ram::PlayerShotCount, 1);
  set(pshot(0) + 8, 310);
  set(pshot(0) + 12, 300);
  set(pshot(0) + 16, 3);
  set(pshot(0) + 24, 0x42B);
  set(pshot(0) + 28, 1);
  set(pshot(0) + 36, 1);
  // A kind-2 pickup popping out and drifting right.
  set(ram::PickupCount, 1);
  set(pickup(0) + 8, 260);
  set(pickup(0) + 12, 280);
  set(pickup(0) + 16, 2);
  set(pickup(0) + 28, 1);
  set(pickup(0) + 32, 1);
  // A kind-4 platform carrying player slot 0.
  set(ram::PlatformCount, 1);
  set(platform(0) + 8, 230);
  set(platform(0) + 12, 240);
  set(platform(0) + 20, 0x527);
  set(platform(0) + 24, 4);
  set(platform(0) + 36, 1);

  int killed_at = -1, enemy_gone_at = -1, fired_at = -1, shot_gone_at = -1, burst_at = -1,
      pshot_gone_at = -1, landed_at = -1, pickup_gone_at = -1, all_gone_at = -1;
  s32 shot_last_x = 0, landed_y = 0;
  for (int f = 1; f <= 500; ++f) {
    const s32 rider_gap = var(ram::player_slot(0, 8)) - var(platform(0) + 8);
    const s32 enemies_before = var(ram::EnemyCount);
    // From frame 300 the view scrolls away to the right, 4 pixels a frame.
    if (f > 300) set(ram::CameraX, var(ram::CameraX) + 4);
    frame();
    check_lists(f);
    if (HasFatalFailure()) return;

    if (var(ram::PlatformCount) == 1) {  // the rider moves with its platform
      EXPECT_EQ(var(ram::player_slot(0, 8)) - var(platform(0) + 8), rider_gap) << f;
      EXPECT_GE(sprite_at(var(platform(0)), var(platform(0) + 4), off_x, off_y), 0) << f;
    }
    if (killed_at < 0 && var(enemy(0) + 16) == 1 && var(enemy(0) + 48) <= 0) {
      killed_at = f;
      EXPECT_EQ(var(enemy(0) + 96), 1);
    }
    if (burst_at < 0 && var(ram::PlayerShotCount) == 1 && var(pshot(0) + 32) >= 50) burst_at = f;
    if (pshot_gone_at < 0 && var(ram::PlayerShotCount) == 0) pshot_gone_at = f;
    if (killed_at > 0 && enemy_gone_at < 0 && var(ram::EnemyCount) < enemies_before) {
      enemy_gone_at = f;
      EXPECT_EQ(var(ram::EnemyKeyTable), 19 * 260 + 22);  // a killed enemy stays away
      EXPECT_EQ(var(enemy(0) + 16), 6);                    // the shooter moved down
    }
    if (fired_at < 0 && var(ram::EnemyShotCount) == 1) {
      fired_at = f;
      EXPECT_EQ(var(eshot(0) + 8), 420 + 16);
      EXPECT_EQ(var(eshot(0) + 20), 3);
    }
    // An appended shot is first moved and drawn in the next frame.
    if (fired_at > 0 && fired_at < f && shot_gone_at < 0) {
      if (var(ram::EnemyShotCount) == 0) {
        shot_gone_at = f;
      } else {
        shot_last_x = var(eshot(0) + 8);
        EXPECT_GE(sprite_at(var(eshot(0)), var(eshot(0) + 4), off_x, off_y), 0) << f;
      }
    }
    if (var(ram::PickupCount) == 1 && var(pickup(0) + 28) > 30) {
      const s32 y = var(pickup(0) + 12);
      if (landed_at < 0 && f > 30 && y == landed_y) landed_at = f;
      if (landed_at > 0) {
        EXPECT_EQ(y, landed_y) << "a landed pickup stays put, frame " << f;
      }
      landed_y = y;
    }
    if (pickup_gone_at < 0 && var(ram::PickupCount) == 0) pickup_gone_at = f;
    if (all_gone_at < 0 && var(ram::EnemyCount) == 0 && var(ram::PlatformCount) == 0 &&
        var(ram::PickupCount) == 0 && var(ram::EnemyShotCount) == 0 &&
        var(ram::PlayerShotCount) == 0)
      all_gone_at = f;
  }
  // The shot reached enemy 0 (walking toward it from 50 pixels) and burst;
  // the enemy died, sank below the view and left the list with its key.
  EXPECT_GT(burst_at, 0);
  EXPECT_LE(burst_at, 20);
  EXPECT_EQ(killed_at, burst_at);
  EXPECT_GT(pshot_gone_at, burst_at);
  EXPECT_LE(pshot_gone_at, burst_at + 5);
  EXPECT_GT(enemy_gone_at, killed_at);
  // Kind 6 fired in its 10th update and the shot stopped at the wall's
  // column 30 (x 480 to 495), before leaving the view.
  EXPECT_EQ(fired_at, 10);
  EXPECT_GT(shot_gone_at, fired_at);
  EXPECT_LT(shot_last_x, 480);
  EXPECT_GE(shot_last_x + 3, 480 - 3);
  // The pickup rose, fell onto the ground (its bottom on row 20's top) and
  // left when its timer passed 239.
  EXPECT_GT(landed_at, 0);
  EXPECT_EQ((landed_y + 16) >> 4, 20);
  EXPECT_EQ(pickup_gone_at, 239);
  // Scrolled away, everything has left.
  EXPECT_GT(all_gone_at, 300);
  EXPECT_EQ(var(ram::PickupCount) + var(ram::EnemyCount) + var(ram::PlatformCount), 0);
}

}  // namespace
