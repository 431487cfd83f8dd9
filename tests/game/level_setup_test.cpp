// Setting up an attempt at a level: the lists emptied, the slots reset, the
// key tables cleared, the map of every level and sub-area, the restart from a
// checkpoint, the set-up chain and plane B, with the charges of every step.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "game/kit/gen.h"
#include "game/level_setup/level_start.h"
#include "game/system/routines.h"
#include "game/ram.h"
#include "runtime/engine/scheduler.h"
#include "runtime/engine/tick_types.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/frame_runner.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/level_start_image.h"

namespace {

// Entry address of the set-up routine. dh::run starts its interpreted side here, and the
// fixture-game test maps game::setup_level to this address in its dispatch table.
constexpr u32 kSetupLevel = 0x00CC0E;
// The addresses below are the set-up's callees. prepare maps each one to record<> so that a run
// logs the call instead of doing its work, and calls_to filters the log by these addresses.
constexpr u32 kResetPlayerSlot = 0x006CA0;
constexpr u32 kRemovePickup = 0x00707C;
constexpr u32 kRemoveEnemy = 0x00769E;
constexpr u32 kRemoveEnemyShot = 0x007BA0;
constexpr u32 kRemovePlayerShot = 0x007C3C;
constexpr u32 kRemovePlatform = 0x0080D0;
constexpr u32 kExpandBlockArea = 0x00B0AC;
constexpr u32 kSpawnMapObjects = 0x00B158;
constexpr u32 kSelectLevelStart = 0x00C432;
constexpr u32 kLoadLevelGraphics = 0x00D48A;
constexpr u32 kClearPlanes = 0x00DC94;
constexpr u32 kPutTileMapDma = 0x002226;

// ---- Recording callees ----------------------------------------------------

struct Call {
  // One logged call holds the callee address, the return address at the top of the stack, the six
  // longs above it as arguments, and CheckpointRestart as read at the moment of the call.
  u32 target;
  u32 ret;
  u32 arg[6];
  u32 restart;  // CheckpointRestart as the callee sees it
};
// Calls in the order they were made. prepare clears it after loading, so each run starts with an
// empty log.
std::vector<Call> g_calls;

// Stub for callee kTarget. On entry sp points at the return address, so the arguments are read
// from sp+4 upward in steps of 4 without touching the stack.
template <u32 kTarget>
void record() {
  Call c{kTarget, dh::ram32(gen::sp()), {}, dh::ram32(ram::CheckpointRestart)};
  for (u32 i = 0; i < 6; ++i) c.arg[i] = dh::ram32(gen::sp() + 4 + 4 * i);
  g_calls.push_back(c);
}

// Keeps the logged calls to one target in their logged order; the result is empty if that target
// was never called.
std::vector<Call> calls_to(u32 target) {
  std::vector<Call> out;
  for (const Call& c : g_calls)
    if (c.target == target) out.push_back(c);
  return out;
}

// Entry state of one run. The defaults are level 2, result 0, every list empty, one player, slot
// state 0, checkpoint 0 and no used keys. The counts are signed so the negative case can be
// written into the same longs.
struct Entry {
  u32 level = 2;
  s32 result = 0;
  s32 pickups = 0, enemies = 0, enemy_shots = 0, player_shots = 0, platforms = 0;
  s32 players = 1;
  u32 state = 0;  // slot 0's state
  s32 checkpoint = 0;
  u32 keys[3] = {0, 0, 0};  // used keys at the front of the enemy, pickup, platform tables
};

// Loads the level-start image, with the callees stubbed when recording, then writes the entry
// state into RAM. Fields set to 9 are markers: a 9 after the run means the set-up left that field
// alone, which the restart and map tests check for.
void prepare(const Entry& e, bool recording) {
  if (recording) {
    u32 n = 0;
    const DispatchEntry* t = dh::production_with(
        {{kResetPlayerSlot, 0, &record<kResetPlayerSlot>},
         {kRemovePickup, 0, &record<kRemovePickup>},
         {kRemoveEnemy, 0, &record<kRemoveEnemy>},
         {kRemoveEnemyShot, 0, &record<kRemoveEnemyShot>},
         {kRemovePlayerShot, 0, &record<kRemovePlayerShot>},
         {kRemovePlatform, 0, &record<kRemovePlatform>},
         {kExpandBlockArea, 0, &record<kExpandBlockArea>},
         {kSpawnMapObjects, 0, &record<kSpawnMapObjects>},
         {kSelectLevelStart, 0, &record<kSelectLevelStart>},
         {kLoadLevelGraphics, 0, &record<kLoadLevelGraphics>},
         {kClearPlanes, 0, &record<kClearPlanes>},
         {kPutTileMapDma, 0, &record<kPutTileMapDma>}},
        &n);
    dh::load(dh::level_start_image(), t, n);
  } else {
    dh::load(dh::level_start_image());
  }
  g_calls.clear();
  // The sprite list as the game keeps it: empty, its pointer at the start.
  dh::set_ram32(ram::SpriteListWrite, ram::SpriteList);
  dh::set_ram16(ram::SpriteCount, 0);
  // Gives each data register a distinct filler, so d2 is 0x04040404 and d3 is 0x05050505;
  // run_recorded expects both unchanged after the set-up.
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x01010101u * u32(r + 2);
  // Sets address registers a0 to a6 0x40 apart, from 0x00FF3000 up to 0x00FF3180; a7 is not
  // written.
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF3000u + 0x40u * u32(r);
  dh::set_ram32(ram::LevelNumber, e.level);
  dh::set_ram32(ram::LevelResult, u32(e.result));
  dh::set_ram32(ram::PickupCount, u32(e.pickups));
  dh::set_ram32(ram::EnemyCount, u32(e.enemies));
  dh::set_ram32(ram::EnemyShotCount, u32(e.enemy_shots));
  dh::set_ram32(ram::PlayerShotCount, u32(e.player_shots));
  dh::set_ram32(ram::PlatformCount, u32(e.platforms));
  dh::set_ram32(ram::PlayerCount, u32(e.players));
  dh::set_ram32(ram::player_slot(0, ram::slot::State), e.state);
  dh::set_ram32(ram::CheckpointIndex, u32(e.checkpoint));
  dh::set_ram32(ram::CameraMinY, 9);
  dh::set_ram32(ram::StartCheckpoint, 9);
  dh::set_ram32(ram::PickupIndex, 9);
  dh::set_ram32(ram::EnemyIndex, 9);
  dh::set_ram32(ram::CheckpointRestart, 9);
  dh::set_ram32(ram::LeftScrollLock, 9);
  dh::set_ram32(ram::SubAreaFlag, 9);
  dh::set_ram8(ram::SubAreaMark, 9);
  // Each table gets e.keys[t] used entries 0x100+i, then a 0 as its first free entry, then 0x900+i
  // after that. With 3 used keys a table starts 0x100, 0x101, 0x102, 0, 0x904. When the count
  // reaches KeyTableLongs, no 0 is written.
  const u32 tables[3] = {ram::EnemyKeyTable, ram::PickupKeyTable, ram::PlatformKeyTable};
  for (u32 t = 0; t < 3; ++t)
    for (u32 i = 0; i < ram::KeyTableLongs; ++i)
      dh::set_ram32(tables[t] + 4 * i, i < e.keys[t] ? 0x100 + i : i == e.keys[t] ? 0 : 0x900 + i);
}

struct Measured {
  u32 cycles;
  u32 instructions;
};

// Runs the native set-up once over a recording load. It returns the cycles that run_native reports
// and the instructions counted across the run. The stubbed callees do no game work, so both counts
// measure the set-up itself.
Measured run_recorded(const Entry& e) {
  prepare(e, true);
  const u64 before = insn_count();
  const u32 sp = gen::sp();
  const u32 cycles = dh::run_native(&game::setup_level);
  EXPECT_EQ(gen::sp(), sp - 4);  // back at the return address
  EXPECT_EQ(gen::d(2), 0x04040404u);
  EXPECT_EQ(gen::d(3), 0x05050505u);
  return {cycles, u32(insn_count() - before)};
}

// ---- Charges ----------------------------------------------------------------

// The set-up's own charges as its description sums them.
u32 expected_cycles(const Entry& e) {
  // The base charge depends on the level: 1696 for level 1, 1704 for levels 2 to 12, and 1496 for
  // any other level, including 0 and 13.
  u32 c = e.level == 1 ? 1696 : e.level >= 2 && e.level <= 12 ? 1704 : 1496;
  // Each player slot past the first adds 134. A player count of zero or below takes 134 off
  // instead, so the negative-counts case comes to 1704 - 134 = 1570, and its negative pickups and
  // enemy shots add nothing.
  c += 134 * u32(e.players > 0 ? e.players - 1 : 0);
  if (e.players <= 0) c -= 134;
  c += 190 * u32(e.pickups > 0 ? e.pickups : 0) + 190 * u32(e.enemies > 0 ? e.enemies : 0);
  // The other three lists each charge a fixed 4 plus 112 per entry, and nothing when empty; for
  // example, 2 enemy shots give 4 + 224 = 228.
  for (s32 n : {e.enemy_shots, e.player_shots, e.platforms})
    if (n > 0) c += 4 + 112 * u32(n);
  // Each cleared key costs 108, but a table with all 50 keys used costs 22 less: 5400 - 22 = 5378.
  for (u32 k : e.keys) c += k == 50 ? 108 * 50 - 22 : 108 * k;
  if (e.result == 2 && e.level >= 1 && e.level <= 12) c += 160;
  // A slot in state 1 adds 86 for its restart when a checkpoint above 0 was reached, and 50
  // otherwise.
  if (e.state == 1) c += e.checkpoint > 0 ? 86 : 50;
  return c;
}

TEST(SetupLevel, StatedTotals) {
  // Runs levels 0 to 13 with every other field at its default, so each level shows only its base
  // charge.
  for (u32 level = 0; level <= 13; ++level) {
    Entry e;
    e.level = level;
    const Measured m = run_recorded(e);
    EXPECT_EQ(m.cycles, level == 1 ? 1696u : level >= 2 && level <= 12 ? 1704u : 1496u) << level;
  }
  struct Case {
    const char* name;
    Entry entry;
  };
  std::vector<Case> cases(12);
  cases[0] = {"three pickups", {}};
  cases[0].entry.pickups = 3;
  cases[1] = {"two enemies", {}};
  cases[1].entry.enemies = 2;
  cases[2] = {"shots and platforms", {}};
  cases[2].entry.enemy_shots = 2;
  cases[2].entry.player_shots = 1;
  cases[2].entry.platforms = 4;
  cases[3] = {"two players", {}};
  cases[3].entry.players = 2;
  cases[4] = {"keys", {}};
  cases[4].entry.keys[0] = 3;
  cases[4].entry.keys[2] = 1;
  cases[5] = {"full key table", {}};
  cases[5].entry.keys[1] = 50;
  cases[6] = {"sub-area of level 7", {}};
  cases[6].entry.level = 7;
  cases[6].entry.result = 2;
  cases[7] = {"sub-area of level 1", {}};
  cases[7].entry.level = 1;
  cases[7].entry.result = 2;
  cases[8] = {"restart, no checkpoint", {}};
  cases[8].entry.state = 1;
  cases[9] = {"restart at checkpoint 2", {}};
  cases[9].entry.state = 1;
  cases[9].entry.checkpoint = 2;
  cases[10] = {"negative counts", {}};
  cases[10].entry.enemy_shots = -3;
  cases[10].entry.pickups = -1;
  cases[10].entry.players = 0;
  cases[11] = {"everything", {}};
  // The aggregate order is level, result, the five counts, players, state, checkpoint and keys.
  // This case is a level-12 sub-area with 2 pickups, 1 enemy, 1 enemy shot, 2 player shots, 1
  // platform, 2 players, a restart at checkpoint 3 and key counts of 50, 4 and 7. expected_cycles
  // puts it at 9680.
  cases[11].entry = {12, 2, 2, 1, 1, 2, 1, 2, 1, 3, {50, 4, 7}};
  for (const Case& c : cases)
    EXPECT_EQ(run_recorded(c.entry).cycles, expected_cycles(c.entry)) << c.name;

  // The plain path of level 2 runs 124 of the 431 instructions; each
  // removed pickup adds 9, each further player slot 7, each cleared key 11.
  Entry plain;
  const u32 base = run_recorded(plain).instructions;
  EXPECT_EQ(base, 124u);
  Entry more = plain;
  more.pickups = 1;
  more.players = 2;
  more.keys[0] = 1;
  // One pickup, a second player slot and one cleared key together give 124 + 9 + 7 + 11 = 151
  // instructions.
  EXPECT_EQ(run_recorded(more).instructions, base + 9 + 7 + 11);
}

// ---- Calls ----------------------------------------------------------------------

TEST(SetupLevel, CallsInTheirOrderWithTheirArguments) {
  Entry e;
  e.pickups = 3;
  e.enemies = 1;
  e.enemy_shots = 2;
  e.player_shots = 1;
  e.platforms = 1;
  e.players = 2;
  run_recorded(e);
  struct Expect {
    u32 target, ret, arg0;
  };
  // Each call site has a single return address, so repeated entries with the same return come from
  // one loop per list. The slot resets receive slot 0 and then slot 1 as their first argument, and
  // the closing draw receives 0xE000.
  const Expect expected[] = {
      {kRemovePickup, 0x00CC38, 0},       {kRemovePickup, 0x00CC38, 0},
      {kRemovePickup, 0x00CC38, 0},       {kRemoveEnemy, 0x00CC74, 0},
      {kRemoveEnemyShot, 0x00CCAA, 0},    {kRemoveEnemyShot, 0x00CCAA, 0},
      {kRemovePlayerShot, 0x00CCD2, 0},   {kResetPlayerSlot, 0x00CD22, 0},
      {kResetPlayerSlot, 0x00CD22, 1},    {kRemovePlatform, 0x00CD4C, 0},
      {kClearPlanes, 0x00D442, 0},        {kSelectLevelStart, 0x00D446, 0},
      {kLoadLevelGraphics, 0x00D448, 0},  {kExpandBlockArea, 0x00D44C, 0},
      {kSpawnMapObjects, 0x00D450, 0},    {kPutTileMapDma, 0x00D47A, 0xE000},
  };
  ASSERT_EQ(g_calls.size(), std::size(expected));
  for (size_t i = 0; i < g_calls.size(); ++i) {
    EXPECT_EQ(g_calls[i].target, expected[i].target) << i;
    EXPECT_EQ(g_calls[i].ret, expected[i].ret) << i;
    // The first argument of the five map and graphics calls is not checked.
    if (expected[i].target != kClearPlanes && expected[i].target != kSelectLevelStart &&
        expected[i].target != kLoadLevelGraphics && expected[i].target != kExpandBlockArea &&
        expected[i].target != kSpawnMapObjects) {
      EXPECT_EQ(g_calls[i].arg[0], expected[i].arg0) << i;
    }
  }
  const Call& draw = g_calls.back();
  EXPECT_EQ(draw.arg[1], ram::PlaneTileBuffer);
  EXPECT_EQ(draw.arg[2], 0u);
  EXPECT_EQ(draw.arg[3], 0u);
  EXPECT_EQ(draw.arg[4], 44u);  // ROM word $0B40E6 of the fixture
  EXPECT_EQ(draw.arg[5], 40u);  // ROM word $0B40EA
  // The list counts, both indices and CameraMinY all end at 0, even though prepare set the counts
  // from the entry and the rest to 9.
  for (u32 a : {ram::PickupCount, ram::EnemyCount, ram::EnemyShotCount, ram::PlayerShotCount,
                ram::PlatformCount, ram::PickupIndex, ram::EnemyIndex, ram::CameraMinY})
    EXPECT_EQ(dh::ram32(a), 0u) << std::hex << a;
  EXPECT_EQ(dh::ram32(ram::CurrentSlot), 2u);
  EXPECT_EQ(dh::ram32(ram::ScrollUpLine), 74u);
}

TEST(SetupLevel, RestartFromTheLastCheckpoint) {
  struct Case {
    u32 state;
    s32 checkpoint;
    u32 restart_seen, start_checkpoint;
  };
  // Each case gives the state, the checkpoint, the CheckpointRestart the select-start callee
  // should see, and StartCheckpoint after the run. Only state 1 writes 1 before that call and
  // copies the checkpoint, with -1 becoming 0. The other states show the marker 9 to the callee
  // and end with StartCheckpoint at 0.
  const Case cases[] = {
      {1, 2, 1, 2}, {1, 0, 1, 0}, {1, -1, 1, 0}, {2, 2, 9, 0}, {0, 3, 9, 0},
  };
  for (const Case& c : cases) {
    Entry e;
    e.state = c.state;
    e.checkpoint = c.checkpoint;
    run_recorded(e);
    const std::vector<Call> start = calls_to(kSelectLevelStart);
    ASSERT_EQ(start.size(), 1u);
    // A state other than 1 writes nothing: the stale 9 of the entry shows.
    EXPECT_EQ(start[0].restart, c.restart_seen) << c.state << " " << c.checkpoint;
    EXPECT_EQ(dh::ram32(ram::StartCheckpoint), c.start_checkpoint) << c.state << " " << c.checkpoint;
    // CheckpointRestart is 0 after every case here, whether or not the run set it.
    EXPECT_EQ(dh::ram32(ram::CheckpointRestart), 0u);
  }
}

TEST(SetupLevel, KeyTablesClearedUpToTheirFirstFreeEntry) {
  Entry e;
  e.keys[0] = 3;
  e.keys[1] = 50;
  e.keys[2] = 0;
  run_recorded(e);
  for (u32 i = 0; i < 50; ++i) {
    // Enemy keys: three cleared, the 0 after them, later keys untouched.
    EXPECT_EQ(dh::ram32(ram::EnemyKeyTable + 4 * i), i < 4 ? 0u : 0x900 + i) << i;
    // With all 50 pickup keys used, the whole table is cleared.
    EXPECT_EQ(dh::ram32(ram::PickupKeyTable + 4 * i), 0u) << i;
    // The platform table starts with its free 0, so no entry is cleared and 0x900 + i remains from
    // index 1 on.
    EXPECT_EQ(dh::ram32(ram::PlatformKeyTable + 4 * i), i == 0 ? 0u : 0x900 + i) << i;
  }
}

// ---- Maps ----------------------------------------------------------------------

TEST(SetupLevel, MapsOfEveryLevelAndSubArea) {
  struct Maps {
    u32 block, codes, sub_block, sub_codes;
  };
  // One row per level from 1 to 12: the block map and tile-code map of the main area, then those
  // of the sub-area. Some levels share a sub-area pair, as levels 7 and 8 do.
  const Maps maps[12] = {
      {0x074CA8, 0x078380, 0x079EEC, 0x07A126}, {0x07A244, 0x07D91C, 0x07F488, 0x07F6C2},
      {0x07F7E0, 0x082EB8, 0x079EEC, 0x084A24}, {0x084B42, 0x08821A, 0x089D86, 0x089FC0},
      {0x08A0DE, 0x08D7B6, 0x08F322, 0x08F55C}, {0x08F67A, 0x092D52, 0x0948BE, 0x094AF8},
      {0x094C16, 0x0982EE, 0x08F322, 0x099E5A}, {0x099F78, 0x09D650, 0x08F322, 0x099E5A},
      {0x09F1BC, 0x0A2894, 0x089D86, 0x089FC0}, {0x0A4400, 0x0A7AD8, 0x0948BE, 0x094AF8},
      {0x0A9644, 0x0ACD1C, 0x0948BE, 0x094AF8}, {0x0AE888, 0x0B1F60, 0x079EEC, 0x0B3ACC},
  };
  for (u32 level = 0; level <= 13; ++level)
    for (s32 result : {0, 1, 2, 3}) {
      Entry e;
      e.level = level;
      e.result = result;
      prepare(e, true);
      // Seeds the map fields so that levels outside 1 to 12 can show them left as they were.
      dh::set_ram32(ram::BlockMap, 0x1111);
      dh::set_ram32(ram::TileCodeMap, 0x2222);
      dh::set_ram32(ram::MapWidth, 33);
      dh::set_ram32(ram::MapHeight, 44);
      dh::run_native(&game::setup_level);
      const bool in_table = level >= 1 && level <= 12;
      // Only result 2 selects the sub-area; results 0, 1 and 3 load the main maps.
      const bool sub = in_table && result == 2;
      const Maps m = in_table ? maps[level - 1] : Maps{0x1111, 0x2222, 0x1111, 0x2222};
      EXPECT_EQ(dh::ram32(ram::BlockMap), sub ? m.sub_block : m.block) << level << " " << result;
      EXPECT_EQ(dh::ram32(ram::TileCodeMap), sub ? m.sub_codes : m.codes) << level << " " << result;
      EXPECT_EQ(dh::ram32(ram::MapWidth), !in_table ? 33u : sub ? 19u : 260u) << level;
      EXPECT_EQ(dh::ram32(ram::MapHeight), !in_table ? 44u : sub ? 15u : 27u) << level;
      EXPECT_EQ(dh::ram32(ram::SubAreaFlag), sub ? 1u : 9u) << level << " " << result;
      EXPECT_EQ(dh::ram8(ram::SubAreaMark), sub ? 1u : 9u) << level << " " << result;
      EXPECT_EQ(dh::ram32(ram::LeftScrollLock), in_table ? 1u : 9u) << level;
      EXPECT_EQ(dh::ram32(ram::ScrollDownLock), in_table ? 0u : 1u) << level;
      if (in_table && !sub) {
        // The main tile-code map starts one word per cell after the block map of a 260 by 27 map.
        // For level 1, 0x078380 - 0x074CA8 = 14040 = 260 × 27 × 2.
        EXPECT_EQ(m.codes - m.block, 260u * 27u * 2u) << level;
      }
    }
}

// ---- Against the 68000 version ----------------------------------------------------

TEST(SetupLevel, AgreesWithThe68000Version) {
  // Six entries cover level 1, a level-7 sub-area with two players, level 13 outside the table,
  // counts, keys and a restart at checkpoint 2 on level 3, a restart on level 12 with result 3,
  // and result 4 on level 4.
  std::vector<Entry> cases(6);
  cases[0].level = 1;
  cases[1].level = 7;
  cases[1].result = 2;
  cases[1].players = 2;
  cases[2].level = 13;
  cases[3] = {3, 0, 2, 1, 1, 2, 1, 1, 1, 2, {2, 1, 0}};
  cases[4].level = 12;
  cases[4].result = 3;
  cases[4].state = 1;
  cases[4].checkpoint = 1;
  cases[5].level = 4;
  cases[5].result = 4;
  for (const Entry& e : cases) {
    prepare(e, false);
    // The list and slot routines as the fixture has them on both sides.
    u32 n = 0;
    const DispatchEntry* t = dh::production_without(
        {kResetPlayerSlot, kRemovePickup, kRemoveEnemy, kRemoveEnemyShot, kRemovePlayerShot,
         kRemovePlatform},
        &n);
    // dh::load below reloads the image, so the state prepare wrote is captured first and restored
    // once the new dispatch table is loaded.
    const dh::State entry = [] {
      dh::State s;
      dh::capture(&s);
      return s;
    }();
    dh::load(dh::level_start_image(), t, n);
    dh::restore(entry);
    // dh::run is given both kSetupLevel for the interpreter and game::setup_level for the native
    // side, and it reports the first difference between them; an empty string means they agree.
    const dh::Outcome o = dh::run(kSetupLevel, &game::setup_level);
    EXPECT_EQ(o.difference, "") << "level " << e.level << " result " << e.result;
    EXPECT_EQ(o.interp_exit_pc, dh::kReturnAddress);
  }
}

// ---- In the fixture game ----------------------------------------------------------

// play_level reduced to what the test looks at: the state the set-up handed
// over, then frames without end.
struct HandOver {
  // Filled only on the first call of waiting_play_level, from what the set-up left in RAM.
  bool seen = false;
  u32 level, block_map, width, row_origin, camera_max_y, x, y, scroll_up_line;
};
HandOver g_hand_over;

// Records the hand-over on its first call, then never returns. Each pass pushes a long 1, calls
// game::wait_frames through GEN_CALL and drops the argument by raising sp by 4, so the runner
// keeps getting frames.
void waiting_play_level() {
  if (!g_hand_over.seen) {
    g_hand_over = {true,
                   dh::ram32(ram::LevelNumber),
                   dh::ram32(ram::BlockMap),
                   dh::ram32(ram::MapWidth),
                   dh::ram32(ram::MapRowOrigin),
                   dh::ram32(ram::CameraMaxY),
                   dh::ram32(ram::player_slot(0, ram::slot::WorldX)),
                   dh::ram32(ram::player_slot(0, ram::slot::WorldY)),
                   dh::ram32(ram::ScrollUpLine)};
  }
  for (;;) {
    gen::push32(1);
    GEN_CALL(0x0B4106, 0x0B410C, 0x002DA4, &game::wait_frames, 20);
    gen::sp() += 4;
  }
}

TEST(SetupLevelInTheGame, TheFlowSetsUpLevelOne) {
  u32 n = 0;
  // Only three addresses are redirected: 0x003882 to waiting_play_level, and the select-start and
  // set-up addresses to their native routines. Everything else runs from the fixture image.
  const DispatchEntry* t = dh::production_with({{0x003882, 0, &waiting_play_level},
                                                 {kSelectLevelStart, 0, &game::select_level_start},
                                                 {kSetupLevel, 0, &game::setup_level}},
                                                &n);
  g_hand_over = {};
  fg::runner_boot(t, n);
  ASSERT_TRUE(fg::runner_frames(30));
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));  // title
  ASSERT_TRUE(fg::runner_frames(30));
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));  // pre-game picture
  // Allows up to 200 more single frames for the flow to reach the set-up and the hand-over.
  for (u32 i = 0; i < 200 && !g_hand_over.seen; ++i) ASSERT_TRUE(fg::runner_frames(1));
  ASSERT_TRUE(g_hand_over.seen);
  EXPECT_EQ(g_hand_over.level, 1u);
  // Level 1 reached through the game gets the same main block map as the first row of the map
  // table, with the 260-wide map.
  EXPECT_EQ(g_hand_over.block_map, 0x074CA8u);
  EXPECT_EQ(g_hand_over.width, 260u);
  EXPECT_EQ(g_hand_over.row_origin, 12u);
  EXPECT_EQ(g_hand_over.camera_max_y, 200u);
  EXPECT_EQ(g_hand_over.x, 64u);
  EXPECT_EQ(g_hand_over.y, 287u);
  EXPECT_EQ(g_hand_over.scroll_up_line, 74u);
  // Starting a new game also leaves CheckpointRestart at 0, as the direct restart tests do.
  EXPECT_EQ(fg::ram32(ram::CheckpointRestart), 0u);
  fg::runner_finish();
}

}  // namespace
