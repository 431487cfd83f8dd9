// player_map_collision: the current player against the tile-code map. The
// wall tests, the settling loop, the head check and the exit case by case as
// the collision rules give them, the fixed call sites, the stack carry of a
// routine that reserves locals, and the routine against its 68000 version
// from many random states.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/collision/routines.h"
#include "game/ram.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/scheduler.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/world_fixture.h"

// Tests game::player_map_collision by writing a player slot, camera and scroll variables and map
// tiles into RAM, running the routine, and checking what it leaves behind. load resets the fixture
// and fills both player slots with marker longs. put_player and put_view then overwrite the fields
// a case needs, and place runs these steps in order and lays the cells last, since load would wipe
// anything written before it. dh::run starts the routine at kEntry and returns a difference string
// plus the native registers. StatedCases checks each table row field by field; the later tests
// cover the other-slot gate, the 64-pass cap, call-site counts, the stack carry, and 400 random
// states that check only agreement and callee-saved registers.
QVL_FIXTURE_BLOB(player_map_collision);

namespace {

// Entry address given to dh::run together with the native routine; the call-site and stack-carry
// tests do not use it.
constexpr u32 kEntry = 0x0081A8;
// A blocked right step that starts at exactly kMoveRightLimit leaves x there, while the view still
// moves by -2.
constexpr s32 kOffsetX = 8, kMoveRightLimit = 256;  // the blob's ROM longs

// Address of the long at byte offset field in player slot s; the offsets are the ones noted on
// Player's fields and in put_player.
u32 slot(u32 s, u32 field) { return ram::player_slot(s, field); }

// One tile write for wf::set_cell; columns are x >> 4 and rows y >> 4 in the case names, so x 64
// falls in column 4.
struct Cell {
  s32 row, column;
  u8 code;
};

// The slot fields a case sets; every other field of both slots holds a
// marker that must survive.
struct Player {
  // Written to slot +8 and +12 by put_player; the other fields carry their offsets in their
  // comments.
  s32 x, y;
  u32 step;          // +16
  u32 rose;          // +20
  u32 settle;        // +44
  s32 screen_y;      // +4
  u32 facing;        // +52
  s32 speed;         // +64
  u32 move_flag;     // +72
  u32 code4_ok;      // +48
  u32 jump_flag;     // +28
};

// Standing at (64, 64) with step 2, so neither wall test runs (cases use 0 for left and 1 for
// right), and settle 1, so the settling loop may run. Speed 7 lies outside 50..59, so any push-up
// clears it: push-up rows expect speed 0, all others expect 7.
constexpr Player kStill{64, 64, 2, 0, 1, 0, 0, 7, 0, 1, 0};

// Each field goes to one RAM variable in put_view; with the defaults a push-up also moves CameraY,
// e.g. y 67 settling to 64 gives dcamera_y -3.
struct View {
  s32 camera_x = 0, camera_y = 100, camera_min_y = 0;
  s32 scroll_up_line = 100;
  u32 vertical_mode = 0;
  u32 left_lock = 0, right_lock = 0;
  u8 code4_state = 1;
};

// Expected state after one run. dcamera_x is compared as a CameraX delta with ScrollX and
// SpawnScrollX moving the opposite way; dcamera_y is compared with ScrollY and SpawnScrollY moving
// the same way.
struct Expect {
  s32 x, y;
  u32 level_result;
  s32 dcamera_x, dcamera_y;  // change of CameraX and CameraY
  u32 f76;                   // +76 after
  s32 speed;                 // +64 after
  u32 f32;                   // +32 after (marker 0x3232 when untouched)
};

struct Case {
  const char* what;
  Player p;
  View v;
  std::vector<Cell> cells;
  Expect e;
};

// put_player writes these markers into +32 and +76, so an expectation equal to one of them means
// the routine did not write that field.
constexpr u32 kUntouched32 = 0x3232;
constexpr u32 kUntouched76 = 0x7676;

// Resets the fixture, sets the map height to the fixture's row count, and sets up one player in
// slot 0. It then fills all 36 longs (offsets 0..140) of both slots with 0xA000 + 0x100 * slot +
// offset so stray writes show up; StatedCases checks slot 1 against 0xA100 + offset.
void load() {
  wf::load({WF_BLOB(player_map_collision)});
  dh::set_ram32(ram::MapHeight, wf::kMapRows);
  dh::set_ram32(ram::PlayerCount, 1);
  dh::set_ram32(ram::CurrentSlot, 0);
  for (u32 s = 0; s < 2; ++s)
    for (u32 k = 0; k < 144; k += 4) dh::set_ram32(slot(s, k), 0xA000u + 0x100u * s + k);
}

// Besides the case fields, puts the fixed markers in +32, +76 and +112. StatedCases expects +112
// to be cleared exactly when +32 ends at 0, which happens in the head push-down rows.
void put_player(u32 s, const Player& p) {
  dh::set_ram32(slot(s, 8), u32(p.x));
  dh::set_ram32(slot(s, 12), u32(p.y));
  dh::set_ram32(slot(s, 16), p.step);
  dh::set_ram32(slot(s, 20), p.rose);
  dh::set_ram32(slot(s, 44), p.settle);
  dh::set_ram32(slot(s, 4), u32(p.screen_y));
  dh::set_ram32(slot(s, 52), p.facing);
  dh::set_ram32(slot(s, 64), u32(p.speed));
  dh::set_ram32(slot(s, 72), p.move_flag);
  dh::set_ram32(slot(s, 48), p.code4_ok);
  dh::set_ram32(slot(s, 28), p.jump_flag);
  dh::set_ram32(slot(s, 32), kUntouched32);
  dh::set_ram32(slot(s, 76), kUntouched76);
  dh::set_ram32(slot(s, 112), 0x1112);
}

// ScrollX, SpawnScrollX, ScrollY and SpawnScrollY start at 1000, 2000, 3000 and 4000 so
// StatedCases can read view deltas from them; LevelResult starts at 0 so any nonzero result comes
// from the routine.
void put_view(const View& v) {
  dh::set_ram32(ram::CameraX, u32(v.camera_x));
  dh::set_ram32(ram::CameraY, u32(v.camera_y));
  dh::set_ram32(ram::CameraMinY, u32(v.camera_min_y));
  dh::set_ram32(ram::ScrollUpLine, u32(v.scroll_up_line));
  dh::set_ram32(ram::SubAreaFlag, v.vertical_mode);
  dh::set_ram32(ram::LeftScrollLock, v.left_lock);
  dh::set_ram32(ram::RightScrollLock, v.right_lock);
  dh::set_ram8(ram::SubAreaMark, v.code4_state);
  dh::set_ram32(ram::ScrollX, 1000);
  dh::set_ram32(ram::SpawnScrollX, 2000);
  dh::set_ram32(ram::ScrollY, 3000);
  dh::set_ram32(ram::SpawnScrollY, 4000);
  dh::set_ram32(ram::LevelResult, 0);
}

// load must come first because it rewrites every slot field; cells go last on the freshly loaded
// map.
void place(const Case& c) {
  load();
  put_player(0, c.p);
  put_view(c.v);
  for (const Cell& cell : c.cells) wf::set_cell(cell.row, cell.column, cell.code);
}

// A player standing at (64, 64): floor probes in row 6, head row 4, wall rows
// 4 and 5. Views default to one that lets the vertical step happen.
const View kV{};
// Each helper changes one field of the default View. For example, camera_at_min puts CameraMinY at
// 99, so a three-pixel push-up from CameraY 100 shows dcamera_y -1 instead of -3.
View locked_left() { View v; v.left_lock = 1; return v; }
View camera_at_min() { View v; v.camera_min_y = 99; return v; }
View vertical_off() { View v; v.vertical_mode = 1; return v; }
View code4_given() { View v; v.code4_state = 2; return v; }
View below_line() { View v; v.scroll_up_line = -1; return v; }
View camera_far() { View v; v.camera_y = -200; v.camera_min_y = -300; return v; }

// Modifiers take the Player by value and return the changed copy, so they nest, e.g.
// rising(stepping(with(kStill, 64, 56), 1)).
Player with(Player p, s32 x, s32 y) { p.x = x; p.y = y; return p; }
Player stepping(Player p, u32 step) { p.step = step; return p; }
Player rising(Player p) { p.rose = 1; return p; }
Player speed(Player p, s32 v, u32 move_flag = 0) { p.speed = v; p.move_flag = move_flag; return p; }
Player facing(Player p, u32 f) { p.facing = f; return p; }
Player no_code4(Player p) { p.code4_ok = 0; return p; }
Player jumping(Player p) { p.jump_flag = 1; return p; }
Player no_settle(Player p) { p.settle = 0; return p; }
Player screen(Player p, s32 y) { p.screen_y = y; return p; }

// Rows are {what, player, view, cells, {x, y, level_result, dcamera_x, dcamera_y, +76, speed,
// +32}}. For example, "y % 16 = 3 over code 1" starts at y 67 over tile (6, 4) = 1 and ends at y
// 64. The view moves by -3, +76 becomes 1, speed 7 is cleared to 0 and +32 is set to 1.
const Case kCases[] = {
    // Settling.
    {"y on a row boundary: the first pass leaves, no floor read", kStill, kV, {{6, 4, 1}},
     {64, 64, 0, 0, 0, 0, 7, kUntouched32}},
    {"y % 16 = 3 over code 1: three push-ups", with(kStill, 64, 67), kV, {{6, 4, 1}},
     {64, 64, 0, 0, -3, 1, 0, 1}},
    {"y % 16 = 4: no floor probe", with(kStill, 64, 68), kV, {{6, 4, 1}},
     {64, 68, 0, 0, 0, 0, 7, kUntouched32}},
    {"negative y never reaches the floor probes", with(kStill, 64, -13), kV, {{1, 4, 1}},
     {64, -13, 0, 0, 0, 0, 7, kUntouched32}},
    {"code 2 under the floor probe does not block", with(kStill, 64, 67), kV, {{6, 4, 2}},
     {64, 67, 0, 0, 0, 0, 7, kUntouched32}},
    {"code 3 under probe 8 lifts even over empty floor", with(kStill, 64, 67), kV, {{6, 4, 3}},
     {64, 64, 0, 0, -3, 1, 0, 1}},
    {"code 2 under probe 4 lifts", with(kStill, 64, 67), kV, {{6, 5, 2}},
     {64, 64, 0, 0, -3, 1, 0, 1}},
    {"code 3 under probe 4 (first line) does not lift", with(kStill, 64, 67), kV, {{6, 5, 3}},
     {64, 67, 0, 0, 0, 0, 7, kUntouched32}},
    {"code 6 is a floor", with(kStill, 64, 65), kV, {{6, 4, 6}}, {64, 64, 0, 0, -1, 1, 0, 1}},
    {"code 18 under the floor ends the level", with(kStill, 64, 65), kV, {{6, 4, 18}},
     {64, 64, 1, 0, -1, 1, 0, 1}},
    {"codes 18 and 4 in one pass: the result is 2", with(kStill, 64, 65), kV,
     {{6, 4, 18}, {6, 5, 4}}, {64, 64, 2, 0, -1, 1, 0, 1}},
    {"code 4 with the result already given blocks only", with(kStill, 64, 65), code4_given(),
     {{6, 4, 4}}, {64, 64, 0, 0, -1, 1, 0, 1}},
    {"code 4 without +48 = 1 blocks only", no_code4(with(kStill, 64, 65)), kV, {{6, 4, 4}},
     {64, 64, 0, 0, -1, 1, 0, 1}},
    {"the second floor cell is column ((x + 2) >> 4) + 1", with(kStill, 64, 66), kV,
     {{6, 5, 1}}, {64, 64, 0, 0, -2, 1, 0, 1}},
    {"facing 1 moves the first floor column to x + 4", facing(with(kStill, 57, 66), 1), kV,
     {{6, 3, 1}}, {57, 64, 0, 0, -2, 1, 0, 1}},
    {"facing 0 reads x + 7 there", with(kStill, 57, 66), kV, {{6, 3, 1}},
     {57, 66, 0, 0, 0, 0, 7, kUntouched32}},
    {"the view stops at CameraMinY + 1", with(kStill, 64, 67), camera_at_min(), {{6, 4, 1}},
     {64, 64, 0, 0, -1, 1, 0, 1}},
    {"a vertical scroll mode stops the view", with(kStill, 64, 67), vertical_off(), {{6, 4, 1}},
     {64, 64, 0, 0, 0, 1, 0, 1}},
    {"slot +4 below ScrollUpLine stops the view", with(kStill, 64, 67), below_line(),
     {{6, 4, 1}}, {64, 64, 0, 0, 0, 1, 0, 1}},
    {"CameraY + 200 below y stops the view", with(kStill, 64, 67), camera_far(), {{6, 4, 1}},
     {64, 64, 0, 0, 0, 1, 0, 1}},
    {"a push-up keeps speed 50", speed(with(kStill, 64, 65), 50), kV, {{6, 4, 1}},
     {64, 64, 0, 0, -1, 1, 50, 1}},
    {"a push-up keeps speed 59", speed(with(kStill, 64, 65), 59), kV, {{6, 4, 1}},
     {64, 64, 0, 0, -1, 1, 59, 1}},
    {"a push-up clears speed 49", speed(with(kStill, 64, 65), 49), kV, {{6, 4, 1}},
     {64, 64, 0, 0, -1, 1, 0, 1}},
    {"a push-up clears speed 60", speed(with(kStill, 64, 65), 60), kV, {{6, 4, 1}},
     {64, 64, 0, 0, -1, 1, 0, 1}},
    {"a push-up clears speed -50", speed(with(kStill, 64, 65), -50), kV, {{6, 4, 1}},
     {64, 64, 0, 0, -1, 1, 0, 1}},
    {"+72 set keeps any speed", speed(with(kStill, 64, 65), 3, 1), kV, {{6, 4, 1}},
     {64, 64, 0, 0, -1, 1, 3, 1}},
    {"a jump flag leaves +32 alone", jumping(with(kStill, 64, 65)), kV, {{6, 4, 1}},
     {64, 64, 0, 0, -1, 1, 0, kUntouched32}},
    // Preconditions.
    {"+44 not 1: no loop, +76 kept", no_settle(with(kStill, 64, 67)), kV, {{6, 4, 1}},
     {64, 67, 0, 0, 0, kUntouched76, 7, kUntouched32}},
    {"+4 = -17: no loop", screen(with(kStill, 64, 67), -17), kV, {{6, 4, 1}},
     {64, 67, 0, 0, 0, kUntouched76, 7, kUntouched32}},
    {"+4 = -16 still runs the loop", screen(with(kStill, 64, 67), -16), vertical_off(),
     {{6, 4, 1}}, {64, 64, 0, 0, 0, 1, 0, 1}},
    {"y + 32 = 16 x MapHeight: no loop", with(kStill, 64, 224), kV, {},
     {64, 224, 0, 0, 0, kUntouched76, 7, kUntouched32}},
    {"y + 32 = 16 x MapHeight - 1 runs the loop", with(kStill, 64, 223), kV, {},
     {64, 223, 0, 0, 0, 0, 7, kUntouched32}},
    // Head check.
    {"a rise into code 1 is pushed down by 4", rising(with(kStill, 64, 64)), kV, {{4, 4, 1}},
     {64, 68, 0, 0, 0, 0, 7, 0}},
    {"the second head cell is column (x >> 4) + 1", rising(with(kStill, 64, 64)), kV,
     {{4, 5, 1}}, {64, 68, 0, 0, 0, 0, 7, 0}},
    {"a rise into code 18 ends the level", rising(with(kStill, 64, 64)), kV, {{4, 5, 18}},
     {64, 68, 1, 0, 0, 0, 7, 0}},
    {"codes 4, 6, 2 and 3 overhead pass", rising(with(kStill, 64, 64)), kV,
     {{4, 4, 4}, {4, 5, 6}}, {64, 64, 0, 0, 0, 0, 7, kUntouched32}},
    {"codes 2 and 3 overhead pass", rising(with(kStill, 64, 64)), kV, {{4, 4, 2}, {4, 5, 3}},
     {64, 64, 0, 0, 0, 0, 7, kUntouched32}},
    {"no rise, no head check", with(kStill, 64, 64), kV, {{4, 4, 1}, {4, 5, 1}},
     {64, 64, 0, 0, 0, 0, 7, kUntouched32}},
    {"after a wall test the head row is (y + 12) >> 4", rising(stepping(with(kStill, 64, 56), 1)),
     kV, {{4, 4, 1}}, {64, 60, 0, 0, 0, 0, 7, 0}},
    {"without one it is (y + 4) >> 4", rising(with(kStill, 64, 56)), kV, {{4, 4, 1}},
     {64, 56, 0, 0, 0, 0, 7, kUntouched32}},
    // Wall tests (x 64: left cells in column 4, right cells in column 5).
    {"a blocked left step is taken back with the view", stepping(with(kStill, 64, 64), 0), kV,
     {{5, 4, 1}}, {66, 64, 0, 2, 0, 0, 7, kUntouched32}},
    {"the upper left cell blocks too", stepping(with(kStill, 64, 64), 0), kV, {{4, 4, 4}},
     {66, 64, 0, 2, 0, 0, 7, kUntouched32}},
    {"a left wall of code 18 ends the level and is taken back", stepping(with(kStill, 64, 64), 0),
     kV, {{4, 4, 18}}, {66, 64, 1, 2, 0, 0, 7, kUntouched32}},
    {"codes 2 and 3 never block a wall test", no_settle(stepping(with(kStill, 64, 64), 0)), kV,
     {{4, 4, 2}, {5, 4, 3}}, {64, 64, 0, 0, 0, kUntouched76, 7, kUntouched32}},
    {"x at CameraX + 48 stays; the view step is still taken back",
     stepping(with(kStill, 48, 64), 0), kV, {{4, 3, 1}}, {48, 64, 0, 2, 0, 0, 7, kUntouched32}},
    {"a left lock keeps the view", stepping(with(kStill, 64, 64), 0), locked_left(),
     {{5, 4, 1}}, {66, 64, 0, 0, 0, 0, 7, kUntouched32}},
    {"x past the follow line keeps the view", stepping(with(kStill, 104, 64), 0), kV,
     {{5, 6, 1}}, {106, 64, 0, 0, 0, 0, 7, kUntouched32}},
    {"a blocked right step is taken back with the view", stepping(with(kStill, 108, 64), 1), kV,
     {{5, 7, 1}}, {106, 64, 0, -2, 0, 0, 7, kUntouched32}},
    {"right: the upper cell of column ((x + 2) >> 4) + 1", stepping(with(kStill, 64, 64), 1), kV,
     {{4, 5, 1}}, {62, 64, 0, 0, 0, 0, 7, kUntouched32}},
    {"right: x at the move limit stays", stepping(with(kStill, kMoveRightLimit, 64), 1), kV,
     {{4, 17, 1}}, {kMoveRightLimit, 64, 0, -2, 0, 0, 7, kUntouched32}},
    {"right: x taken back below the follow line keeps the view",
     stepping(with(kStill, 105, 64), 1), kV, {{5, 7, 1}}, {103, 64, 0, 0, 0, 0, 7, kUntouched32}},
    {"a right lock keeps the view", stepping(with(kStill, 108, 64), 1),
     [] { View v; v.right_lock = 1; return v; }(), {{5, 7, 1}},
     {106, 64, 0, 0, 0, 0, 7, kUntouched32}},
};

TEST(PlayerMapCollision, StatedCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    place(c);
    // An empty difference means both runs of the routine left the same state; the value checks
    // that follow read RAM and the native registers.
    const dh::Outcome o = dh::run(kEntry, &game::player_map_collision);
    EXPECT_EQ(o.difference, "");
    // The native run must give back every callee-saved register as it received it.
    EXPECT_TRUE(wf::callee_saved_kept(o.native->regs));
    EXPECT_EQ(s32(dh::ram32(slot(0, 8))), c.e.x);
    EXPECT_EQ(s32(dh::ram32(slot(0, 12))), c.e.y);
    EXPECT_EQ(dh::ram32(ram::LevelResult), c.e.level_result);
    // CameraX and CameraY are compared as deltas from the case's own view; the four scroll values
    // are compared against the starting values put_view wrote.
    EXPECT_EQ(s32(dh::ram32(ram::CameraX)), c.v.camera_x + c.e.dcamera_x);
    EXPECT_EQ(s32(dh::ram32(ram::ScrollX)), 1000 - c.e.dcamera_x);
    EXPECT_EQ(s32(dh::ram32(ram::SpawnScrollX)), 2000 - c.e.dcamera_x);
    EXPECT_EQ(s32(dh::ram32(ram::CameraY)), c.v.camera_y + c.e.dcamera_y);
    EXPECT_EQ(s32(dh::ram32(ram::ScrollY)), 3000 + c.e.dcamera_y);
    EXPECT_EQ(s32(dh::ram32(ram::SpawnScrollY)), 4000 + c.e.dcamera_y);
    EXPECT_EQ(dh::ram32(slot(0, 76)), c.e.f76);
    EXPECT_EQ(s32(dh::ram32(slot(0, 64))), c.e.speed);
    EXPECT_EQ(dh::ram32(slot(0, 32)), c.e.f32);
    // Only the head push-down rows expect +32 to be 0, and they also expect +112 to be 0; every
    // other row expects +112 to keep its 0x1112 marker.
    EXPECT_EQ(dh::ram32(slot(0, 112)), c.e.f32 == 0 ? 0u : 0x1112u);
    // The exit always leaves both step fields at 2, and the return values.
    EXPECT_EQ(dh::ram32(slot(0, 16)), 2u);
    // Each case, whatever its starting step and rise values, expects 2 in both +16 and +20.
    EXPECT_EQ(dh::ram32(slot(0, 20)), 2u);
    // d0 ends at 2, d1 at the current slot's byte offset (144 * slot, so 0 here), and a0 at the
    // base of the player slots.
    EXPECT_EQ(o.native->regs.d[0], 2u);
    EXPECT_EQ(o.native->regs.d[1], 0u);
    EXPECT_EQ(o.native->regs.a[0], ram::PlayerSlots);
    // Slot 1 is never written.
    for (u32 k = 0; k < 144; k += 4) EXPECT_EQ(dh::ram32(slot(1, k)), 0xA100u + k) << k;
  }
}

