// The fixture's level 1 scrolled to the right the way the play loop moves
// the view: the block window streams into the plane-tile buffer every three
// columns, and each new spawner column creates the objects of its cells, once.
#include <gtest/gtest.h>

#include <vector>

#include "game/map/routines.h"
#include "game/ram.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/level_data.h"
#include "tests/game/support/diff_harness.h"

namespace {

constexpr u32 kWidth = 260, kRows = 27;
constexpr u32 kViewRow = kRows - 20;  // the block window's top row, inside the map

struct Expected {
  u32 column;
  char list;  // 'e' enemy, 'p' pickup, 'f' platform
  u32 kind, x, y, extra;  // extra: an enemy's direction
};

// The spawning cells of level 1 (tests/fixture_game/image/level_data.h) and
// what they make; the kind-2 and kind-3 pickups (codes 8, 9) make none with
// the empty pickup key table of a level's start.
const Expected kObjects[] = {
    {80, 'f', 1, 1280, 272, 0},  {84, 'p', 1, 1344, 304, 0},  {92, 'f', 2, 1472, 272, 0},
    {96, 'f', 3, 1544, 272, 0},  {100, 'f', 4, 1608, 272, 0}, {106, 'e', 1, 1696, 304, 2},
    {112, 'e', 2, 1792, 304, 2}, {118, 'e', 3, 1888, 304, 2}, {124, 'e', 4, 1984, 296, 2},
    {140, 'e', 5, 2240, 304, 2}, {150, 'e', 6, 2400, 304, 1}, {160, 'e', 6, 2560, 304, 0},
};

void check_buffer(const FixtureImage& img, u32 map_column) {
  const u32 blocks = fg::kLevelMaps[0].main_blocks;
  for (u32 r = 0; r < 20; ++r)
    for (u32 j = 0; j < 22; ++j) {
      const u32 row = kViewRow + r, col = map_column + j;
      const u16 b = img.get16(blocks + 2 * (row * kWidth + col));
      ASSERT_EQ(b, fg::level1_block(row, col));
      const u16 v = b ? u16(4 * b + 28) : 0;
      const u32 top = ram::PlaneTileBuffer + 2 * (2 * r * 44 + 2 * j);
      ASSERT_EQ(dh::ram16(top), v) << "column " << map_column << " block " << r << "," << j;
      ASSERT_EQ(dh::ram16(top + 2), u16(v + 1));
      ASSERT_EQ(dh::ram16(top + 88), u16(v + 2));
      ASSERT_EQ(dh::ram16(top + 90), u16(v + 3));
    }
}

TEST(LevelOneScroll, StreamsTheBlockMapAndSpawnsEachObjectOnce) {
  const FixtureImage& img = fg::image();
  dh::load(img);
  dh::set_ram32(ram::LevelNumber, 1);
  dh::set_ram32(ram::TileCodeMap, fg::kLevelMaps[0].main_codes);
  dh::set_ram32(ram::BlockMap, fg::kLevelMaps[0].main_blocks);
  dh::set_ram32(ram::MapWidth, kWidth);
  dh::set_ram32(ram::MapRowCount, kRows);
  dh::set_ram32(ram::MapRowOrigin, kViewRow);

  // The level's start: the whole block window and the whole spawner window
  // (map columns 0-22, nothing to spawn there).
  dh::Outcome o = dh::run(0x00B0AC, &game::expand_block_area);
  ASSERT_EQ(o.difference, "");
  check_buffer(img, 0);
  o = dh::run(0x00B158, &game::spawn_map_objects);
  ASSERT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram32(ram::EnemyCount) + dh::ram32(ram::PickupCount) +
                dh::ram32(ram::PlatformCount), 0u);

  // Moving right one column at a time: the spawner scans window column 20;
  // every third column the block window follows.
  for (u32 origin = 1; origin <= 150; ++origin) {
    g_regs.a[7] = dh::kStackTop;
    dh::set_ram32(ram::SpawnColumnOrigin, origin);
    dh::set_ram32(ram::SpawnColumnStep, 1);
    dh::run_native(&game::spawn_map_objects);
    ASSERT_EQ(dh::ram32(ram::SpawnColumnStep), 0u);
    if (origin % 3 == 0) {
      g_regs.a[7] = dh::kStackTop;
      dh::set_ram32(ram::MapColumnOrigin, origin);
      dh::run_native(&game::expand_block_area);
      check_buffer(img, origin);
    }
    u32 enemies = 0, pickups = 0, platforms = 0;
    for (const Expected& e : kObjects) {
      if (e.column > origin + 20) continue;
      (e.list == 'e' ? enemies : e.list == 'p' ? pickups : platforms) += 1;
    }
    ASSERT_EQ(dh::ram32(ram::EnemyCount), enemies) << "origin " << origin;
    ASSERT_EQ(dh::ram32(ram::PickupCount), pickups) << "origin " << origin;
    ASSERT_EQ(dh::ram32(ram::PlatformCount), platforms) << "origin " << origin;
  }

  // Every object at its cell, in the order the columns came into view.
  u32 e = 0, p = 0, f = 0;
  for (const Expected& x : kObjects) {
    SCOPED_TRACE(x.column);
    if (x.list == 'e') {
      const u32 rec = ram::EnemyList + ram::EnemySize * e++;
      EXPECT_EQ(dh::ram32(rec + ram::enemy::Kind), x.kind);
      EXPECT_EQ(dh::ram32(rec + ram::enemy::X), x.x);
      EXPECT_EQ(dh::ram32(rec + ram::enemy::Y), x.y);
      EXPECT_EQ(dh::ram32(rec + ram::enemy::Direction), x.extra);
      EXPECT_EQ(dh::ram32(rec + ram::enemy::CellKey), 19 * kWidth + x.column);
    } else if (x.list == 'p') {
      const u32 rec = ram::PickupList + ram::PickupSize * p++;
      EXPECT_EQ(dh::ram32(rec + ram::pickup::Kind), x.kind);
      EXPECT_EQ(dh::ram32(rec + ram::pickup::X), x.x);
      EXPECT_EQ(dh::ram32(rec + ram::pickup::Y), x.y);
    } else {
      const u32 rec = ram::PlatformList + ram::PlatformSize * f++;
      EXPECT_EQ(dh::ram32(rec + ram::platform::Kind), x.kind);
      EXPECT_EQ(dh::ram32(rec + ram::platform::X), x.x);
      EXPECT_EQ(dh::ram32(rec + ram::platform::Y), x.y);
      EXPECT_EQ(dh::ram32(rec + ram::platform::CellKey), 17 * kWidth + x.column);
    }
  }
}

}  // namespace
