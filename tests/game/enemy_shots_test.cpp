// update_enemy_shots: one shot at a time through the stated cases (motion,
// animation, map stop, drawing window, removal band), walks that remove
// entries, and the routine against its 68000 version from random lists.
#include <gtest/gtest.h>

#include <random>

#include "game/objects/routines.h"
#include "game/ram.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/world_fixture.h"

QVL_FIXTURE_BLOB(update_enemy_shots);
QVL_FIXTURE_BLOB(world_remove);

namespace {

// The 68000 routine's entry, paired with game::update_enemy_shots in dh::run.
constexpr u32 kEntry = 0x0077DC;
// Written as every shot's tile at offset 28. The drawn attribute's low 11 bits show this tile for
// the first image and the tile plus 4 (0x56F) for the second.
constexpr u32 kTile = 0x56B;
// The fixture's screen offsets (ROM words).
constexpr s32 kOffX = 8, kOffY = 16;

// The sprite slot counter starts at 1, so one drawn shot leaves it at 2 and gives the sprite link
// 1, as StatedCases checks.
void load() {
  wf::load({WF_BLOB(update_enemy_shots), WF_BLOB(world_remove)});
  dh::set_ram32(ram::SpriteSlotCounter, 1);
}

// Enemy shot entries are 40 bytes apart, and offset 0 receives the shot's screen x.
u32 shot(u32 i) { return ram::EnemyShotList + 40 * i; }

// Offsets: x 8, y 12, x step 20, y step 24, tile 28, active flag 32, animation clock 36.
void put_shot(u32 i, s32 x, s32 y, s32 step_x, s32 step_y, u32 active, s32 anim) {
  dh::set_ram32(shot(i) + 8, u32(x));
  dh::set_ram32(shot(i) + 12, u32(y));
  dh::set_ram32(shot(i) + 20, u32(step_x));
  dh::set_ram32(shot(i) + 24, u32(step_y));
  dh::set_ram32(shot(i) + 28, kTile);
  dh::set_ram32(shot(i) + 32, active);
  dh::set_ram32(shot(i) + 36, u32(anim));
}

// The word in which the routine counts drawn sprites: 1 after one shot is drawn, 0 when none is.
u32 sprites() { return dh::ram16(0xFF0330); }

// x and y are where the shot stands after its single move; anim is the clock before the move, and
// anim_after is the clock stored afterwards.
struct Case {
  const char* what;
  s32 x, y, step_x;
  u32 active;
  s32 anim;
  s32 camera_x;
  bool code1_under;
  bool drawn, removed;
  u32 attribute;
  s32 anim_after;
};

// Traced rows: a clock of 10 becomes 11 and shows the second image, while 19 becomes 20, shows the
// second image and is stored as 0. With camera x 200, a shot at x 180 has ScreenX -20 and is drawn
// but then removed; at -8 it stays.
const Case kCases[] = {
    {"flies right, mirrored, first image", 100, 50, 3, 1, 0, 0, false, true, false, 0x4D6B, 1},
    {"flies left, unmirrored, second image from 11", 100, 50, -3, 1, 10, 0, false, true, false,
     0x456F, 11},
    {"the clock shows 20 and is stored as 0", 100, 50, -3, 1, 19, 0, false, true, false, 0x456F, 0},
    {"a negative clock counts up through the first image", 100, 50, 0, 1, -5, 0, false, true,
     false, 0x456B, -4},
    {"a code-1 cell: drawn, then removed", 100, 50, 0, 1, 0, 0, true, true, true, 0x456B, 1},
    {"ScreenX -20: drawn, then removed", 180, 50, 0, 1, 0, 200, false, true, true, 0x456B, 1},
    {"ScreenX -34: the last column drawn", 166, 50, 0, 1, 0, 200, false, true, true, 0x456B, 1},
    {"ScreenX -35: neither drawn nor kept", 165, 50, 0, 1, 0, 200, false, false, true, 0, 1},
    {"ScreenX -8 stays", 192, 50, 0, 1, 0, 200, false, true, false, 0x456B, 1},
    {"ScreenX 320 stays", 320, 50, 0, 1, 0, 0, false, true, false, 0x456B, 1},
    {"ScreenX 321: drawn, then removed", 321, 50, 0, 1, 0, 0, false, true, true, 0x456B, 1},
    {"ScreenX 323: not drawn, removed", 323, 50, 0, 1, 0, 0, false, false, true, 0, 1},
    {"below the view: not drawn, kept", 100, 281, 0, 1, 0, 0, false, false, false, 0, 1},
    {"above the view: not drawn, kept", 100, -35, 0, 1, 0, 0, false, false, false, 0, 1},
    {"inactive: moves only", 100, 50, 3, 0, 5, 0, true, false, false, 0, 5},
};

TEST(EnemyShots, StatedCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    load();
    dh::set_ram32(ram::CameraX, u32(c.camera_x));
    dh::set_ram32(ram::EnemyShotCount, 1);
    // The shot starts one step back so that a single move puts it at c.x; only the x step is used
    // here.
    put_shot(0, c.x - c.step_x, c.y, c.step_x, 0, c.active, c.anim);
    // Puts a code-1 cell at row (y + 2) >> 4, column x >> 4; with x 100 and y 50 that is row 3,
    // column 6.
    if (c.code1_under) wf::set_cell((c.y + 2) >> 4, c.x >> 4, 1);
    const dh::Outcome o = dh::run(kEntry, &game::update_enemy_shots);
    EXPECT_EQ(o.difference, "");
    EXPECT_TRUE(wf::callee_saved_kept(o.native->regs));
    EXPECT_EQ(sprites(), c.drawn ? 1u : 0u);
    EXPECT_EQ(dh::ram32(ram::SpriteSlotCounter), c.drawn ? 2u : 1u);
    if (c.drawn) {
      // For the first row: y 50 gives 50 + 128 - 16 = 162, and x 100 with camera x 0 gives 100 +
      // 128 - 8 = 220.
      EXPECT_EQ(dh::ram16(0xFF035A), u16(c.y + 128 - kOffY));
      EXPECT_EQ(dh::ram16(0xFF035C), 0x0501);  // size 5, link 1
      EXPECT_EQ(dh::ram16(0xFF035E), c.attribute);
      EXPECT_EQ(dh::ram16(0xFF0360), u16(c.x - c.camera_x + 128 - kOffX));
    }
    EXPECT_EQ(dh::ram32(ram::EnemyShotCount), c.removed ? 0u : 1u);
    if (!c.removed) {
      EXPECT_EQ(s32(dh::ram32(shot(0) + 8)), c.x);
      EXPECT_EQ(s32(dh::ram32(shot(0))), c.x - c.camera_x);
      EXPECT_EQ(s32(dh::ram32(shot(0) + 36)), c.anim_after);
    } else {
      // A removed entry is left as all zeros across its 40 bytes.
      for (u32 k = 0; k < 40; k += 4) EXPECT_EQ(dh::ram32(shot(0) + k), 0u);
    }
  }
}

