// update_pickups: the clock, tiles, drawing window, blinking, pop-out motion
// against the map, removal band and kept keys as stated, and the routine
// against its 68000 version from random lists.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/objects/routines.h"
#include "game/ram.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/world_fixture.h"

QVL_FIXTURE_BLOB(update_pickups);
QVL_FIXTURE_BLOB(update_enemy_shots);  // the ROM screen offsets
QVL_FIXTURE_BLOB(world_remove);

namespace {

// The 68000 entry of update_pickups. dh::run compares the native routine against this code, and
// the call counting starts its range here.
constexpr u32 kEntry = 0x006D60;
// The screen offsets assumed by the sprite checks: a sprite's x word must be x + 128 - kOffX.
constexpr s32 kOffX = 8, kOffY = 16;

void load() {
  wf::load({WF_BLOB(update_pickups), WF_BLOB(update_enemy_shots), WF_BLOB(world_remove)});
  // The sprite slot counter starts at 1, like the play loop's fresh counter. A pickup that gets
  // drawn raises it to 2.
  dh::set_ram32(ram::SpriteSlotCounter, 1);
}

// Pickup records are 40 bytes each. Offset 0 holds the pickup's screen x, and put writes offsets 8
// through 36.
u32 rec(u32 i) { return ram::PickupList + 40 * i; }

struct P {
  u32 kind;
  s32 x, y;
  s32 collect, pop;
  u32 drift, key_on_remove, cell_key;
};

// put writes offsets 8 to 36 in P's field order and leaves offsets 0 and 4 as they were.
void put(u32 i, const P& p) {
  dh::set_ram32(rec(i) + 8, u32(p.x));
  dh::set_ram32(rec(i) + 12, u32(p.y));
  dh::set_ram32(rec(i) + 16, p.kind);
  dh::set_ram32(rec(i) + 20, u32(p.collect));
  dh::set_ram32(rec(i) + 24, p.cell_key);
  dh::set_ram32(rec(i) + 28, u32(p.pop));
  dh::set_ram32(rec(i) + 32, p.drift);
  dh::set_ram32(rec(i) + 36, p.key_on_remove);
}

struct Cell {
  s32 row, column;
  u8 code;
};

struct Case {
  const char* what;
  P p;
  u32 clock;  // before the call
  std::vector<Cell> cells;
  u32 tile;  // 0: no sprite
  bool removed;
  s32 x_after, y_after, pop_after, collect_after;
};

// The clock value is the one before the call, so "clock 30" starts at 29. Kind 1's tile changes as
// the clock reaches 30. Kind 2 alternates between 0x50F and 0x513 at 15 and 45, and the clock
// wraps from 59 to 0. The case names give positions relative to CameraX and CameraY. A falling
// pickup at x 100 and y 100 spans columns 6 and 7 and lands on row 7, so with cells 16 pixels wide
// a right drift also meets column 7.
const Case kCases[] = {
    {"kind 1, clock 29: first tile", {1, 100, 100, 0, 0, 0, 0, 0}, 28, {}, 0x4FB, false, 100, 100, 0, 0},
    {"kind 1, clock 30: second tile", {1, 100, 100, 0, 0, 0, 0, 0}, 29, {}, 0x4FF, false, 100, 100, 0, 0},
    {"kind 2, clock 14", {2, 100, 100, 0, 0, 0, 0, 0}, 13, {}, 0x50F, false, 100, 100, 0, 0},
    {"kind 2, clock 15", {2, 100, 100, 0, 0, 0, 0, 0}, 14, {}, 0x513, false, 100, 100, 0, 0},
    {"kind 2, clock 44", {2, 100, 100, 0, 0, 0, 0, 0}, 43, {}, 0x50F, false, 100, 100, 0, 0},
    {"kind 2, clock 45", {2, 100, 100, 0, 0, 0, 0, 0}, 44, {}, 0x513, false, 100, 100, 0, 0},
    {"kind 2, clock 0 after 59", {2, 100, 100, 0, 0, 0, 0, 0}, 59, {}, 0x50F, false, 100, 100, 0, 0},
    {"kind 3", {3, 100, 100, 0, 0, 0, 0, 0}, 40, {}, 0x517, false, 100, 100, 0, 0},
    {"collect count 51", {1, 100, 100, 50, 0, 0, 1, 0}, 0, {}, 0x503, false, 100, 100, 0, 51},
    {"collect count 57", {1, 100, 100, 56, 0, 0, 1, 0}, 0, {}, 0x50B, false, 100, 100, 0, 57},
    {"collect count 64", {1, 100, 100, 63, 0, 0, 1, 0}, 0, {}, 0x507, false, 100, 100, 0, 64},
    {"collect count 71: last sprite, then removed", {1, 100, 100, 70, 0, 0, 1, 0}, 0, {}, 0x507, true, 0, 0, 0, 0},
    {"kind 2 keeps counting and stays", {2, 100, 100, 80, 0, 0, 0, 0}, 0, {}, 0x50F, false, 100, 100, 0, 81},
    {"above the window: no sprite, count frozen", {1, 100, -35, 50, 0, 0, 0, 0}, 0, {}, 0, false, 100, -35, 0, 50},
    {"x = CameraX - 34 is drawn (and leaves)", {1, -34, 100, 0, 0, 0, 0, 0}, 0, {}, 0x4FB, true, 0, 0, 0, 0},
    {"x = CameraX + 322 is drawn", {1, 322, 100, 0, 0, 0, 0, 0}, 0, {}, 0x4FB, false, 322, 100, 0, 0},
    {"y = CameraY - 34 is drawn", {1, 100, -34, 0, 0, 0, 0, 0}, 0, {}, 0x4FB, false, 100, -34, 0, 0},
    {"y = CameraY + 280 is drawn, 281 is not", {1, 100, 281, 0, 0, 0, 0, 0}, 0, {}, 0, false, 100, 281, 0, 0},
    {"ScreenX -16 stays", {1, -16, 100, 0, 0, 0, 0, 0}, 0, {}, 0x4FB, false, -16, 100, 0, 0},
    {"ScreenX -17 goes", {1, -17, 100, 0, 0, 0, 0, 0}, 0, {}, 0x4FB, true, 0, 0, 0, 0},
    {"ScreenX 352 stays", {1, 352, 100, 0, 0, 0, 0, 0}, 0, {}, 0, false, 352, 100, 0, 0},
    {"ScreenX 353 goes", {1, 353, 100, 0, 0, 0, 0, 0}, 0, {}, 0, true, 0, 0, 0, 0},
    {"pop timer 181 is drawn", {3, 100, 100, 0, 181, 0, 0, 0}, 0, {{7, 6, 1}}, 0x517, false, 100, 100, 182, 0},
    {"pop timer 182 blinks off", {3, 100, 100, 0, 182, 0, 0, 0}, 0, {{7, 6, 1}}, 0, false, 100, 100, 183, 0},
    {"pop timer reaching 240 is removed", {3, 100, 100, 0, 239, 0, 0, 0}, 0, {{7, 6, 1}}, 0x517, true, 0, 0, 0, 0},
    {"rising 4 pixels", {2, 100, 100, 0, 1, 0, 0, 0}, 0, {}, 0x50F, false, 100, 96, 2, 0},
    {"rising into a code-1 cell stops at 25", {2, 100, 100, 0, 1, 0, 0, 0}, 0, {{5, 6, 1}}, 0x50F, false, 100, 96, 25, 0},
    {"code 2 does not stop a rise", {2, 100, 100, 0, 1, 0, 0, 0}, 0, {{5, 6, 2}}, 0x50F, false, 100, 96, 2, 0},
    {"drifting right on an odd timer", {2, 100, 100, 0, 2, 1, 0, 0}, 0, {}, 0x50F, false, 101, 96, 3, 0},
    {"drifting left on an odd timer", {2, 100, 100, 0, 2, 2, 0, 0}, 0, {}, 0x50F, false, 99, 96, 3, 0},
    {"no drift on an even timer", {2, 100, 100, 0, 3, 1, 0, 0}, 0, {}, 0x50F, false, 100, 96, 4, 0},
    {"timer 25: no vertical move", {2, 100, 100, 0, 24, 0, 0, 0}, 0, {}, 0x50F, false, 100, 100, 25, 0},
    {"falling 4 pixels", {2, 100, 100, 0, 26, 0, 0, 0}, 0, {}, 0x50F, false, 100, 104, 27, 0},
    {"landing on code 2 under the second cell", {2, 100, 100, 0, 26, 1, 0, 0}, 0, {{7, 7, 2}}, 0x50F, false, 100, 100, 27, 0},
    {"landing on code 6", {2, 100, 100, 0, 26, 0, 0, 0}, 0, {{7, 6, 6}}, 0x50F, false, 100, 100, 27, 0},
    {"code 3 is no floor", {2, 100, 100, 0, 26, 0, 0, 0}, 0, {{7, 6, 3}}, 0x50F, false, 100, 104, 27, 0},
};

// Each case runs both versions against each other. It also checks that callee-saved registers are
// kept, that the clock steps with its wrap, and that the first sprite's words match when a tile is
// expected.
TEST(Pickups, StatedCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    load();
    dh::set_ram32(ram::PickupAnimClock, c.clock);
    dh::set_ram32(ram::PickupCount, 1);
    put(0, c.p);
    for (const Cell& cell : c.cells) wf::set_cell(cell.row, cell.column, cell.code);
    const dh::Outcome o = dh::run(kEntry, &game::update_pickups);
    EXPECT_EQ(o.difference, "");
    EXPECT_TRUE(wf::callee_saved_kept(o.native->regs));
    EXPECT_EQ(dh::ram32(ram::PickupAnimClock), c.clock == 59 ? 0u : c.clock + 1);
    // This word counts the sprites written: 1 when the pickup is drawn, 0 when it is not.
    EXPECT_EQ(dh::ram16(0xFF0330), c.tile ? 1u : 0u);
    EXPECT_EQ(dh::ram32(ram::SpriteSlotCounter), c.tile ? 2u : 1u);
    if (c.tile) {
      EXPECT_EQ(dh::ram16(0xFF035E), 0x2000u | c.tile);
      EXPECT_EQ(dh::ram16(0xFF035C), 0x0501u);
      EXPECT_EQ(dh::ram16(0xFF0360), u16(c.p.x + 128 - kOffX));
    }
    EXPECT_EQ(dh::ram32(ram::PickupCount), c.removed ? 0u : 1u);
    if (!c.removed) {
      EXPECT_EQ(s32(dh::ram32(rec(0) + 8)), c.x_after);
      EXPECT_EQ(s32(dh::ram32(rec(0) + 12)), c.y_after);
      EXPECT_EQ(s32(dh::ram32(rec(0) + 28)), c.pop_after);
      EXPECT_EQ(s32(dh::ram32(rec(0) + 20)), c.collect_after);
      EXPECT_EQ(s32(dh::ram32(rec(0))), c.p.x);  // ScreenX from before the motion
    }
  }
}

