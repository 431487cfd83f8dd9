// object_map_collision: an enemy against the tile-code map, case by case as
// the collision rules give them, and against its 68000 version from many
// random states.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/collision/routines.h"
#include "game/ram.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/world_fixture.h"

QVL_FIXTURE_BLOB(object_map_collision);

namespace {

// Where the interpreter starts the 68000 version, which dh::run runs side by side with
// game::object_map_collision.
constexpr u32 kEntry = 0x0089B6;
// Records are 104 bytes apart, so this is the second slot. Each test pushes its address as the
// routine's only argument.
constexpr u32 kRec = ram::EnemyList + 104;  // record 1

// A cell to write into the tile-code map before the run.
struct Cell {
  s32 row, column;
  u8 code;
};

// Inputs come first: kind, direction, pixel x and y, the rising flag and the map cells. Then come
// what the record should hold after one call, with map_result read from field 84 and rising from
// field 56.
struct Case {
  const char* what;
  u32 kind, dir;
  s32 x, y;
  u32 rising;
  std::vector<Cell> cells;
  s32 x_after, y_after;
  u32 dir_after, map_result, rising_after, mul32_calls;
};

// Width 16 and speed 2 throughout; rows and columns of 16 pixels.
const Case kCases[] = {
    {"floor lifts; a standing enemy turns at the ledge", 1, 0, 64, 36, 0, {{3, 4, 1}},
     64, 32, 1, 1, 0, 6},
    {"floor under the leading edge: no turn", 1, 0, 64, 36, 0, {{3, 4, 1}, {3, 5, 1}},
     64, 32, 0, 1, 0, 6},
    {"code 2 lifts but is no floor at the leading edge", 1, 0, 64, 36, 0, {{3, 4, 2}, {3, 5, 2}},
     64, 32, 1, 1, 0, 6},
    {"code 6 is floor for the lift and the ledge", 1, 0, 64, 36, 0, {{3, 4, 6}, {3, 5, 6}},
     64, 32, 0, 1, 0, 6},
    {"a wall while not standing only takes the step back", 1, 0, 64, 36, 0, {{2, 4, 1}},
     62, 36, 0, 0, 0, 6},
    {"a wall facing left steps forward again", 1, 1, 64, 36, 0, {{3, 4, 1}, {3, 5, 1}, {1, 4, 1}},
     66, 32, 0, 1, 0, 7},
    {"kind 5: no floor probe, turns at a wall without standing", 5, 0, 64, 36, 0,
     {{3, 4, 1}, {3, 5, 1}, {2, 4, 1}}, 62, 36, 1, 0, 0, 3},
    {"direction 1: the third floor cell is at pixel x + 38", 1, 1, 64, 36, 0, {{3, 6, 1}},
     64, 32, 0, 1, 0, 7},
    {"kind 2 facing left has no third cell and no ledge probe", 2, 1, 64, 36, 0, {{3, 6, 1}},
     64, 36, 1, 0, 0, 5},
    {"kind 3: floor row at y + 28, ledge row side + 3", 3, 0, 64, 36, 0, {{4, 4, 1}, {4, 5, 1}},
     64, 32, 0, 1, 0, 6},
    {"kind 3 turns where its ledge row is empty", 3, 0, 64, 36, 0, {{4, 4, 1}},
     64, 32, 1, 1, 0, 6},
    {"direction 2: no side probes; a ceiling turns it into 0", 1, 2, 64, 36, 1, {{2, 4, 1}},
     64, 36, 0, 0, 0, 5},
    {"wall then ceiling from direction 0", 1, 0, 64, 36, 1, {{2, 4, 1}},
     62, 36, 1, 0, 0, 8},
    {"no ceiling cell: rising stays", 1, 2, 64, 36, 1, {}, 64, 36, 2, 0, 1, 5},
    {"x = -1 lies in column -1, the last cell of the row before", 1, 2, -1, 36, 0,
     {{2, 19, 1}}, -1, 32, 2, 1, 0, 3},
    {"the lift is seen by the side probes", 1, 0, 64, 40, 0, {{3, 4, 1}, {3, 5, 1}, {1, 4, 1}},
     62, 36, 1, 1, 0, 6},
    {"kind 8 reads its floor at y + 4", 8, 2, 64, 36, 0, {{2, 4, 1}}, 64, 32, 2, 1, 0, 3},
};

// Reloads the world fixture, so every case starts from a fresh map. It then fills record 1 with
// the pattern 0x7700 + offset, so that untouched fields can be recognised. Last, it writes the
// case's fields over that pattern: x at 8, y at 12, kind at 16, direction at 24, width 16 at 28,
// speed 2 at 40 and rising at 56.
void place(const Case& c) {
  wf::load({WF_BLOB(object_map_collision)});
  for (u32 k = 0; k < 104; k += 4) dh::set_ram32(kRec + k, 0x7700u + k);
  dh::set_ram32(kRec + 8, u32(c.x));
  dh::set_ram32(kRec + 12, u32(c.y));
  dh::set_ram32(kRec + 16, c.kind);
  dh::set_ram32(kRec + 24, c.dir);
  dh::set_ram32(kRec + 28, 16);
  dh::set_ram32(kRec + 40, 2);
  dh::set_ram32(kRec + 56, c.rising);
  for (const Cell& cell : c.cells) wf::set_cell(cell.row, cell.column, cell.code);
}

TEST(ObjectMapCollision, StatedCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    place(c);
    dh::push_args({kRec});
    const dh::Outcome o = dh::run(kEntry, &game::object_map_collision);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(s32(dh::ram32(kRec + 8)), c.x_after);
    EXPECT_EQ(s32(dh::ram32(kRec + 12)), c.y_after);
    EXPECT_EQ(dh::ram32(kRec + 24), c.dir_after);
    EXPECT_EQ(dh::ram32(kRec + 84), c.map_result);
    EXPECT_EQ(dh::ram32(kRec + 56), c.rising_after);
    // Field 72 is cleared only when an enemy that was rising stops rising, as after a ceiling hit.
    // Otherwise it keeps its pattern.
    EXPECT_EQ(dh::ram32(kRec + 72), c.rising == 1 && c.rising_after == 0 ? 0u : 0x7700u + 72);
    EXPECT_TRUE(wf::callee_saved_kept(o.native->regs));
    // Only the stated fields change.
    for (u32 k = 0; k < 104; k += 4) {
      // Offsets 16, 28 and 40 were written by place and no longer hold the pattern. They are
      // skipped along with the fields the routine may change.
      const bool set = k == 8 || k == 12 || k == 16 || k == 24 || k == 28 || k == 40 ||
                       k == 56 || k == 72 || k == 84;
      if (set) continue;
      EXPECT_EQ(dh::ram32(kRec + k), 0x7700u + k) << k;
    }
  }
}