// The other slot of the view tests: slot 1 for slot 0 in a two-player game,
// slot 0 for slot 1, the player itself in a one-player game.
TEST(PlayerMapCollision, TheOtherSlotGatesTheViewStep) {
  // players and current go to PlayerCount and CurrentSlot; other_x is written to the slot not
  // being tested; dcamera is the expected CameraX, which starts at 0.
  struct T {
    u32 players, current;
    s32 other_x;
    s32 dcamera;
  };
  // A blocked left step at x 64; the view goes back while the other x < 288.
  const T cases[] = {{2, 0, 287, 2}, {2, 0, 288, 0}, {2, 1, 287, 2}, {2, 1, 288, 0},
                     {1, 0, 288, 2}};
  // In the one-player row the other slot used is the player itself at x 64, below 288, so the view
  // still goes back even though slot 1 holds x 288.
  for (const T& t : cases) {
    SCOPED_TRACE(testing::Message() << t.players << " players, slot " << t.current);
    // The Case is used only for its player, view and cells; the slots are written after load by
    // hand so the player can sit in slot 1.
    Case c{"", stepping(with(kStill, 64, 64), 0), kV, {{5, 4, 1}}, {}};
    load();
    put_view(c.v);
    put_player(t.current, c.p);
    // The slot not under test stands at other_x, which decides whether the view goes back.
    put_player(1 - t.current, with(kStill, t.other_x, 64));
    for (const Cell& cell : c.cells) wf::set_cell(cell.row, cell.column, cell.code);
    dh::set_ram32(ram::PlayerCount, t.players);
    dh::set_ram32(ram::CurrentSlot, t.current);
    const dh::Outcome o = dh::run(kEntry, &game::player_map_collision);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(s32(dh::ram32(slot(t.current, 8))), 66);
    EXPECT_EQ(s32(dh::ram32(ram::CameraX)), t.dcamera);
    // d1 returns the byte offset of the current slot: 0 for slot 0, 144 for slot 1.
    EXPECT_EQ(o.native->regs.d[1], 144u * t.current);
  }
}