// A pickup whose collect count goes from 70 to 71 is removed. If its remove flag is set, its cell
// key goes into the key table at the slot just past the used ones, so with 3 used it lands at slot
// 3. With all 50 slots used, nothing is written.
TEST(Pickups, RemovedCollectedPickupKeepsItsKey) {
  struct K {
    u32 key, key_on_remove;
    u32 used;  // longs of the table already used
    u32 slot_written;  // 99: none
  };
  // Key 0 with nothing used writes 0 into slot 0, which reads the same as no write.
  const K kKeys[] = {{1234, 1, 3, 3}, {0, 1, 0, 0}, {1234, 0, 0, 99}, {1234, 1, 50, 99}};
  for (const K& k : kKeys) {
    SCOPED_TRACE(testing::Message() << "key " << k.key << " used " << k.used);
    load();
    dh::set_ram32(ram::PickupCount, 1);
    put(0, {1, 100, 100, 70, 0, 0, k.key_on_remove, k.key});
    for (u32 j = 0; j < k.used; ++j) dh::set_ram32(ram::PickupKeyTable + 4 * j, 500 + j);
    const dh::Outcome o = dh::run(kEntry, &game::update_pickups);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(dh::ram32(ram::PickupCount), 0u);
    for (u32 j = 0; j < 50; ++j)
      EXPECT_EQ(dh::ram32(ram::PickupKeyTable + 4 * j),
                j == k.slot_written ? k.key : (j < k.used ? 500 + j : 0u)) << j;
    EXPECT_EQ(dh::ram32(ram::PickupKeyTable + 200), 0u);  // nothing past the table
  }
}