TEST(ObjectMapCollision, MatchesItsCodeFromRandomStates) {
  std::mt19937 rng(23);
  const u8 kCodes[] = {0, 0, 0, 1, 1, 2, 6, 3, 18};
  for (int round = 0; round < 300; ++round) {
    // Only the inputs matter here. The run is judged by its agreement with the 68000 version, not
    // by the zeroed expected fields.
    Case c{"random", 1, 0, 0, 0, 0, {}, 0, 0, 0, 0, 0, 0};
    const u32 kinds[] = {1, 2, 3, 4, 5, 6, 8, 9};
    c.kind = kinds[rng() % 8];
    c.dir = rng() % 4;
    // x runs from -8 to 271 and y from -8 to 191, so some enemies start at negative coordinates.
    c.x = s32(rng() % 280) - 8;
    c.y = s32(rng() % 200) - 8;
    c.rising = rng() % 2;
    place(c);
    for (u32 r = 0; r < wf::kMapRows; ++r)
      for (u32 col = 0; col < wf::kMapWidth; ++col)
        wf::set_cell(s32(r), s32(col), kCodes[rng() % sizeof kCodes]);
    // A width of 0-32 and a speed of 0-4 replace the 16 and 2 that place wrote.
    dh::set_ram32(kRec + 28, rng() % 33);
    dh::set_ram32(kRec + 40, rng() % 5);
    dh::push_args({kRec});
    const dh::Outcome o = dh::run(kEntry, &game::object_map_collision);
    ASSERT_EQ(o.difference, "") << "round " << round;
  }
}

}  // namespace

namespace {

// Every call is made from its fixed site: the return addresses pushed, for
// an enemy facing left and one facing right, both rising.
TEST(ObjectMapCollision, CallsFromTheStatedSites) {
  struct Site {
    u32 ret;
    u32 left, right;
  };
  const Site sites[] = {{0x0089E0, 1, 1}, {0x008A44, 1, 1}, {0x008A60, 1, 1}, {0x008A9A, 1, 0},
                        {0x008B16, 1, 0}, {0x008B30, 1, 0}, {0x008B96, 1, 0}, {0x008BE8, 0, 1},
                        {0x008C02, 0, 1}, {0x008C66, 0, 1}, {0x008CAA, 1, 1}, {0x008CC6, 1, 1}};
  // Direction 1 uses a site's left count and direction 0 its right count. Each run counts only the
  // calls whose pushed return address equals the site.
  for (u32 dir = 0; dir < 2; ++dir) {
    for (const Site& s : sites) {
      SCOPED_TRACE(testing::Message() << std::hex << s.ret << " direction " << dir);
      // The enemy is at x 64, y 36, kind 1, rising, on a map with no cells set.
      place({"", 1, dir, 64, 36, 1, {}, 0, 0, 0, 0, 0, 0});
      dh::push_args({kRec});
      const u32 calls = wf::calls_returning_to(s.ret, &game::object_map_collision);
      EXPECT_EQ(calls, dir == 1 ? s.left : s.right);
    }
  }
}

// D0 at the return: 1 when the enemy was not rising, the new direction after
// a ceiling hit.
TEST(ObjectMapCollision, WhatD0HoldsAtTheReturn) {
  struct T {
    u32 dir, rising;
    std::vector<Cell> cells;
    u32 d0;
  };
  // Traced: an enemy that is not rising gives 1 in either direction. A rising enemy under the
  // ceiling cell at row 2, column 4 goes from direction 0 to 1, or from direction 1 to 0.
  const T cases[] = {{0, 0, {}, 1}, {2, 0, {}, 1}, {0, 1, {{2, 4, 1}}, 1}, {1, 1, {{2, 4, 1}}, 0}};
  for (const T& t : cases) {
    place({"", 1, t.dir, 64, 36, t.rising, t.cells, 0, 0, 0, 0, 0, 0});
    dh::push_args({kRec});
    const dh::Outcome o = dh::run(kEntry, &game::object_map_collision);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native->regs.d[0], t.d0) << t.dir << " " << t.rising;
  }
}

}  // namespace