// A column of code-3 cells keeps the settling loop lifting: it stops after
// 64 passes instead of climbing off the map.
TEST(PlayerMapCollision, EndlessCodeThreeRunStopsAfter64Passes) {
  // camera_far keeps the view still, so only the player's y changes; every tile in the map is code
  // 3, so each pass lifts again.
  load();
  put_view(camera_far());
  put_player(0, with(kStill, 64, 200));
  for (u32 r = 0; r < wf::kMapRows; ++r)
    for (u32 col = 0; col < wf::kMapWidth; ++col) wf::set_cell(s32(r), s32(col), 3);
  const dh::Outcome o = dh::run(kEntry, &game::player_map_collision);
  EXPECT_EQ(o.difference, "");
  // Each pass lifts one pixel: y 200 ends at 136 after the 64-pass cap, and +76 still becomes 1.
  EXPECT_EQ(s32(dh::ram32(slot(0, 12))), 200 - 64);
  EXPECT_EQ(dh::ram32(slot(0, 76)), 1u);
}

// Every call is made from its fixed site: the return addresses pushed.
TEST(PlayerMapCollision, CallsFromTheStatedSites) {
  // ret is the return address a call pushes; left and right are how many such calls the step-0 and
  // step-1 runs make.
  struct Site {
    u32 ret;
    u32 left, right;  // calls in the left-step run and in the right-step run
  };
  // Sites listed with 1/0 or 0/1 are reached only in one step direction; the others are reached
  // the same number of times in both.
  const Site sites[] = {
      {0x00821E, 1, 0}, {0x008238, 1, 0}, {0x008358, 0, 1}, {0x008372, 0, 1},
      {0x00850A, 2, 2}, {0x008532, 2, 2}, {0x008558, 2, 2}, {0x00857E, 2, 2},
      {0x0085DA, 2, 2}, {0x0085FE, 2, 2}, {0x00861E, 2, 2}, {0x00863E, 2, 2},
      {0x0086FC, 1, 1}, {0x008750, 1, 1}, {0x0088EC, 1, 1}, {0x008908, 1, 1},
      {0x008922, 1, 1}, {0x00892E, 1, 1},
  };
  for (u32 step = 0; step < 2; ++step) {
    for (const Site& s : sites) {
      SCOPED_TRACE(testing::Message() << std::hex << s.ret << " step " << step);
      // y 65 over a floor: one push-up, then a pass that leaves at its floor
      // test; a rise for the head check.
      Case c{"", rising(stepping(with(kStill, 64, 65), step)), kV, {{6, 4, 1}}, {}};
      place(c);
      // Counts the calls made during one run of the routine that push s.ret as their return
      // address.
      const u32 calls = wf::calls_returning_to(s.ret, &game::player_map_collision);
      EXPECT_EQ(calls, step == 0 ? s.left : s.right);
    }
  }
}