// The clock runs through 1 to 20 and wraps at 20 to 0, so frame f shows the first image while (f -
// 1) % 20 is under 10, and the stored clock never exceeds 19.
TEST(EnemyShots, AnimationOverTwentyFrames) {
  load();
  dh::set_ram32(ram::EnemyShotCount, 1);
  put_shot(0, 100, 50, 0, 0, 1, 0);
  for (int f = 1; f <= 40; ++f) {
    // Clearing the sprite count and setting the long at 0xFF05DA back to 0xFF035A before each
    // frame makes the attribute read from 0xFF035E every time.
    dh::set_ram16(0xFF0330, 0);
    dh::set_ram32(0xFF05DA, 0xFF035A);
    dh::run_native(&game::update_enemy_shots);
    const u32 frame = u32((f - 1) % 20);
    EXPECT_EQ(dh::ram16(0xFF035E) & 0x7FF, frame < 10 ? kTile : kTile + 4) << f;
    EXPECT_LE(dh::ram32(shot(0) + 36), 19u);
  }
}

// A count of 0 or -1 visits no entry: the shot keeps x 100, offset 0 stays 0 and no sprite is
// drawn.
TEST(EnemyShots, EmptyListTouchesNothing) {
  for (s32 count : {0, -1}) {
    load();
    dh::set_ram32(ram::EnemyShotCount, u32(count));
    put_shot(0, 100, 50, 3, 0, 1, 0);
    const dh::Outcome o = dh::run(kEntry, &game::update_enemy_shots);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(dh::ram32(shot(0) + 8), 100u);
    EXPECT_EQ(dh::ram32(shot(0)), 0u);
    EXPECT_EQ(sprites(), 0u);
  }
}

