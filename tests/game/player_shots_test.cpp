// update_player_shots: one shot at a time through the stated cases (flight,
// wall and floor cells, bounce clock, age, burst, mirror, blink, view band),
// walks that remove entries, the call sites, and the routine against its
// 68000 version from random lists.
#include <gtest/gtest.h>

#include <random>

#include "game/objects/routines.h"
#include "game/ram.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/world_fixture.h"

// The two blobs named here are the ones load() puts into the fixture image together.
QVL_FIXTURE_BLOB(update_player_shots);
QVL_FIXTURE_BLOB(world_remove);

namespace {

// The address handed to dh::run with game::update_player_shots, so each run can be compared with
// the code at that address; the call-counting tests open their range here too.
constexpr u32 kEntry = 0x007968;
// The expected sprite X is x - camera_x + 128 - kOffX, and Y works the same way with kOffY: a shot
// at x 103 with camera 0 gives 103 + 128 - 8 = 223.
constexpr s32 kOffX = 8, kOffY = 16;  // the fixture's screen offsets

// Each test starts from a fresh image. SpriteSlotCounter starts at 1, so one drawn shot gets link
// byte 1 (size/link word 0x0501) and leaves the counter at 2.
void load() {
  wf::load({WF_BLOB(update_player_shots), WF_BLOB(world_remove)});
  dh::set_ram32(ram::SpriteSlotCounter, 1);
}

// Slot i starts PlayerShotSize * i bytes into PlayerShotList.
u32 shot(u32 i) { return ram::PlayerShotList + ram::PlayerShotSize * i; }
// Reads the 32-bit word as signed, so negative steps and screen positions compare with the s32
// expectations.
s32 field(u32 i, u32 off) { return s32(dh::ram32(shot(i) + off)); }

// The field order follows the brace lists in the tests, not memory; put_shot maps each field to
// its offset.
struct Shot {
  s32 kind, x, y, step_x, step_y, hit, age, bounce;
  u32 tile;
};

// Offsets 0 and 4 (screen X and Y) and 40 are left alone; StatedCases expects the routine to write
// 0 and 4 as x - camera_x and y - camera_y.
void put_shot(u32 i, const Shot& s) {
  dh::set_ram32(shot(i) + 8, u32(s.x));
  dh::set_ram32(shot(i) + 12, u32(s.y));
  dh::set_ram32(shot(i) + 16, u32(s.step_x));
  dh::set_ram32(shot(i) + 20, u32(s.step_y));
  dh::set_ram32(shot(i) + 24, s.tile);
  dh::set_ram32(shot(i) + 28, u32(s.kind));
  dh::set_ram32(shot(i) + 32, u32(s.hit));
  dh::set_ram32(shot(i) + 36, u32(s.age));
  dh::set_ram32(shot(i) + 44, u32(s.bounce));
}

u32 sprites() { return dh::ram16(ram::SpriteCount); }

// Row and column are map cell indices (a pixel coordinate >> 4), for example y 66 gives row 4 and
// x 110 gives column 6.
struct Cell {
  s32 row, column;
  u8 code;
};

// The expected x and y are after this frame's move. The expected tile is not checked for shots
// that are removed.
struct Case {
  const char* what;
  Shot in;
  s32 camera_x, camera_y;
  Cell cell;  // code 0: none
  // Expected.
  bool drawn;
  u32 attribute;
  bool removed;
  s32 x, y, hit, step_y, bounce;
  u32 tile;
};

// The cell tested below a kind 2 shot is row (y + 16) >> 4, column (x + 10) >> 4. The cell at the
// leading edge is row (y + 2) >> 4, column (x + 10) >> 4 when flying right, or x >> 4 when flying
// left; for x 102, y 50 that gives row 3, column 7 or 6. The mirrored attributes are the plain
// ones plus 0x800, for example 0x2C3C against 0x243C.
const Case kCases[] = {
    {"kind 1 flies right, never mirrored", {1, 100, 50, 3, 0, 0, 1, 0, 0x42B}, 0, 0, {0, 0, 0},
     true, 0x242B, false, 103, 50, 0, 0, 0, 0x42B},
    {"kind 1 flies left, never mirrored", {1, 100, 50, -3, 0, 0, 1, 0, 0x42B}, 0, 0, {0, 0, 0},
     true, 0x242B, false, 97, 50, 0, 0, 0, 0x42B},
    {"kind 1 flies along a StepY left in the slot", {1, 100, 50, 3, 2, 0, 1, 0, 0x42B}, 0, 0,
     {0, 0, 0}, true, 0x242B, false, 103, 52, 0, 2, 0, 0x42B},
    {"kind 1 at Age 10: next tile, this sprite still the old one",
     {1, 100, 50, 3, 0, 0, 9, 0, 0x42B}, 0, 0, {0, 0, 0}, true, 0x242B, false, 103, 50, 0, 0, 0,
     0x42F},
    {"kind 1 at Age 20: drawn, then removed", {1, 100, 50, 3, 0, 0, 19, 0, 0x42F}, 0, 0,
     {0, 0, 0}, true, 0x242F, true, 103, 50, 0, 0, 0, 0},
    {"kind 2 moving left: mirrored", {2, 100, 50, -3, -3, 0, 1, 0, 0x43C}, 0, 0, {0, 0, 0}, true,
     0x2C3C, false, 97, 47, 0, -3, 1, 0x43C},
    {"kind 2 not moving in x: not mirrored", {2, 100, 50, 0, -3, 0, 1, 0, 0x43C}, 0, 0,
     {0, 0, 0}, true, 0x243C, false, 100, 47, 0, -3, 1, 0x43C},
    {"kind 2: BounceTimer past 12 turns it down", {2, 100, 50, 3, -3, 0, 5, 12, 0x43C}, 0, 0,
     {0, 0, 0}, true, 0x243C, false, 103, 53, 0, 3, 13, 0x43C},
    {"kind 2 bounces on code 2 under it", {2, 100, 50, 3, 3, 0, 5, 20, 0x43C}, 0, 0,
     {(50 + 16) >> 4, (100 + 10) >> 4, 2}, true, 0x243C, false, 103, 47, 0, -3, 1, 0x43C},
    {"kind 2 bounces on code 1 under it", {2, 100, 50, 3, 3, 0, 5, 20, 0x43C}, 0, 0,
     {(50 + 16) >> 4, (100 + 10) >> 4, 1}, true, 0x243C, false, 103, 47, 0, -3, 1, 0x43C},
    {"kind 2 passes code 6 under it", {2, 100, 50, 3, 3, 0, 5, 20, 0x43C}, 0, 0,
     {(50 + 16) >> 4, (100 + 10) >> 4, 6}, true, 0x243C, false, 103, 53, 0, 3, 21, 0x43C},
    {"kind 1 does not bounce on code 2 in its floor row", {1, 100, 50, 3, 0, 0, 1, 0, 0x42B}, 0,
     0, {(50 + 2) >> 4, (100 + 10) >> 4, 2}, true, 0x242B, false, 103, 50, 0, 0, 0, 0x42B},
    {"kind 1 bursts on code 1 at its leading edge (x + 10 when flying right)",
     {1, 102, 50, 3, 0, 0, 1, 0, 0x42B}, 0, 0, {(50 + 2) >> 4, (102 + 10) >> 4, 1}, true, 0x244D,
     false, 105, 50, 51, 0, 0, 0x42B},
    {"flying left, the cell at x + 10 is not tested", {1, 102, 50, -3, 0, 0, 1, 0, 0x42B}, 0, 0,
     {(50 + 2) >> 4, (102 + 10) >> 4, 1}, true, 0x242B, false, 99, 50, 0, 0, 0, 0x42B},
    {"flying left, the cell at x", {1, 102, 50, -3, 0, 0, 1, 0, 0x42B}, 0, 0,
     {(50 + 2) >> 4, 102 >> 4, 1}, true, 0x244D, false, 99, 50, 51, 0, 0, 0x42B},
    {"kind 2 moving left bursts on code 1: mirrored burst", {2, 102, 50, -3, -3, 0, 1, 5, 0x43C},
     0, 0, {(50 + 2) >> 4, 102 >> 4, 1}, true, 0x2C4D, false, 99, 47, 51, -3, 6, 0x43C},
    {"code 2 at the leading edge does not stop a shot", {1, 102, 50, 3, 0, 0, 1, 0, 0x42B}, 0, 0,
     {(50 + 2) >> 4, (102 + 10) >> 4, 2}, true, 0x242B, false, 105, 50, 0, 0, 0, 0x42B},
    {"kind 3 passes code 1", {3, 102, 50, 3, 0, 0, 1, 0, 0x42B}, 0, 0,
     {(50 + 2) >> 4, (102 + 10) >> 4, 1}, true, 0x242B, false, 105, 50, 0, 0, 0, 0x42B},
    {"a burst makes no move", {1, 100, 50, 3, 0, 52, 3, 0, 0x42B}, 0, 0, {0, 0, 0}, true, 0x244D,
     false, 100, 50, 53, 0, 0, 0x42B},
    {"a slot's HitTimer above 49 bursts at once", {1, 100, 50, 3, 0, 60, 1, 0, 0x42B}, 0, 0,
     {0, 0, 0}, true, 0x244D, true, 100, 50, 0, 0, 0, 0},
    {"the burst's last frame: drawn, then removed", {1, 100, 50, 3, 0, 54, 3, 0, 0x42B}, 0, 0,
     {0, 0, 0}, true, 0x244D, true, 100, 50, 0, 0, 0, 0},
    {"Age 0 is not counted", {3, 100, 50, 0, 0, 0, 0, 0, 0x42B}, 0, 0, {0, 0, 0}, true, 0x242B,
     false, 100, 50, 0, 0, 0, 0x42B},
    {"Age 181 (odd) is drawn", {3, 100, 50, 0, 0, 0, 180, 0, 0x42B}, 0, 0, {0, 0, 0}, true,
     0x242B, false, 100, 50, 0, 0, 0, 0x42B},
    {"Age 182 (even) is not drawn", {3, 100, 50, 0, 0, 0, 181, 0, 0x42B}, 0, 0, {0, 0, 0}, false,
     0, false, 100, 50, 0, 0, 0, 0x42B},
    {"ScreenX -16 stays", {3, 184, 50, 0, 0, 0, 0, 0, 0x42B}, 200, 0, {0, 0, 0}, true, 0x242B,
     false, 184, 50, 0, 0, 0, 0x42B},
    {"ScreenX -17 goes", {3, 183, 50, 0, 0, 0, 0, 0, 0x42B}, 200, 0, {0, 0, 0}, true, 0x242B,
     true, 183, 50, 0, 0, 0, 0},
    {"ScreenX 320 stays", {3, 320, 50, 0, 0, 0, 0, 0, 0x42B}, 0, 0, {0, 0, 0}, true, 0x242B,
     false, 320, 50, 0, 0, 0, 0x42B},
    {"ScreenX 321 goes", {3, 321, 50, 0, 0, 0, 0, 0, 0x42B}, 0, 0, {0, 0, 0}, true, 0x242B,
     true, 321, 50, 0, 0, 0, 0},
    {"ScreenY -16 stays", {3, 100, 84, 0, 0, 0, 0, 0, 0x42B}, 0, 100, {0, 0, 0}, true, 0x242B,
     false, 100, 84, 0, 0, 0, 0x42B},
    {"ScreenY -17 goes", {3, 100, 83, 0, 0, 0, 0, 0, 0x42B}, 0, 100, {0, 0, 0}, true, 0x242B,
     true, 100, 83, 0, 0, 0, 0},
    {"ScreenY 320 stays", {3, 100, 320, 0, 0, 0, 0, 0, 0x42B}, 0, 0, {0, 0, 0}, true, 0x242B,
     false, 100, 320, 0, 0, 0, 0x42B},
    {"ScreenY 321 goes", {3, 100, 321, 0, 0, 0, 0, 0, 0x42B}, 0, 0, {0, 0, 0}, true, 0x242B,
     true, 100, 321, 0, 0, 0, 0},
};

TEST(PlayerShots, StatedCases) {
  // Reloading for each case keeps one case's list, cells and sprites out of the next.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    load();
    dh::set_ram32(ram::CameraX, u32(c.camera_x));
    dh::set_ram32(ram::CameraY, u32(c.camera_y));
    dh::set_ram32(ram::PlayerShotCount, 1);
    put_shot(0, c.in);
    // Only a nonzero code writes a cell, so most cases run over the map exactly as loaded.
    if (c.cell.code) wf::set_cell(c.cell.row, c.cell.column, c.cell.code);
    // The outcome's difference string must be empty for the two runs to agree.
    const dh::Outcome o = dh::run(kEntry, &game::update_player_shots);
    EXPECT_EQ(o.difference, "");
    EXPECT_TRUE(wf::callee_saved_kept(o.native->regs));
    EXPECT_EQ(sprites(), c.drawn ? 1u : 0u);
    // The counter goes up by one for each sprite written.
    EXPECT_EQ(dh::ram32(ram::SpriteSlotCounter), c.drawn ? 2u : 1u);
    const s32 x = c.x, y = c.y;  // after this frame's move
    if (c.drawn) {
      // The sprite entry words are: +0 Y, +2 size and link, +4 attribute, +6 X.
      EXPECT_EQ(dh::ram16(ram::SpriteList + 6), u16(x - c.camera_x + 128 - kOffX));
      EXPECT_EQ(dh::ram16(ram::SpriteList + 2), 0x0501);  // size 5, link 1
      EXPECT_EQ(dh::ram16(ram::SpriteList + 4), c.attribute);
      EXPECT_EQ(dh::ram16(ram::SpriteList), u16(y - c.camera_y + 128 - kOffY));
    }
    EXPECT_EQ(dh::ram32(ram::PlayerShotCount), c.removed ? 0u : 1u);
    // With the count back to 0 the slot no longer counts as a shot, so its fields are not checked.
    if (c.removed) continue;
    EXPECT_EQ(field(0, 8), c.x);
    EXPECT_EQ(field(0, 12), c.y);
    EXPECT_EQ(field(0, 0), c.x - c.camera_x);
    EXPECT_EQ(field(0, 4), c.y - c.camera_y);
    EXPECT_EQ(field(0, 32), c.hit);
    EXPECT_EQ(field(0, 20), c.step_y);
    EXPECT_EQ(field(0, 44), c.bounce);
    EXPECT_EQ(dh::ram32(shot(0) + 24), c.tile);
  }
}