// A zero or negative count skips every record. Record 0's pop timer therefore stays 5, and only
// the clock steps.
TEST(Pickups, EmptyListStepsOnlyTheClock) {
  for (s32 count : {0, -3}) {
    load();
    dh::set_ram32(ram::PickupCount, u32(count));
    put(0, {1, 100, 100, 0, 5, 0, 0, 0});
    const dh::Outcome o = dh::run(kEntry, &game::update_pickups);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(dh::ram32(ram::PickupAnimClock), 1u);
    EXPECT_EQ(dh::ram32(rec(0) + 28), 5u);
    EXPECT_EQ(dh::ram16(0xFF0330), 0u);
  }
}

// Records 0 and 1 are outside the removal band and are removed. Record 2 moves down into slot 0,
// is updated exactly once (y goes from 100 to 96, pop from 1 to 2), and is neither skipped nor
// updated twice.
TEST(Pickups, RemovingEntryZeroVisitsTheOneMovedDown) {
  load();
  dh::set_ram32(ram::PickupCount, 3);
  put(0, {1, 400, 100, 0, 0, 0, 0, 0});
  put(1, {1, -100, 100, 0, 0, 0, 0, 0});
  put(2, {2, 50, 100, 0, 1, 0, 0, 0});
  const dh::Outcome o = dh::run(kEntry, &game::update_pickups);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram32(ram::PickupCount), 1u);
  EXPECT_EQ(dh::ram32(rec(0) + 8), 50u);
  EXPECT_EQ(dh::ram32(rec(0) + 12), 96u);  // moved once
  EXPECT_EQ(dh::ram32(rec(0) + 28), 2u);
}