// The routine reserves 40 bytes of locals with SUBA and releases them with
// ADDA around its register save: the carry comes back to where it started,
// so the routine returns to its caller instead of unwinding it.
TEST(PlayerMapCollision, LocalsLeaveTheStackCarryAlone) {
  // y 67 over code 1 with a rise: a run that reaches the end leaves y at 64 and the step field at
  // 2, checked below.
  place({"", rising(with(kStill, 64, 67)), kV, {{6, 4, 1}}, {}});
  // The carry and the unwind flag start at zero so that any change to either during the run shows
  // up afterwards.
  g_sched.tail_stack_carry = 0;
  unwind_active() = 0;
  // The stack pointer is read before the native run so the expected end value can be taken from
  // it.
  const u32 sp = g_regs.a[7];
  dh::run_native(&game::player_map_collision);
  EXPECT_EQ(unwind_active(), 0u);
  EXPECT_EQ(g_sched.tail_stack_carry, 0);
  // Everything pushed inside the run must be popped again, leaving only the caller's return
  // address, hence sp - 4.
  EXPECT_EQ(g_regs.a[7], sp - 4);  // only the caller's return address is left
  EXPECT_EQ(dh::ram32(slot(0, 16)), 2u);  // it ran to its end
  EXPECT_EQ(s32(dh::ram32(slot(0, 12))), 64);
}