TEST(PlayerShots, KindLifetimesCountedFromTheAppend) {
  // Appended with Age 1: kind 1 is removed in its 19th update, kind 2 in its
  // 49th, each after that update's sprite.
  for (s32 kind : {1, 2}) {
    SCOPED_TRACE(kind);
    load();
    dh::set_ram32(ram::PlayerShotCount, 1);
    put_shot(0, {kind, 40, 100, 1, 0, 0, 1, 0, kind == 1 ? 0x42Bu : 0x43Cu});
    int updates = 0;
    // The bound of 100 ends the loop even if a shot is never removed. Resetting the counter, the
    // sprite count and the write pointer before each update makes every update write sprite 0 at
    // SpriteList.
    while (dh::ram32(ram::PlayerShotCount) == 1 && updates < 100) {
      dh::set_ram32(ram::SpriteSlotCounter, 1);
      dh::set_ram16(ram::SpriteCount, 0);
      dh::set_ram32(ram::SpriteListWrite, ram::SpriteList);
      dh::run_native(&game::update_player_shots);
      ++updates;
      EXPECT_EQ(sprites(), 1u);
      if (kind == 1) {
        // Age starts at 1 and gains one per update, so it reaches 10 in update 9; the tile changes
        // after that update's sprite, which makes update 10 the first one drawn with 0x42F.
        EXPECT_EQ(dh::ram16(ram::SpriteList + 4), updates < 10 ? 0x242B : 0x242F) << updates;
      }
    }
    EXPECT_EQ(updates, kind == 1 ? 19 : 49);
  }
}