// The call counter records each call's return address inside the routine. The 239 case adds the
// falling step and then the removal as its timer reaches 240.
TEST(Pickups, CallsReturnToTheStatedAddresses) {
  struct {
    s32 pop;
    std::vector<u32> returns;
  } cases[] = {
      {5, {0x006EE0, 0x006F44}},                      // drawn, rising
      {239, {0x006EE0, 0x006F8E, 0x006FAA, 0x00705C}},  // drawn, falling, expired
  };
  for (const auto& c : cases) {
    load();
    dh::set_ram32(ram::PickupCount, 1);
    put(0, {1, 100, 100, 0, c.pop, 0, 0, 0});
    wf::count_calls(0x006D60, 0x00707C);
    dh::run_native(&game::update_pickups);
    ASSERT_EQ(wf::calls_counted(), c.returns.size()) << c.pop;
    for (u32 k = 0; k < c.returns.size(); ++k) EXPECT_EQ(wf::call_return(k), c.returns[k]) << k;
    // Counting is switched off so it does not carry into later runs.
    wf::count_calls(0, 0);
  }
}

TEST(Pickups, MatchesItsCodeFromRandomLists) {
  // The fixed seed makes the 200 rounds the same every run.
  std::mt19937 rng(1103);
  for (int round = 0; round < 200; ++round) {
    load();
    const u32 n = rng() % 6;
    dh::set_ram32(ram::PickupCount, n);
    dh::set_ram32(ram::PickupAnimClock, rng() % 60);
    dh::set_ram32(ram::CameraX, rng() % 40);
    dh::set_ram32(ram::CameraY, rng() % 40);
    // Each record gets a random kind from 1 to 3 and x from -40 to 379. About a third get a
    // collect count between 45 and 74, and about a third get a pop timer up to 244.
    for (u32 i = 0; i < n; ++i)
      put(i, {u32(1 + rng() % 3), s32(rng() % 420) - 40, s32(rng() % 200) + 20,
              rng() % 3 ? 0 : s32(45 + rng() % 30), rng() % 3 ? 0 : s32(rng() % 245),
              u32(rng() % 3), u32(rng() % 2), u32(rng() % 500)});
    for (u32 j = 0; j < 50; ++j)
      if (rng() % 2) dh::set_ram32(ram::PickupKeyTable + 4 * j, 1 + rng() % 100);
    // About one cell in five gets a random code from 0 to 6, so falls, rises and landings meet a
    // mix of floor and non-floor cells.
    for (u32 r = 0; r < wf::kMapRows; ++r)
      for (u32 col = 0; col < wf::kMapWidth; ++col)
        if (rng() % 5 == 0) wf::set_cell(s32(r), s32(col), u8(rng() % 7));
    const dh::Outcome o = dh::run(kEntry, &game::update_pickups);
    ASSERT_EQ(o.difference, "") << "round " << round;
  }
}

}  // namespace