TEST(PlayerMapCollision, MatchesItsCodeFromRandomStates) {
  // A fixed seed makes every round repeat exactly, so a failing round number can be run again.
  std::mt19937 rng(2314);
  // Code 0 appears four times, so about 4 in 11 tiles are empty. Code 5 is also drawn, though no
  // stated case uses it.
  const u8 kCodes[] = {0, 0, 0, 0, 1, 2, 3, 4, 6, 18, 5};
  for (int round = 0; round < 400; ++round) {
    load();
    View v;
    v.camera_x = s32(rng() % 120) - 40;
    v.camera_y = s32(rng() % 200) - 50;
    // CameraMinY lies 0..3 below CameraY, so the CameraMinY stop can be reached within a few
    // pixels.
    v.camera_min_y = v.camera_y - s32(rng() % 4);
    v.scroll_up_line = s32(rng() % 200) - 100;
    v.vertical_mode = rng() % 4 == 0;
    v.left_lock = rng() % 4 == 0;
    v.right_lock = rng() % 4 == 0;
    v.code4_state = u8(rng() % 3);
    put_view(v);
    const u32 players = 1 + rng() % 2;
    dh::set_ram32(ram::PlayerCount, players);
    // The current slot is chosen at random only in two-player rounds; one-player rounds always use
    // slot 0.
    const u32 current = players == 2 ? rng() % 2 : 0;
    dh::set_ram32(ram::CurrentSlot, current);
    // Both slots get random states, since the routine can read the other slot's x for the view
    // test.
    for (u32 s = 0; s < 2; ++s) {
      Player p;
      p.x = s32(rng() % 300) - 10;
      p.y = s32(rng() % 260) - 20;
      p.step = rng() % 4;
      p.rose = rng() % 3;
      // settle is 1 in three of four draws, so most rounds enter the settling loop.
      p.settle = rng() % 4 ? 1 : 0;
      p.screen_y = s32(rng() % 200) - 30;
      p.facing = rng() % 3;
      p.speed = s32(rng() % 80) - 10;
      p.move_flag = rng() % 3 == 0;
      p.code4_ok = rng() % 2;
      p.jump_flag = rng() % 2;
      put_player(s, p);
    }
    // Every tile gets a random code from kCodes, so all probe positions can meet any of them.
    for (u32 r = 0; r < wf::kMapRows; ++r)
      for (u32 col = 0; col < wf::kMapWidth; ++col)
        wf::set_cell(s32(r), s32(col), kCodes[rng() % sizeof kCodes]);
    const dh::Outcome o = dh::run(kEntry, &game::player_map_collision);
    // ASSERT stops the test at the first round that disagrees and reports its round number.
    ASSERT_EQ(o.difference, "") << "round " << round;
    ASSERT_TRUE(wf::callee_saved_kept(o.native->regs)) << "round " << round;
  }
}

}  // namespace