TEST(PlayerShots, EmptyListTouchesNothing) {
  // A count of 0 and a count of -1 must both leave the list untouched.
  for (s32 count : {0, -1}) {
    load();
    dh::set_ram32(ram::PlayerShotCount, u32(count));
    put_shot(0, {1, 100, 50, 3, 0, 0, 1, 0, 0x42B});
    // Counts calls in this address range; count_calls(0, 0) switches the counting off again.
    wf::count_calls(0x007968, 0x007BA0);
    const dh::Outcome o = dh::run(kEntry, &game::update_player_shots);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(wf::calls_counted(), 0u);
    wf::count_calls(0, 0);
    EXPECT_EQ(field(0, 8), 100);
    // Offset 0 still reads 0, which shows no screen position was written for slot 0.
    EXPECT_EQ(field(0, 0), 0);
    EXPECT_EQ(sprites(), 0u);
    EXPECT_EQ(dh::ram32(ram::SpriteSlotCounter), 1u);
  }
}

TEST(PlayerShots, BurstEndRemovesEveryLaterShotOfTheWalk) {
  // Shot 0 flies on, shot 1 ends its burst, shots 2 and 3 would stay: the
  // flag set by shot 1 takes 2 and 3 along, each after its own sprite.
  load();
  dh::set_ram32(ram::PlayerShotCount, 4);
  put_shot(0, {1, 60, 50, 3, 0, 0, 1, 0, 0x42B});
  put_shot(1, {1, 100, 50, 3, 0, 54, 3, 0, 0x42B});
  put_shot(2, {1, 140, 50, 3, 0, 0, 1, 0, 0x42B});
  put_shot(3, {2, 180, 50, 3, -3, 0, 1, 0, 0x43C});
  const dh::Outcome o = dh::run(kEntry, &game::update_player_shots);
  EXPECT_EQ(o.difference, "");
  // Only shot 0 remains. Shot 0 moves 60 to 63, and the sprite count of 4 shows each later shot
  // was drawn before it went.
  EXPECT_EQ(dh::ram32(ram::PlayerShotCount), 1u);
  EXPECT_EQ(field(0, 8), 63);
  EXPECT_EQ(sprites(), 4u);
  // Sprite entries are 8 bytes apart. Shot 3 moves from 180 to 183, and with camera 0 its X word
  // is 183 + 128 - 8.
  EXPECT_EQ(dh::ram16(ram::SpriteList + 8 * 3 + 6), u16(183 + 128 - kOffX));
}

