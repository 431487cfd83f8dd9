// Where an attempt at a level begins: the start cells of every level for a
// normal start, the sub-area, the return from it and the checkpoints, the
// view origins, camera, scroll and player positions derived from them, and
// the charges of every step. Against the 68000 version in the fixture game.
#include <gtest/gtest.h>

#include <vector>

#include "game/kit/gen.h"
#include "game/level_setup/level_start.h"
#include "game/ram.h"
#include "runtime/engine/scheduler.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/level_start_image.h"

namespace {

// Address of the 68000 routine that dh::run executes alongside game::select_level_start; the two
// runs must end in the same state.
constexpr u32 kSelectLevelStart = 0x00C432;

// Defaults describe a normal start of level 1 with one player and a 27-row map. prepare writes
// each field to its RAM word before a run.
struct Entry {
  u32 level = 1;
  s32 result = 0;
  u32 restart = 0;
  s32 checkpoint = 0;
  u32 map_height = 27;
  s32 players = 1;
  s32 column_origin = 0;  // MapColumnOrigin on entry
  s32 row_origin = 0;     // MapRowOrigin on entry
};

// Registers get distinct patterns and unused RAM gets markers (0x5555 and 0x7777), so any value
// the routine leaves alone shows up unchanged afterwards.
void prepare(const Entry& e) {
  dh::load(dh::level_start_image());
  // Each data register holds its number plus 2 in every byte, e.g. d2 = 0x04040404.
  // RegistersAndFlagsOnReturn expects d2-d7 and a2-a6 to come back with these values.
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x01010101u * u32(r + 2);
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF3000u + 0x40u * u32(r);
  dh::set_ram32(ram::LevelNumber, e.level);
  dh::set_ram32(ram::LevelResult, u32(e.result));
  dh::set_ram32(ram::CheckpointRestart, e.restart);
  dh::set_ram32(ram::CheckpointIndex, u32(e.checkpoint));
  dh::set_ram32(ram::MapHeight, e.map_height);
  dh::set_ram32(ram::PlayerCount, u32(e.players));
  dh::set_ram32(ram::MapColumnOrigin, u32(e.column_origin));
  // A marker value: when a start sets no column origin, StartCellsOfEveryLevel expects 0x5555 to
  // still be here.
  dh::set_ram32(ram::SpawnColumnOrigin, 0x5555);
  dh::set_ram32(ram::MapRowOrigin, u32(e.row_origin));
  for (u32 s = 0; s < 2; ++s) {
    // Fills both slots' 144 bytes as 36 longs of 0x7777, so any slot field the routine does not
    // write reads 0x7777.
    for (u32 f = 0; f < 144; f += 4) dh::set_ram32(ram::player_slot(s, f), 0x7777);
  }
}

// Reads the long as signed, so negative origins such as -2 or -9 compare as written in the tables.
s32 ram_s32(u32 address) { return s32(dh::ram32(address)); }

struct Result {
  u32 cycles;
  M68kRegisterFile regs;
};

// Both ways from the same entry state; the machine is left in the native
// run's end state.
Result run(const Entry& e) {
  prepare(e);
  // An empty difference means the native and 68000 runs ended in the same machine state.
  const dh::Outcome o = dh::run(kSelectLevelStart, &game::select_level_start);
  EXPECT_EQ(o.difference, "") << "level " << e.level << " result " << e.result;
  // Nothing is called, so the charges are the 68000 path's.
  EXPECT_EQ(s64(o.native_cycles), o.path_cycles) << "level " << e.level << " result " << e.result;
  return {o.native_cycles, o.native->regs};
}

// ---- The start cells --------------------------------------------------------

struct Cell {
  // Map cells of 16 pixels, as chosen_cell converts them from a slot's world position.
  s32 column, row;
};
struct LevelCells {
  Cell normal, result3, result4, cp[3];
  s32 offset;  // view row offset of a normal start
};
// The table of start cells; result4 {0, 0} where the level has no test.
const LevelCells kCells[12] = {
    {{5, 19}, {201, 5}, {0, 0}, {{69, 12}, {132, 8}, {198, 12}}, 7},
    {{5, 19}, {136, 7}, {0, 0}, {{71, 19}, {134, 14}, {199, 20}}, 6},
    {{5, 19}, {72, 5}, {0, 0}, {{71, 16}, {134, 11}, {196, 16}}, 6},
    {{6, 12}, {72, 21}, {138, 21}, {{70, 13}, {133, 17}, {198, 21}}, 3},
    {{6, 15}, {74, 21}, {138, 15}, {{68, 13}, {134, 17}, {198, 21}}, 3},
    {{6, 9}, {72, 5}, {134, 5}, {{70, 10}, {134, 10}, {198, 10}}, 6},
    {{6, 14}, {138, 19}, {201, 19}, {{70, 17}, {134, 17}, {198, 17}}, 3},
    {{6, 14}, {138, 19}, {201, 19}, {{69, 17}, {133, 13}, {197, 10}}, 3},
    {{6, 14}, {38, 5}, {138, 17}, {{70, 14}, {134, 14}, {198, 14}}, 6},
    {{6, 14}, {55, 8}, {138, 15}, {{70, 14}, {134, 10}, {198, 14}}, 6},
    {{6, 14}, {55, 8}, {138, 15}, {{70, 14}, {134, 14}, {198, 14}}, 3},
    {{6, 12}, {138, 4}, {138, 15}, {{70, 12}, {134, 12}, {198, 12}}, 6},
};

// The cell a start chooses, read back from slot 0's map position.
Cell chosen_cell() {
  // Inverse of the start placement. Level 1 normal has x = 64, giving (64 + 16) / 16 = 5, and y =
  // 287, giving (287 + 17) / 16 = 19, which is cell {5, 19}.
  const s32 x = ram_s32(ram::player_slot(0, ram::slot::WorldX));
  const s32 y = ram_s32(ram::player_slot(0, ram::slot::WorldY));
  return {(x + 16) / 16, (y + 17) / 16};
}

TEST(SelectLevelStart, StartCellsOfEveryLevel) {
  for (u32 level = 1; level <= 12; ++level) {
    const LevelCells& c = kCells[level - 1];
    struct Case {
      s32 result;
      u32 restart;
      s32 checkpoint;
      Cell expected;
    };
    // Rules covered: result 2 always starts at {6, 11}. Result 4 falls back to the normal cell on
    // levels 1-3. A restart of 1 with checkpoint 1-3 takes that checkpoint's cell. Checkpoint 0 or
    // 4 falls back to the normal cell.
    std::vector<Case> cases = {
        {0, 0, 0, c.normal},
        {2, 0, 0, {6, 11}},
        {3, 0, 0, c.result3},
        {4, 0, 0, level >= 4 ? c.result4 : c.normal},
        {1, 1, 1, c.cp[0]},
        {0, 1, 2, c.cp[1]},
        {0, 1, 3, c.cp[2]},
        {3, 1, 2, c.cp[1]},  // a checkpoint cell wins over a result cell
        {0, 1, 0, c.normal},
        {0, 1, 4, c.normal},
        {0, 2, 1, c.normal},  // only 1 counts as a restart
    };
    for (const Case& k : cases) {
      Entry e;
      e.level = level;
      e.result = k.result;
      e.restart = k.restart;
      e.checkpoint = k.checkpoint;
      run(e);
      const Cell got = chosen_cell();
      EXPECT_EQ(got.column, k.expected.column) << level << " " << k.result << " " << k.checkpoint;
      EXPECT_EQ(got.row, k.expected.row) << level << " " << k.result << " " << k.checkpoint;
      // The view row origin follows the cell and the level's offset.
      s32 offset = c.offset;
      // The sub-area always uses offset 3 and level 12's result 3 uses offset 12. For example,
      // level 12 result 3 gives row 4 + 12 - 14 = 2, and level 1 normal gives 19 + 7 - 14 = 12.
      if (k.result == 2) offset = 3;
      if (level == 12 && k.result == 3) offset = 12;
      EXPECT_EQ(ram_s32(ram::MapRowOrigin), k.expected.row + offset - 14) << level << " " << k.result;
      EXPECT_EQ(ram_s32(ram::SpawnRowOrigin), ram_s32(ram::MapRowOrigin));
      // A column origin is set only for results 3 and 4 and for a checkpoint restart. For level 2
      // result 4 it is the normal column 5 - 14 = -9.
      const bool columns = k.result == 3 || k.result == 4 || (k.restart == 1 && k.checkpoint != 0);
      EXPECT_EQ(ram_s32(ram::MapColumnOrigin), columns ? k.expected.column - 14 : 0) << level;
      // Without a column origin, SpawnColumnOrigin keeps prepare's marker, while MapColumnOrigin
      // reads 0, its entry value here.
      EXPECT_EQ(ram_s32(ram::SpawnColumnOrigin), columns ? k.expected.column - 14 : 0x5555) << level;
    }
  }
}

// ---- Worked examples ----------------------------------------------------------

TEST(SelectLevelStart, WorkedExamples) {
  struct Case {
    const char* name;
    Entry entry;
    Cell cell;
    s32 row_origin, column_origin, camera_y, camera_x;
    s32 x, screen_x, y, screen_y;
  };
  std::vector<Case> cases = {
      {"level 1, normal", {}, {5, 19}, 12, 0, 200, -8, 64, 64, 287, 87},
      {"level 1, sub-area", {}, {6, 11}, 0, 0, 8, -8, 80, 80, 159, 151},
      {"level 4, result 4, two players", {}, {138, 21}, 10, 124, 168, 1976, 2192, 216, 319, 151},
      {"level 12, checkpoint 2", {}, {134, 12}, 4, 120, 72, 1912, 2128, 216, 175, 103},
      {"level 12, result 3", {}, {138, 4}, 2, 124, 40, 1976, 2192, 216, 47, 7},
      {"level 1, result 3", {}, {201, 5}, -2, 187, -24, 2984, 3200, 216, 63, 87},
      {"level 1, sub-area with checkpoint 1", {}, {69, 12}, 1, 55, 24, 872, 1088, 216, 175, 151},
      {"level 2, result 4", {}, {5, 19}, 11, -9, 184, -152, 64, 216, 287, 103},
  };
  // The cases start from Entry's defaults and are adjusted by index here, so each index must match
  // the order of the names in the list above.
  cases[1].entry.result = 2;
  cases[1].entry.map_height = 15;
  cases[2].entry.level = 4;
  cases[2].entry.result = 4;
  cases[2].entry.players = 2;
  cases[3].entry.level = 12;
  cases[3].entry.restart = 1;
  cases[3].entry.checkpoint = 2;
  cases[4].entry.level = 12;
  cases[4].entry.result = 3;
  cases[5].entry.result = 3;
  cases[6].entry.result = 2;
  cases[6].entry.restart = 1;
  cases[6].entry.checkpoint = 1;
  cases[7].entry.level = 2;
  cases[7].entry.result = 4;
  for (const Case& c : cases) {
    run(c.entry);
    EXPECT_EQ(chosen_cell().column, c.cell.column) << c.name;
    EXPECT_EQ(chosen_cell().row, c.cell.row) << c.name;
    EXPECT_EQ(ram_s32(ram::MapRowOrigin), c.row_origin) << c.name;
    EXPECT_EQ(ram_s32(ram::MapColumnOrigin), c.column_origin) << c.name;
    EXPECT_EQ(ram_s32(ram::CameraY), c.camera_y) << c.name;
    EXPECT_EQ(ram_s32(ram::CameraX), c.camera_x) << c.name;
    // The camera's lowest point is 16 pixels per map row less 232. For 27 rows that is 432 - 232 =
    // 200, and for the sub-area's 15 rows it is 8.
    EXPECT_EQ(ram_s32(ram::CameraMaxY), s32(16 * c.entry.map_height) - 232) << c.name;
    EXPECT_EQ(dh::ram32(ram::ScrollX), 8u) << c.name;
    EXPECT_EQ(dh::ram32(ram::ScrollY), 8u) << c.name;
    EXPECT_EQ(dh::ram32(ram::CurrentSlot), u32(c.entry.players)) << c.name;
    // Throughout the table, CameraY = 16 × row origin + 8 and CameraX = 16 × column origin - 8,
    // and screen y = world y - CameraY (287 - 200 = 87). With a column origin set, screen x = x -
    // CameraX = 216 (2192 - 1976). Otherwise screen x equals world x, and field 52 keeps its
    // marker.
    const bool moved = c.screen_x == 216;
    for (s32 s = 0; s < c.entry.players; ++s) {
      const u32 slot = u32(s);
      // Each further slot starts 20 pixels to the right of the one before; all other fields match.
      EXPECT_EQ(ram_s32(ram::player_slot(slot, ram::slot::WorldX)), c.x + 20 * s) << c.name;
      EXPECT_EQ(ram_s32(ram::player_slot(slot, ram::slot::ScreenX)), c.screen_x) << c.name;
      EXPECT_EQ(ram_s32(ram::player_slot(slot, ram::slot::WorldY)), c.y) << c.name;
      EXPECT_EQ(ram_s32(ram::player_slot(slot, ram::slot::ScreenY)), c.screen_y) << c.name;
      EXPECT_EQ(dh::ram32(ram::player_slot(slot, 44)), 1u) << c.name;
      EXPECT_EQ(dh::ram32(ram::player_slot(slot, 40)), 0u) << c.name;
      EXPECT_EQ(dh::ram32(ram::player_slot(slot, ram::slot::State)), 0u) << c.name;
      EXPECT_EQ(dh::ram32(ram::player_slot(slot, 52)), moved ? 0u : 0x7777u) << c.name;
      EXPECT_EQ(dh::ram32(ram::player_slot(slot, 48)), 0x7777u) << c.name;  // untouched
    }
    if (c.entry.players == 1) {
      // With one player, slot 1 is never touched.
      EXPECT_EQ(dh::ram32(ram::player_slot(1, 0)), 0x7777u) << c.name;
    }
  }
}

// A level outside 1-12 takes cell {5, 19} and leaves MapRowOrigin as it was. The camera is then
// derived from the entry origins: 16 × -5 + 8 = -72 and 16 × 3 - 8 = 40.
TEST(SelectLevelStart, LevelsOutsideTheTableAndNoPlayers) {
  for (u32 level : {0u, 13u, 0xFFFFFFFFu}) {
    Entry e;
    e.level = level;
    e.row_origin = -5;
    e.column_origin = 3;
    run(e);
    EXPECT_EQ(chosen_cell().column, 5) << level;
    EXPECT_EQ(chosen_cell().row, 19) << level;
    EXPECT_EQ(ram_s32(ram::MapRowOrigin), -5);  // not written
    EXPECT_EQ(ram_s32(ram::SpawnRowOrigin), -5);
    EXPECT_EQ(ram_s32(ram::CameraY), -72);
    EXPECT_EQ(ram_s32(ram::CameraX), 40);
  }
  // A zero or negative player count writes no slot and leaves CurrentSlot at 0. The 1744 cycles
  // equal expected_cycles without the per-slot part.
  for (s32 players : {0, -1}) {
    Entry e;
    e.players = players;
    const Result r = run(e);
    EXPECT_EQ(dh::ram32(ram::CurrentSlot), 0u);
    EXPECT_EQ(dh::ram32(ram::player_slot(0, 0)), 0x7777u);
    // The working registers as the routine leaves them without a slot.
    EXPECT_EQ(r.regs.d[0], 0u);
    EXPECT_EQ(r.regs.d[1], 19u);
    EXPECT_EQ(r.regs.a[0], u32(-8));   // CameraX
    EXPECT_EQ(r.regs.a[1], 200u);      // CameraY
    EXPECT_EQ(r.cycles, 1744u);
  }
  // There is no lower bound: a map height of 0 gives a camera maximum of -232.
  Entry height;
  height.map_height = 0;
  run(height);
  EXPECT_EQ(ram_s32(ram::CameraMaxY), -232);
}

TEST(SelectLevelStart, RegistersAndFlagsOnReturn) {
  Entry e;
  e.players = 2;
  const Result r = run(e);
  for (int n = 2; n < 8; ++n) EXPECT_EQ(r.regs.d[n], 0x01010101u * u32(n + 2)) << n;
  for (int n = 2; n < 7; ++n) EXPECT_EQ(r.regs.a[n], 0x00FF3000u + 0x40u * u32(n)) << n;
  EXPECT_EQ(r.regs.d[0], 87u);  // the last slot's screen y
  EXPECT_EQ(r.regs.d[1], 2u);   // slots set
  // After the slot loop, a0 points at slot 1's start and a1 at slot 1's field 12.
  EXPECT_EQ(r.regs.a[0], ram::player_slot(1, 0));
  EXPECT_EQ(r.regs.a[1], ram::player_slot(1, 12));
  EXPECT_EQ(r.regs.sr & 0x1F, 0u);  // store of 2: not negative, not zero, X clear
}

// ---- Charges ------------------------------------------------------------------

// The routine's charges as its description sums them, step by step.
u32 expected_cycles(const Entry& e) {
  // Level 1 normal with one player: 536 + 132 + 72 + 528 + 84 + 32 + 244 + (168 + 20 + 364) + 116
  // = 2296. A second slot adds 364 + 8, for 2668.
  const u32 level = e.level;
  const bool in_table = level >= 1 && level <= 12;
  const bool cr = e.restart == 1;
  u32 c = 104 + 432;
  if (in_table) {
    const LevelCells& k = kCells[level - 1];
    // A table cell with a column above 127 costs 12 cycles, any other 8.
    auto cell = [](const Cell& x) { return x.column > 127 ? 12u : 8u; };
    c += level <= 2 ? 132 : level == 3 ? 136 : 176;
    if (e.result == 2) c += level == 1 ? 44 : level <= 3 ? 40 : 36;
    if (e.result == 3) c += cell(k.result3);
    if (e.result == 4 && level >= 4) c += cell(k.result4);
    if (cr) {
      c += 104;
      if (e.checkpoint >= 1 && e.checkpoint <= 3) c += cell(k.cp[e.checkpoint - 1]);
    }
  }
  c += 72;
  // Indexed by level, with index 0 used for every level outside 1-12.
  const u32 step4[13] = {452, 528, 412, 412, 380, 380, 448, 416, 452, 484, 524, 492, 600};
  c += step4[in_table ? level : 0];
  // The sub-area's offset 3 is a test of its own for level 1 and the levels
  // of offset 6; the levels of offset 3 need none (their offset is 3 anyway).
  const bool offset3 = level == 4 || level == 5 || level == 7 || level == 8 || level == 11;
  if (in_table && !offset3 && e.result == 2) c += 8;
  // Level 12's result 3 pays for the test that picks its offset 12.
  if (level == 12 && e.result == 3) c += 8;
  const bool returns = e.result == 3 || e.result == 4;
  c += 84;
  if (returns) {
    c += 56;
  } else {
    c += 32;
    if (cr) c += 30 + (e.checkpoint != 0 ? 56 : 0);
  }
  c += 244;
  if (e.players > 0) {
    c += 168 + 20;
    for (s32 s = 0; s < e.players; ++s) {
      // The cost per slot depends on the path: return cells, a restart with or without a
      // checkpoint, or a normal start. The second slot adds 8.
      c += returns ? 442 : cr ? (e.checkpoint == 0 ? 384 : 478) : 364;
      if (s == 1) c += 8;
    }
  }
  return c + 116;
}

// Typical cases are checked against both the formula and the run. The loops then compare the
// formula with the run on every combination, including levels 0 and 13, which lie outside the
// table.
TEST(SelectLevelStart, ChargesOfEveryPath) {
  struct Typical {
    const char* name;
    Entry entry;
    u32 cycles;
  };
  std::vector<Typical> typical = {
      {"level 1, one player", {}, 2296},   {"level 1, two players", {}, 2668},
      {"level 4", {}, 2192},               {"level 1 sub-area", {}, 2348},
      {"level 12 checkpoint 2", {}, 2728}, {"level 13", {}, 2088},
      {"no player", {}, 1744},
  };
  typical[1].entry.players = 2;
  typical[2].entry.level = 4;
  typical[3].entry.result = 2;
  typical[4].entry.level = 12;
  typical[4].entry.restart = 1;
  typical[4].entry.checkpoint = 2;
  typical[5].entry.level = 13;
  typical[6].entry.players = 0;
  for (const Typical& t : typical) {
    EXPECT_EQ(expected_cycles(t.entry), t.cycles) << t.name;
    EXPECT_EQ(run(t.entry).cycles, t.cycles) << t.name;
  }
  for (u32 level = 0; level <= 13; ++level)
    for (s32 result : {0, 2, 3, 4})
      for (u32 restart : {0u, 1u})
        for (s32 checkpoint : {0, 1, 2, 3, 4}) {
          // A checkpoint without a restart is never tested, since only a restart of 1 reads it.
          if (!restart && checkpoint) continue;
          for (s32 players : {1, 2}) {
            Entry e;
            e.level = level;
            e.result = result;
            e.restart = restart;
            e.checkpoint = checkpoint;
            e.players = players;
            EXPECT_EQ(run(e).cycles, expected_cycles(e))
                << level << " " << result << " " << restart << " " << checkpoint << " " << players;
          }
        }
}

}  // namespace
