// The map object spawner: the window it scans, the objects each cell code
// creates, the refusals by the object lists and the key tables, the charges
// of its pieces, its dispatch nesting, and its 68000 version run on the
// interpreter from many random worlds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "game/map/routines.h"
#include "game/system/routines.h"
#include "game/ram.h"
#include "runtime/bus/bus_access.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/level_data.h"
#include "tests/game/support/diff_harness.h"

namespace {

constexpr u32 kEntry = 0x00B158;
constexpr u32 kMap = 0xFF2000;  // the tests' tile-code map in work RAM

// Cell codes of the fixture's case table.
constexpr u8 kPlatform1 = 5, kPlatform2 = 10, kPlatform3 = 11, kPlatform4 = 12;
constexpr u8 kPickup1 = 7, kPickup2 = 8, kPickup3 = 9;
constexpr u8 kEnemy1 = 13, kEnemy2 = 14, kEnemy3 = 15, kEnemy4 = 16;
constexpr u8 kEnemy5 = 17, kEnemy6a = 19, kEnemy6b = 20;

u32 g_width = 0;

// The caller's registers, which the scan must give back.
constexpr u32 kSaved[11] = {0x02020202, 0x03030303, 0x04040404, 0x05050505, 0x06060606,
                            0x07070707, 0x0A2A2A2A, 0x0A3A3A3A, 0x0A4A4A4A, 0x0A5A5A5A,
                            0x0A6A6A6A};

void world(u32 width, u32 rows, u32 origin, const DispatchEntry* table = nullptr, u32 count = 0,
           const FixtureImage& image = fg::image()) {
  dh::load(image, table, count);
  g_width = width;
  dh::set_ram32(ram::TileCodeMap, kMap);
  dh::set_ram32(ram::MapWidth, width);
  dh::set_ram32(ram::MapRowCount, rows);
  dh::set_ram32(ram::SpawnColumnOrigin, origin);
  dh::set_ram32(ram::LevelNumber, 1);
  for (int r = 0; r < 6; ++r) g_regs.d[2 + r] = kSaved[r];
  for (int r = 0; r < 5; ++r) g_regs.a[2 + r] = kSaved[6 + r];
}

void cell(u32 row, u32 col, u8 code) { dh::set_ram8(kMap + row * g_width + col, code); }

bool caller_registers_kept(const M68kRegisterFile& regs) {
  for (int r = 0; r < 6; ++r)
    if (regs.d[2 + r] != kSaved[r]) return false;
  for (int r = 0; r < 5; ++r)
    if (regs.a[2 + r] != kSaved[6 + r]) return false;
  return regs.a[7] == dh::kStackTop - 4;
}

u32 enemy(u32 i, u32 field) { return dh::ram32(ram::EnemyList + ram::EnemySize * i + field); }
u32 pickup(u32 i, u32 field) { return dh::ram32(ram::PickupList + ram::PickupSize * i + field); }
u32 platform(u32 i, u32 field) {
  return dh::ram32(ram::PlatformList + ram::PlatformSize * i + field);
}

// One scan, native and 68000 version alike; returns the native charges.
u32 scan(s32 column_step = 0) {
  g_regs.a[7] = dh::kStackTop;  // as at the call, also for a second scan
  dh::set_ram32(ram::SpawnColumnStep, u32(column_step));
  const dh::Outcome o = dh::run(kEntry, &game::spawn_map_objects);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(s64(o.native_cycles), o.path_cycles);
  EXPECT_TRUE(caller_registers_kept(o.native->regs));
  return o.native_cycles;
}

// ---- Window and dispatch ----------------------------------------------------

TEST(Spawner, WindowByTheSteps) {
  struct Case {
    s32 column_step, row_step;
    u32 cells;            // cells handed to the cell switch
    u32 first_column;     // window column of the first one
    u32 columns, rows;
  };
  const Case cases[] = {
      {0, 0, 552, 0, 23, 24},  {1, 0, 24, 20, 1, 24}, {-1, 0, 24, 2, 1, 24},
      {2, 0, 552, 0, 23, 24},  {0, 1, 23, 0, 23, 1},  {0, -1, 23, 0, 23, 1},
      {1, 1, 1, 20, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column_step * 10 + c.row_step);
    world(40, 27, 5);
    // A kind-1 platform on every cell: the platforms show what was scanned.
    for (u32 r = 0; r < 27; ++r)
      for (u32 k = 0; k < 40; ++k) cell(r, k, kPlatform1);
    dh::set_ram32(ram::SpawnRowStep, u32(c.row_step));
    scan(c.column_step);
    EXPECT_EQ(dh::ram32(ram::SpawnColumnStep), 0u);
    EXPECT_EQ(dh::ram32(ram::SpawnRowStep), 0u);
    const u32 made = std::min(c.cells, ram::PlatformRoom);
    EXPECT_EQ(dh::ram32(ram::PlatformCount), made);
    // Row by row from map row 3 (27 - 24), column by column from the left.
    for (u32 i = 0; i < made; ++i) {
      EXPECT_EQ(platform(i, ram::platform::X), 16 * (5 + c.first_column + i % c.columns)) << i;
      EXPECT_EQ(platform(i, ram::platform::Y), 16 * (3 + i / c.columns)) << i;
    }
  }
}

TEST(Spawner, FullScanLeavesTheLastRowIndexInD0) {
  world(30, 27, 0);
  const u32 full = scan();
  EXPECT_EQ(g_regs.d[0], 24u);
  world(30, 27, 0);
  const u32 column = scan(1);
  EXPECT_EQ(g_regs.d[0], 24u);
  std::printf("[ figures ] empty window: full scan %u cycles, one column %u cycles\n", full, column);
}

TEST(Spawner, EachCodeReachesItsCase) {
  struct Case {
    u8 code;
    u32 pickups, enemies, platforms, kind;
  };
  const Case cases[] = {
      {kPlatform1, 0, 0, 1, 1}, {kPlatform2, 0, 0, 1, 2}, {kPlatform3, 0, 0, 1, 3},
      {kPlatform4, 0, 0, 1, 4}, {kPickup1, 1, 0, 0, 1},   {kEnemy1, 0, 1, 0, 1},
      {kEnemy2, 0, 1, 0, 2},    {kEnemy3, 0, 1, 0, 3},    {kEnemy4, 0, 1, 0, 4},
      {kEnemy5, 0, 1, 0, 5},    {kEnemy6a, 0, 1, 0, 6},   {kEnemy6b, 0, 1, 0, 6},
      // No object: codes that name none, and the pickup sets 1-2 with an
      // empty key table (only a listed cell gets their pickup).
      {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {6, 0, 0, 0, 0}, {18, 0, 0, 0, 0}, {21, 0, 0, 0, 0},
      {255, 0, 0, 0, 0}, {kPickup2, 0, 0, 0, 0}, {kPickup3, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    world(30, 27, 0);
    cell(10, 4, c.code);
    scan();
    EXPECT_EQ(dh::ram32(ram::PickupCount), c.pickups);
    EXPECT_EQ(dh::ram32(ram::EnemyCount), c.enemies);
    EXPECT_EQ(dh::ram32(ram::PlatformCount), c.platforms);
    if (c.pickups) {
      EXPECT_EQ(pickup(0, ram::pickup::Kind), c.kind);
    }
    if (c.enemies) {
      EXPECT_EQ(enemy(0, ram::enemy::Kind), c.kind);
    }
    if (c.platforms) {
      EXPECT_EQ(platform(0, ram::platform::Kind), c.kind);
    }
  }
}

// ---- The records --------------------------------------------------------------

TEST(Spawner, EnemyRecordsOfEverySet) {
  struct Case {
    u8 code;
    u32 kind, height, direction, hit_points, frame_counter;
    s32 y_adjust;
    bool start_y, mode_flag;
  };
  const Case cases[] = {
      {kEnemy1, 1, 16, 2, 1, 20, 0, false, false}, {kEnemy2, 2, 16, 2, 1, 20, 0, false, false},
      {kEnemy3, 3, 32, 2, 2, 0, 0, false, false},  {kEnemy4, 4, 16, 2, 1, 0, -8, true, false},
      {kEnemy5, 5, 16, 2, 1, 0, 0, false, true},   {kEnemy6a, 6, 32, 1, 2, 0, 0, false, false},
      {kEnemy6b, 6, 32, 0, 2, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    // Map row 10, origin 100, window column 20 (a step of 1), width 260:
    // key 2,720, x 1,920, y 160.
    world(260, 27, 100);
    for (u32 k = 0; k < 104; k += 4) dh::set_ram32(ram::EnemyList + k, 0x5500u + k);
    cell(10, 120, c.code);
    scan(1);
    ASSERT_EQ(dh::ram32(ram::EnemyCount), 1u);
    const s32 y = 160 + c.y_adjust;
    std::vector<std::pair<u32, u32>> fields = {
        {ram::enemy::Kind, c.kind},       {ram::enemy::X, 1920},
        {ram::enemy::Y, u32(y)},          {ram::enemy::Width, 16},
        {ram::enemy::Height, c.height},   {ram::enemy::Direction, c.direction},
        {ram::enemy::Speed, 1},           {ram::enemy::HitPoints, c.hit_points},
        {ram::enemy::Spawned, 1},         {ram::enemy::FrameCounter, c.frame_counter},
        {ram::enemy::CellKey, 2720}};
    if (c.start_y) fields.push_back({ram::enemy::StartY, u32(y)});
    if (c.mode_flag) fields.push_back({ram::enemy::ModeFlag, 1});
    for (u32 k = 0; k < 104; k += 4) {
      const auto it = std::find_if(fields.begin(), fields.end(),
                                   [k](const std::pair<u32, u32>& f) { return f.first == k; });
      EXPECT_EQ(enemy(0, k), it == fields.end() ? 0x5500u + k : it->second) << "+" << k;
    }
  }
}

TEST(Spawner, SetSixOnMapRowZeroStartsAboveTheMap) {
  world(30, 24, 0);  // window rows 0-23
  cell(0, 3, kEnemy4);
  scan();
  ASSERT_EQ(dh::ram32(ram::EnemyCount), 1u);
  EXPECT_EQ(enemy(0, ram::enemy::Y), 0xFFFFFFF8u);
  EXPECT_EQ(enemy(0, ram::enemy::StartY), 0xFFFFFFF8u);
  EXPECT_EQ(enemy(0, ram::enemy::CellKey), 3u);
}

TEST(Spawner, PlatformRecordsAndTheTilesByLevel) {
  const u32 tiles[13] = {0, 0x527, 0x527, 0x527, 0x52F, 0x52F, 0x537,
                         0x537, 0x52F, 0x527, 0x527, 0x527, 0x527};
  for (u32 level = 1; level <= 12; ++level) {
    SCOPED_TRACE(level);
    world(30, 27, 2);
    dh::set_ram32(ram::LevelNumber, level);
    for (u32 k = 0; k < 52 * 4; k += 4) dh::set_ram32(ram::PlatformList + k, 0x3300u + k);
    cell(8, 4, kPlatform1);
    cell(8, 6, kPlatform2);
    cell(8, 8, kPlatform3);
    cell(8, 10, kPlatform4);
    scan();
    ASSERT_EQ(dh::ram32(ram::PlatformCount), 4u);
    for (u32 i = 0; i < 4; ++i) {
      const u32 column = 4 + 2 * i;
      EXPECT_EQ(platform(i, ram::platform::X), 16 * column + (i >= 2 ? 8 : 0));
      EXPECT_EQ(platform(i, ram::platform::Y), 128u);
      EXPECT_EQ(platform(i, ram::platform::StartY), 128u);
      EXPECT_EQ(platform(i, ram::platform::Kind), i + 1);
      EXPECT_EQ(platform(i, ram::platform::PhaseTimer), 0u);
      EXPECT_EQ(platform(i, ram::platform::CellKey), 8 * 30 + column);
      EXPECT_EQ(platform(i, ram::platform::Tile),
                i >= 2 ? tiles[level] : 0x3300u + 52 * i + ram::platform::Tile);
      for (u32 k : {0u, 4u, 28u, 36u, 40u, 48u})
        EXPECT_EQ(platform(i, k), 0x3300u + 52 * i + k);
    }
  }
}

TEST(Spawner, PickupSetZeroAndItsKeyTable) {
  struct Case {
    const char* what;
    std::vector<u32> table;  // from entry 0
    u32 made;
  };
  const u32 key = 10 * 30 + 4;
  std::vector<u32> full(50, 9999);
  std::vector<u32> full_with_key = full;
  full_with_key[49] = key;
  const Case cases[] = {
      {"empty table", {}, 1},
      {"listed before the end", {5, key}, 0},
      {"listed after a free entry", {5, 0, key}, 1},
      {"50 other keys: the limit refuses", full, 0},
      {"listed at entry 49", full_with_key, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world(30, 27, 0);
    for (u32 i = 0; i < c.table.size(); ++i) dh::set_ram32(ram::PickupKeyTable + 4 * i, c.table[i]);
    for (u32 k = 0; k < 40; k += 4) dh::set_ram32(ram::PickupList + k, 0x4400u + k);
    cell(10, 4, kPickup1);
    scan();
    ASSERT_EQ(dh::ram32(ram::PickupCount), c.made);
    if (!c.made) continue;
    EXPECT_EQ(pickup(0, ram::pickup::Kind), 1u);
    EXPECT_EQ(pickup(0, ram::pickup::X), 64u);
    EXPECT_EQ(pickup(0, ram::pickup::Y), 160u);
    EXPECT_EQ(pickup(0, ram::pickup::CellKey), key);
    for (u32 k : {0u, 4u, 20u, 28u, 32u, 36u}) EXPECT_EQ(pickup(0, k), 0x4400u + k);
  }
}

TEST(Spawner, PickupSetsOneAndTwoReadTheTableTheOtherWay) {
  // Row of the key and y: row index + SpawnRowOrigin + row offset, here
  // 7 + 5 + 0 = 12 for the cell on window row 7 (map row 10).
  const u32 key = 12 * 30 + 4;
  std::vector<u32> fifteen(15, 9999);
  std::vector<u32> sixteenth = fifteen;
  sixteenth.push_back(key);
  struct Case {
    const char* what;
    std::vector<u32> table;
    u32 made;
  };
  const Case cases[] = {
      {"zero table: no pickup", {}, 0},
      {"listed", {3, key}, 1},
      {"end mark before the key", {3, 0xFFFFFFFF, key}, 0},
      {"key before the end mark", {key, 0xFFFFFFFF}, 1},
      {"listed at entry 15: never read", sixteenth, 0},
  };
  for (u8 code : {kPickup2, kPickup3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (code == kPickup2 ? " (set 1)" : " (set 2)"));
      world(30, 27, 0);
      dh::set_ram32(ram::SpawnRowOrigin, 5);
      for (u32 i = 0; i < c.table.size(); ++i)
        dh::set_ram32(ram::PickupKeyTable + 4 * i, c.table[i]);
      cell(10, 4, code);
      scan();
      ASSERT_EQ(dh::ram32(ram::PickupCount), c.made);
      if (!c.made) continue;
      EXPECT_EQ(pickup(0, ram::pickup::Kind), code == kPickup2 ? 2u : 3u);
      EXPECT_EQ(pickup(0, ram::pickup::X), 64u);
      EXPECT_EQ(pickup(0, ram::pickup::Y), 192u);
      EXPECT_EQ(pickup(0, ram::pickup::CellKey), key);
    }
  }
  // A table of zeros lets exactly the cell of key 0 have its pickup.
  world(30, 24, 0);
  cell(0, 0, kPickup2);
  cell(0, 1, kPickup2);
  scan();
  ASSERT_EQ(dh::ram32(ram::PickupCount), 1u);
  EXPECT_EQ(pickup(0, ram::pickup::CellKey), 0u);
}

TEST(Spawner, EnemyKeyTableEdges) {
  const u32 key = 10 * 30 + 4;
  std::vector<u32> full(50, 9999);
  struct Case {
    const char* what;
    std::vector<u32> table;
    u32 row, col, made;
  };
  const Case cases[] = {
      {"listed: killed before", {7, key}, 10, 4, 0},
      {"listed after a free entry", {7, 0, key}, 10, 4, 1},
      {"50 other keys: created", full, 10, 4, 1},
      {"cell key 0 meets the free entry", {}, 0, 0, 0},
      {"cell key 0 with 50 other keys", full, 0, 0, 1},
  };
  for (u8 code : {kEnemy1, kEnemy5, kEnemy6b}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " code " + std::to_string(code));
      world(30, c.row == 0 ? 24 : 27, 0);
      for (u32 i = 0; i < c.table.size(); ++i)
        dh::set_ram32(ram::EnemyKeyTable + 4 * i, c.table[i]);
      cell(c.row, c.col, code);
      scan();
      EXPECT_EQ(dh::ram32(ram::EnemyCount), c.made);
    }
  }
}

// ---- Never twice --------------------------------------------------------------

// A full scan, then the one-column scans of the play loop moving the window
// right over the same cells: an object is made once while it lives, and a
// killed enemy, a collected pickup or a spent kind-2 platform never again.
TEST(Spawner, ACellNeverSpawnsTwiceWhileItsObjectLives) {
  world(60, 27, 0);
  cell(12, 21, kEnemy1);
  cell(13, 22, kEnemy5);
  cell(14, 21, kPlatform2);
  cell(15, 22, kPlatform1);
  cell(16, 21, kPickup1);
  scan();
  EXPECT_EQ(dh::ram32(ram::EnemyCount), 2u);
  EXPECT_EQ(dh::ram32(ram::PlatformCount), 2u);
  EXPECT_EQ(dh::ram32(ram::PickupCount), 1u);
  // Origins 1 and 2 with a step of 1 scan map columns 21 and 22 again
  // (window column 20), origin 19 with a step of -1 column 21 (window
  // column 2); then the whole window once more.
  for (u32 origin : {1u, 2u}) {
    dh::set_ram32(ram::SpawnColumnOrigin, origin);
    scan(1);
  }
  dh::set_ram32(ram::SpawnColumnOrigin, 19);
  scan(-1);
  dh::set_ram32(ram::SpawnColumnOrigin, 0);
  scan();
  EXPECT_EQ(dh::ram32(ram::EnemyCount), 2u);
  EXPECT_EQ(dh::ram32(ram::PlatformCount), 2u);
  EXPECT_EQ(dh::ram32(ram::PickupCount), 1u);
}

TEST(Spawner, KilledCollectedOrSpentObjectsDoNotComeBack) {
  world(60, 27, 0);
  cell(12, 21, kEnemy3);
  cell(14, 21, kPlatform2);
  cell(15, 22, kPlatform1);
  cell(16, 21, kPickup1);
  scan();
  ASSERT_EQ(dh::ram32(ram::EnemyCount), 1u);
  ASSERT_EQ(dh::ram32(ram::PlatformCount), 2u);
  ASSERT_EQ(dh::ram32(ram::PickupCount), 1u);
  // What the list updates do when the player kills, spends or collects:
  // the cell's key goes into the key table and the record leaves the list.
  dh::set_ram32(ram::EnemyKeyTable, enemy(0, ram::enemy::CellKey));
  dh::set_ram32(ram::PlatformKeyTable, platform(0, ram::platform::CellKey));
  dh::set_ram32(ram::PickupKeyTable, pickup(0, ram::pickup::CellKey));
  dh::set_ram32(ram::EnemyCount, 0);
  dh::set_ram32(ram::PickupCount, 0);
  dh::set_ram32(ram::PlatformCount, 0);
  dh::set_ram32(ram::SpawnColumnOrigin, 1);
  scan(1);  // map column 21
  dh::set_ram32(ram::SpawnColumnOrigin, 2);
  scan(1);  // map column 22
  // Only the kind-1 platform, which no key table keeps away, comes back.
  EXPECT_EQ(dh::ram32(ram::EnemyCount), 0u);
  EXPECT_EQ(dh::ram32(ram::PickupCount), 0u);
  ASSERT_EQ(dh::ram32(ram::PlatformCount), 1u);
  EXPECT_EQ(platform(0, ram::platform::Kind), 1u);
}

TEST(Spawner, ADuplicateOfAnyKindRefusesTheCell) {
  // Records already in the lists that hold the cell's key, whatever kind.
  const u32 key = 10 * 30 + 4;
  for (u8 code : {kEnemy1, kEnemy4, kEnemy6a, kPlatform1, kPlatform2, kPlatform3, kPickup1}) {
    SCOPED_TRACE(int(code));
    world(30, 27, 0);
    dh::set_ram32(ram::EnemyCount, 3);
    dh::set_ram32(ram::PlatformCount, 3);
    dh::set_ram32(ram::PickupCount, 3);
    dh::set_ram32(ram::EnemyList + 2 * ram::EnemySize + ram::enemy::CellKey, key);
    dh::set_ram32(ram::PlatformList + 1 * ram::PlatformSize + ram::platform::CellKey, key);
    dh::set_ram32(ram::PickupList + 2 * ram::PickupSize + ram::pickup::CellKey, key);
    cell(10, 4, code);
    scan();
    EXPECT_EQ(dh::ram32(ram::EnemyCount), 3u);
    EXPECT_EQ(dh::ram32(ram::PlatformCount), 3u);
    EXPECT_EQ(dh::ram32(ram::PickupCount), 3u);
  }
}

// ---- Full lists (the game wrote past them) -------------------------------------

TEST(Spawner, AFullListRefusesTheRecordAndKeepsItsCount) {
  struct Case {
    u8 code;
    u32 count_address, room, after_list;
  };
  const Case cases[] = {
      {kEnemy1, ram::EnemyCount, ram::EnemyRoom, ram::EnemyList + ram::EnemyRoom * ram::EnemySize},
      {kEnemy5, ram::EnemyCount, ram::EnemyRoom, ram::EnemyList + ram::EnemyRoom * ram::EnemySize},
      {kEnemy6b, ram::EnemyCount, ram::EnemyRoom, ram::EnemyList + ram::EnemyRoom * ram::EnemySize},
      {kPickup1, ram::PickupCount, ram::PickupRoom,
       ram::PickupList + ram::PickupRoom * ram::PickupSize},
      {kPlatform1, ram::PlatformCount, ram::PlatformRoom,
       ram::PlatformList + ram::PlatformRoom * ram::PlatformSize},
      {kPlatform2, ram::PlatformCount, ram::PlatformRoom,
       ram::PlatformList + ram::PlatformRoom * ram::PlatformSize},
      {kPlatform4, ram::PlatformCount, ram::PlatformRoom,
       ram::PlatformList + ram::PlatformRoom * ram::PlatformSize},
  };
  for (const Case& c : cases) {
    for (u32 count : {c.room - 1, c.room, c.room + 3}) {
      SCOPED_TRACE(std::to_string(c.code) + " count " + std::to_string(count));
      world(30, 27, 0);
      dh::set_ram32(c.count_address, count);
      // Where the record past the room would go: the variables after the
      // list (the block map pointer after the enemies, CurrentSlot and the
      // pickup key table after the platforms). A pattern that must stay.
      const u32 bytes = c.count_address == ram::EnemyCount    ? ram::EnemySize
                        : c.count_address == ram::PickupCount ? ram::PickupSize
                                                              : ram::PlatformSize;
      for (u32 k = 0; k < bytes; k += 4) dh::set_ram32(c.after_list + k, 0xA5A50000u + k);
      cell(10, 4, c.code);
      scan();
      EXPECT_EQ(dh::ram32(c.count_address), count < c.room ? count + 1 : count);
      for (u32 k = 0; k < bytes; k += 4) {
        if (c.after_list + k == ram::SpawnRowStep) continue;  // every scan clears it
        EXPECT_EQ(dh::ram32(c.after_list + k), 0xA5A50000u + k) << std::hex << c.after_list + k;
      }
    }
  }
}

// ---- Charges -------------------------------------------------------------------

// A piece that ends the chain where the scan would go on.
void chain_end() {}

// The charges of one mul32 call, which come on top of a piece's own (its
// JSR included).
u32 mul32_cycles() {
  world(30, 27, 0);
  dh::push_args({10, 30});
  return dh::run_native(&game::mul32);
}

constexpr u32 kFrame = 0xFFF000;  // frame_base of the hand-made frame

// A window column 20 frame on map row 10 with the map of width 30.
void hand_made_frame(u32 enemies, std::vector<u32> keys, const DispatchEntry* table, u32 count,
                     const FixtureImage& image = fg::image()) {
  world(30, 27, 0, table, count, image);
  g_regs.a[7] = kFrame;
  dh::set_ram32(kFrame + ram::spawn_frame::ColumnOffset, 20);
  dh::set_ram32(kFrame + ram::spawn_frame::ColumnCount, 1);
  dh::set_ram32(kFrame + ram::spawn_frame::RowCount, 24);
  g_regs.a[6] = 10;
  g_regs.d[5] = 0xABCD0000;
  dh::set_ram32(ram::EnemyCount, enemies);
  for (u32 i = 0; i < enemies; ++i)
    dh::set_ram32(ram::EnemyList + ram::EnemySize * i + ram::enemy::CellKey, 1000 + i);
  for (u32 i = 0; i < keys.size(); ++i) dh::set_ram32(ram::EnemyKeyTable + 4 * i, keys[i]);
}

TEST(Spawner, EnemySetsSevenToNineChargeTheStatedCycles) {
  const u32 m = mul32_cycles();
  u32 count = 0;
  const DispatchEntry* table = dh::production_with({{0x00C406, 0, &chain_end}}, &count);
  const u32 key = 10 * 30 + 20;
  std::vector<u32> fifty(50, 7);
  std::vector<u32> found = {1, 2, key};
  const u32 creation[3] = {572, 560, 558};
  const NativeRoutine checks[3] = {&game::spawn_set7_check, &game::spawn_set8_check,
                                   &game::spawn_set9_check};
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(7 + s);
    // The stated example: three other keys, a free fourth entry, two live
    // enemies: 134 + 3 x 100 + 64 in the check part, then
    // 56 + 134 + 2 x 152 + 20 + the creation in the append part.
    hand_made_frame(2, {1, 2, 3}, table, count);
    EXPECT_EQ(dh::run_native(checks[s], dh::Kind::kJump),
              134 + 3 * 100 + 64 + 56 + 134 + 2 * 152 + 20 + creation[s] + 3 * m);
    EXPECT_EQ(dh::ram32(ram::EnemyCount), 3u);
    EXPECT_EQ(g_regs.a[7], kFrame);
    // Empty lists: no duplicate test.
    hand_made_frame(0, {}, table, count);
    EXPECT_EQ(dh::run_native(checks[s], dh::Kind::kJump),
              134 + 64 + 56 + 20 + creation[s] + 2 * m);
    // A full key table without the key: 50 entries, 4 more in the head.
    hand_made_frame(0, fifty, table, count);
    EXPECT_EQ(dh::run_native(checks[s], dh::Kind::kJump),
              134 + 50 * 100 + 56 + 4 + 20 + creation[s] + 2 * m);
    // Listed at entry 2: the skip part, then the duplicate test over one
    // enemy, and no creation.
    hand_made_frame(1, found, table, count);
    EXPECT_EQ(dh::run_native(checks[s], dh::Kind::kJump),
              134 + 2 * 100 + 42 + 14 + 56 + 134 + 152 + 20 + 2 * m);
    EXPECT_EQ(dh::ram32(ram::EnemyCount), 1u);
  }
}

TEST(Spawner, ScanStepsAndReturnChargeTheStatedCycles) {
  u32 count = 0;
  const DispatchEntry* table = dh::production_with(
      {{0x00B224, 0, &chain_end}, {0x00C416, 0, &chain_end}, {0x00B1E6, 0, &chain_end},
       {0x00C428, 0, &chain_end}},
      &count);
  for (u32 column : {0u, 21u, 22u, 0xFFFFu}) {
    hand_made_frame(0, {}, table, count);
    dh::set_ram32(kFrame + ram::spawn_frame::ColumnCount, 23);
    g_regs.d[5] = 0x12340000u | column;
    g_regs.a[3] = 0x00FF2100;
    EXPECT_EQ(dh::run_native(&game::spawn_next_cell, dh::Kind::kJump), 50u);
    EXPECT_EQ(g_regs.d[5], 0x12340000u | ((column + 1) & 0xFFFF));
    EXPECT_EQ(g_regs.a[3], 0x00FF2101u);
  }
  for (u16 row : {u16(0), u16(22), u16(23)}) {
    hand_made_frame(0, {}, table, count);
    dh::set_ram16(kFrame + ram::spawn_frame::RowIndex, row);
    EXPECT_EQ(dh::run_native(&game::spawn_next_row, dh::Kind::kJump), 62u);
    EXPECT_EQ(dh::ram16(kFrame + ram::spawn_frame::RowIndex), row + 1);
  }
  hand_made_frame(0, {}, table, count);
  for (u32 r = 0; r < 11; ++r) dh::set_ram32(kFrame + 4 * r, kSaved[r]);
  EXPECT_EQ(dh::run_native(&game::spawn_return, dh::Kind::kJump), 124u);
  EXPECT_EQ(g_regs.a[7], kFrame + 64);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(g_regs.d[2 + r], kSaved[r]);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(g_regs.a[2 + r], kSaved[6 + r]);
}

// Each case entry on its own, against its 68000 version: both run from the
// cell switch's jump to the end of the case (the interpreter stops at an RTS
// placed where spawn_next_cell would go on).
TEST(Spawner, EachCaseMatchesItsCodeOnItsOwn) {
  static FixtureImage image = fg::image();
  image.put16(0x00C406, 0x4E75);  // RTS
  u32 count = 0;
  const DispatchEntry* table = dh::production_with({{0x00C406, 0, &chain_end}}, &count);
  std::mt19937 rng(1024);
  for (int round = 0; round < 40; ++round) {
    for (u32 i = 1; i < 15; ++i) {
      const u32 entry = fg::kSpawnCases[i];
      SCOPED_TRACE(std::to_string(round) + " case " + std::to_string(i));
      hand_made_frame(rng() % 22, {}, table, count, image);
      g_regs.a[6] = rng() % 27;
      g_regs.d[5] = (rng() & 0xFFFF0000u) | (rng() % 23);
      dh::set_ram32(ram::SpawnColumnOrigin, rng() % 8);
      dh::set_ram32(ram::SpawnRowOrigin, rng() % 8);
      dh::set_ram32(kFrame + ram::spawn_frame::RowOffset, rng() % 3 ? 0u : 20u);
      dh::set_ram16(kFrame + ram::spawn_frame::RowIndex, u16(rng() % 24));
      dh::set_ram32(ram::LevelNumber, 1 + rng() % 12);
      dh::set_ram32(ram::PickupCount, rng() % 27);
      dh::set_ram32(ram::PlatformCount, rng() % 42);
      const u32 cells = 30 * 27;
      for (u32 k = 0; k < 20; ++k)
        dh::set_ram32(ram::EnemyList + ram::EnemySize * k + ram::enemy::CellKey, rng() % cells);
      for (u32 k = 0; k < 40; ++k)
        dh::set_ram32(ram::PlatformList + ram::PlatformSize * k + ram::platform::CellKey,
                      rng() % cells);
      for (u32 k = 0; k < 25; ++k)
        dh::set_ram32(ram::PickupList + ram::PickupSize * k + ram::pickup::CellKey, rng() % cells);
      for (u32 table_address : {ram::EnemyKeyTable, ram::PlatformKeyTable, ram::PickupKeyTable})
        for (u32 k = 0, n = rng() % 52; k < n && k < 50; ++k)
          dh::set_ram32(table_address + 4 * k, rng() % 9 ? rng() % cells : 0xFFFFFFFFu);
      const dh::Outcome o = dh::run(entry, dispatch_lookup(entry), dh::Kind::kJump);
      ASSERT_EQ(o.difference, "");
      ASSERT_EQ(o.native->regs.a[7], kFrame);
    }
  }
}

// ---- Nesting ------------------------------------------------------------------

u32 g_depth = 0;
uintptr_t g_stack_at_return = 0;
void count_frame(u32, u32, void* user) { ++*static_cast<u32*>(user); }
void spawn_return_measured() {
  g_depth = 0;
  dispatch_frames_walk(&count_frame, &g_depth);
  volatile char here = 0;
  g_stack_at_return = reinterpret_cast<uintptr_t>(&here);
  game::spawn_return();
}

TEST(Spawner, EveryCellNestsOneDispatchLevelUntilTheReturn) {
  u32 count = 0;
  const DispatchEntry* table =
      dh::production_with({{0x00C428, 0, &spawn_return_measured}}, &count);
  u32 depth[2], jumps[2];
  uintptr_t stack[2];
  for (int one_column = 0; one_column < 2; ++one_column) {
    world(40, 27, 3, table, count);
    cell(10, 23, kEnemy1);
    dh::set_ram32(ram::SpawnColumnStep, one_column ? 1 : 0);
    const u32 before = computed_jump_count;
    dh::run_native(&game::spawn_map_objects);
    stack[one_column] = g_stack_at_return;
    jumps[one_column] = computed_jump_count - before;
    depth[one_column] = g_depth;
    EXPECT_TRUE(caller_registers_kept(g_regs));
    EXPECT_EQ(dispatch_frames_head(), nullptr);  // every level has ended
    EXPECT_EQ(dh::ram32(ram::EnemyCount), 1u);
  }
  EXPECT_EQ(jumps[0], 552u);
  EXPECT_EQ(jumps[1], 24u);
  // The frames open at the return: the call's own plus one per cell.
  EXPECT_EQ(depth[0], 1u + 552u);
  EXPECT_EQ(depth[1], 1u + 24u);
  // The native stack the 528 extra levels take: far inside the game
  // fiber's stack and its guard.
  const uintptr_t used = stack[1] - stack[0];
  EXPECT_GT(used, 528u * 16);
  EXPECT_LT(used * 4, kStackGuardLimit);
  std::printf("[ figures ] 528 dispatch levels: %zu bytes of native stack\n", size_t(used));
}

// ---- Against the 68000 version ------------------------------------------------

TEST(Spawner, MatchesItsCodeFromRandomWorlds) {
  std::mt19937 rng(24);
  const u8 codes[] = {0, 0, 0, 0, 0, 0, 1, 6, 18, 200, kPlatform1, kPlatform2, kPlatform3,
                      kPlatform4, kPickup1, kPickup2, kPickup3, kEnemy1, kEnemy2, kEnemy3,
                      kEnemy4, kEnemy5, kEnemy6a, kEnemy6b};
  for (int round = 0; round < 60; ++round) {
    const bool big = rng() % 2;
    const u32 width = big ? 260 : 19 + rng() % 30;
    const u32 rows = big ? 27 : (rng() % 3 ? 15 : 24 + rng() % 4);
    world(width, rows, rng() % (width + 4));
    for (u32 i = 0; i < width * 28; ++i) dh::set_ram8(kMap + i, codes[rng() % sizeof codes]);
    dh::set_ram32(ram::LevelNumber, 1 + rng() % 12);
    dh::set_ram32(ram::SpawnRowOrigin, rng() % 8);
    const s32 steps[] = {0, 0, 1, -1, 2};
    dh::set_ram32(ram::SpawnRowStep, rng() % 6 ? 0u : u32(steps[rng() % 5]));
    dh::set_ram32(ram::SpawnColumnStep, u32(steps[rng() % 5]));
    // Lists part full of records of cells around the window, key tables
    // with a few keys and sometimes end marks.
    auto keys = [&](u32 table, u32 end_mark) {
      for (u32 i = 0, n = rng() % 20; i < n; ++i)
        dh::set_ram32(table + 4 * i, rng() % 7 ? rng() % (width * rows) : end_mark);
    };
    keys(ram::EnemyKeyTable, 0);
    keys(ram::PlatformKeyTable, 0);
    keys(ram::PickupKeyTable, rng() % 2 ? 0u : 0xFFFFFFFFu);
    dh::set_ram32(ram::EnemyCount, rng() % 22);
    dh::set_ram32(ram::PickupCount, rng() % 27);
    dh::set_ram32(ram::PlatformCount, rng() % 42);
    for (u32 i = 0; i < 20; ++i)
      dh::set_ram32(ram::EnemyList + ram::EnemySize * i + ram::enemy::CellKey,
                    rng() % (width * rows));
    for (u32 i = 0; i < 40; ++i)
      dh::set_ram32(ram::PlatformList + ram::PlatformSize * i + ram::platform::CellKey,
                    rng() % (width * rows));
    for (u32 i = 0; i < 25; ++i)
      dh::set_ram32(ram::PickupList + ram::PickupSize * i + ram::pickup::CellKey,
                    rng() % (width * rows));
    const dh::Outcome o = dh::run(kEntry, &game::spawn_map_objects);
    ASSERT_EQ(o.difference, "") << "round " << round;
    ASSERT_EQ(s64(o.native_cycles), o.path_cycles) << "round " << round;
    ASSERT_TRUE(caller_registers_kept(o.native->regs));
  }
}

}  // namespace