// Shot 0 moves to x 403, past the screen X limit of 320, and is removed after its sprite. Shot 1,
// moved down into slot 0, is still updated to 103 in the same walk.
TEST(PlayerShots, RemovingShotZeroVisitsTheShotMovedDown) {
  load();
  dh::set_ram32(ram::PlayerShotCount, 2);
  put_shot(0, {1, 400, 50, 3, 0, 0, 1, 0, 0x42B});  // leaves the view
  put_shot(1, {1, 100, 50, 3, 0, 0, 1, 0, 0x42B});
  const dh::Outcome o = dh::run(kEntry, &game::update_player_shots);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram32(ram::PlayerShotCount), 1u);
  EXPECT_EQ(field(0, 8), 103);
  EXPECT_EQ(sprites(), 2u);
}

// The link byte is the counter's low byte: 0x1FF gives 0xFF, then 0x200 gives 0x00. The full
// counter still carries through to 0x201.
TEST(PlayerShots, LinkIsTheCounterLowByte) {
  load();
  dh::set_ram32(ram::SpriteSlotCounter, 0x1FF);
  dh::set_ram32(ram::PlayerShotCount, 2);
  put_shot(0, {1, 60, 50, 3, 0, 0, 1, 0, 0x42B});
  put_shot(1, {1, 100, 50, 3, 0, 0, 1, 0, 0x42B});
  dh::run_native(&game::update_player_shots);
  EXPECT_EQ(dh::ram16(ram::SpriteList + 2), 0x05FF);
  EXPECT_EQ(dh::ram16(ram::SpriteList + 8 + 2), 0x0500);
  EXPECT_EQ(dh::ram32(ram::SpriteSlotCounter), 0x201u);
}