TEST(EnemyShots, RemovalWhileWalkingVisitsTheEntryMovedDown) {
  // Shots 0 and 1 leave the screen, shot 2 stays: the walk removes 0, visits
  // the former 1 in place 0, removes it, and moves the former 2 once.
  load();
  dh::set_ram32(ram::EnemyShotCount, 3);
  // With camera x 0, x 400 and 500 lie past ScreenX 320, so both are removed; the one left is the
  // former shot 2, moved to 100 + 3 = 103 and drawn once.
  put_shot(0, 400, 50, 0, 0, 1, 0);
  put_shot(1, 500, 50, 0, 0, 1, 0);
  put_shot(2, 100, 50, 3, 0, 1, 0);
  const dh::Outcome o = dh::run(kEntry, &game::update_enemy_shots);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram32(ram::EnemyShotCount), 1u);
  EXPECT_EQ(dh::ram32(shot(0) + 8), 103u);
  EXPECT_EQ(sprites(), 1u);
  // Entries 1 and 2 (80 bytes) end up cleared once the list has closed up.
  for (u32 k = 0; k < 80; k += 4) EXPECT_EQ(dh::ram32(shot(1) + k), 0u);
}

TEST(EnemyShots, CallsReturnToTheStatedAddresses) {
  load();
  dh::set_ram32(ram::EnemyShotCount, 1);
  put_shot(0, 318, 50, 3, 0, 1, 0);  // drawn at 321, then removed
  // Records the calls made for the given address pair. This shot yields three calls, in the order
  // checked below, and count_calls(0, 0) then ends the recording.
  wf::count_calls(0x0077DC, 0x007968);
  dh::run_native(&game::update_enemy_shots);
  ASSERT_EQ(wf::calls_counted(), 3u);
  EXPECT_EQ(wf::call_return(0), 0x007876u);
  EXPECT_EQ(wf::call_return(1), 0x00792Au);
  EXPECT_EQ(wf::call_return(2), 0x007948u);
  wf::count_calls(0, 0);
}

// The fixed seed 1106 makes failures repeatable. x from -50 to 369 and clocks from -2 to 21 reach
// both removal sides and clocks above 19; the active flag is mostly 1 and otherwise 0, 1 or 2.
TEST(EnemyShots, MatchesItsCodeFromRandomLists) {
  std::mt19937 rng(1106);
  for (int round = 0; round < 200; ++round) {
    load();
    const u32 n = rng() % 7;
    dh::set_ram32(ram::EnemyShotCount, n);
    dh::set_ram32(ram::CameraX, rng() % 64);
    dh::set_ram32(ram::CameraY, rng() % 64);
    // The sprite slot counter starts from a random value here rather than 1.
    dh::set_ram32(ram::SpriteSlotCounter, rng());
    for (u32 i = 0; i < n; ++i)
      put_shot(i, s32(rng() % 420) - 50, s32(rng() % 300) - 20, s32(rng() % 9) - 4,
               s32(rng() % 5) - 2, rng() % 3 == 0 ? rng() % 3 : 1, s32(rng() % 24) - 2);
    // About one map cell in six gets code 0, 1 or 2.
    for (u32 r = 0; r < wf::kMapRows; ++r)
      for (u32 col = 0; col < wf::kMapWidth; ++col)
        if (rng() % 6 == 0) wf::set_cell(s32(r), s32(col), u8(rng() % 3));
    const dh::Outcome o = dh::run(kEntry, &game::update_enemy_shots);
    ASSERT_EQ(o.difference, "") << "round " << round;
  }
}

}  // namespace