TEST(PlayerShots, CallsReturnToTheStatedAddresses) {
  load();
  dh::set_ram32(ram::PlayerShotCount, 1);
  // Age 19 becomes 20 in this update, so the shot is drawn and then removed, which gives the four
  // calls checked below.
  put_shot(0, {1, 100, 50, 3, 0, 0, 19, 0, 0x42B});  // drawn, then removed
  wf::count_calls(0x007968, 0x007BA0);
  dh::run_native(&game::update_player_shots);
  // The calls must come in this order, each returning to its listed address.
  ASSERT_EQ(wf::calls_counted(), 4u);
  EXPECT_EQ(wf::call_return(0), 0x0079C8u);
  EXPECT_EQ(wf::call_return(1), 0x007A0Au);
  EXPECT_EQ(wf::call_return(2), 0x007B2Au);
  EXPECT_EQ(wf::call_return(3), 0x007B80u);
  wf::count_calls(0, 0);
}

TEST(PlayerShots, MatchesItsCodeFromRandomLists) {
  // The fixed seed makes every round repeat exactly, so a failing round number can be replayed.
  std::mt19937 rng(1107);
  for (int round = 0; round < 250; ++round) {
    load();
    const u32 n = rng() % 8;
    dh::set_ram32(ram::PlayerShotCount, n);
    dh::set_ram32(ram::CameraX, rng() % 64);
    dh::set_ram32(ram::CameraY, rng() % 64);
    dh::set_ram32(ram::SpriteSlotCounter, rng());
    // n + 1 slots are filled, so the slot just past the count also holds a plausible shot, which
    // the routine must leave alone.
    for (u32 i = 0; i < n + 1; ++i) {
      // Most shots are kind 1 or 2; about one in five is kind 0 to 3, so other kinds appear too.
      const s32 kind = rng() % 5 == 0 ? s32(rng() % 4) : s32(1 + rng() % 2);
      // Hit values of 45 to 74 straddle the burst frames and the above-49 case; age 175 to 184
      // straddles the blink start, and -2 to 52 covers zero, negative and both kinds' lifetimes.
      const s32 hit = rng() % 4 == 0 ? 45 + s32(rng() % 30) : 0;
      const s32 age = rng() % 6 == 0 ? 175 + s32(rng() % 10) : s32(rng() % 55) - 2;
      // Positions of -30 to 349 reach past both ends of the -16..320 view band, and bounce values
      // of 0 to 15 straddle the 12 where a kind 2 shot turns down.
      put_shot(i, {kind, s32(rng() % 380) - 30, s32(rng() % 380) - 30, s32(rng() % 9) - 4,
                   s32(rng() % 9) - 4, hit, age, s32(rng() % 16), u32(0x42B + rng() % 32)});
    }
    // About one cell in five gets a code from 0 to 3, which covers both stopping codes and a code
    // that does neither.
    for (u32 r = 0; r < wf::kMapRows; ++r)
      for (u32 col = 0; col < wf::kMapWidth; ++col)
        if (rng() % 5 == 0) wf::set_cell(s32(r), s32(col), u8(rng() % 4));
    const dh::Outcome o = dh::run(kEntry, &game::update_player_shots);
    ASSERT_EQ(o.difference, "") << "round " << round;
    // Cycle counts are compared only when path_cycles is non-negative.
    if (o.path_cycles >= 0) {
      ASSERT_EQ(s64(o.native_cycles), o.path_cycles) << "round " << round;
    }
  }
}

}  // namespace
