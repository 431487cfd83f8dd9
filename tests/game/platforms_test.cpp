// update_platforms: the kinds' phases and tiles, the carried rider, the view
// steps, drawing, removal with the key table, walks that remove entries, the
// call sites, and the routine against its 68000 version from random lists.
#include <gtest/gtest.h>

#include <random>

#include "game/objects/routines.h"
#include "game/ram.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/world_fixture.h"

// Both blobs are handed to wf::load by load(); the routine's calls into the second blob stay
// inside the call-counting range used further down.
QVL_FIXTURE_BLOB(update_platforms);
QVL_FIXTURE_BLOB(world_remove);

namespace {

// The harness runs the interpreted routine from this address, and CallsReturnToTheStatedAddresses
// counts calls made between here and 0x0080D0.
constexpr u32 kEntry = 0x007D00;
// A sprite's x word is the platform's screen x + 128 - kOffX and its y word is screen y + 128 -
// kOffY; at (100, 60) that gives 220 and 172.
constexpr s32 kOffX = 8, kOffY = 16;  // the fixture's screen offsets (ROM)

// Every test starts from this fresh world. SpriteSlotCounter 1 makes the first sprite's link byte
// 1, which the 0x0501, 0x0D01 and 0x0501-style size/link words below expect.
void load() {
  wf::load({WF_BLOB(update_platforms), WF_BLOB(world_remove)});
  dh::set_ram32(ram::SpriteSlotCounter, 1);
}

// Entries are PlatformSize bytes apart. The random test also fills entry n when the count is n, so
// index i may lie one past the count.
u32 platform(u32 i) { return ram::PlatformList + ram::PlatformSize * i; }
s32 field(u32 i, u32 off) { return s32(dh::ram32(platform(i) + off)); }
s32 var(u32 address) { return s32(dh::ram32(address)); }
void set(u32 address, s32 v) { dh::set_ram32(address, u32(v)); }
// The rider is read and written through slot 0 only, whatever CurrentSlot holds (see
// TheRiderIsAlwaysSlotZero).
u32 rider(u32 off) { return ram::player_slot(0, off); }

// Field order follows put_platform. riding == 1 means carried; key and key_on_remove drive the key
// table on removal.
struct Platform {
  s32 kind, x, y, phase, riding, key, key_on_remove;
  u32 tile;
};

// Offsets 0 and 4, the screen position, are left for the routine to compute, which ViewSteps
// checks. The y goes into both 12 and 16.
void put_platform(u32 i, const Platform& p) {
  set(platform(i) + 8, p.x);
  set(platform(i) + 12, p.y);
  set(platform(i) + 16, p.y);
  // Written raw so that a tile above 0x7FFF would not pass through a signed value.
  dh::set_ram32(platform(i) + 20, p.tile);
  set(platform(i) + 24, p.kind);
  set(platform(i) + 32, p.phase);
  set(platform(i) + 36, p.riding);
  set(platform(i) + 44, p.key);
  set(platform(i) + 48, p.key_on_remove);
}

// The count of sprite entries the routine has appended this run.
u32 sprites() { return dh::ram16(ram::SpriteCount); }

// Runs both the native and the interpreted routine from the same state; any RAM or register
// difference fails, as does a callee-saved register the native side changed.
dh::Outcome run() {
  const dh::Outcome o = dh::run(kEntry, &game::update_platforms);
  EXPECT_EQ(o.difference, "");
  EXPECT_TRUE(wf::callee_saved_kept(o.native->regs));
  return o;
}

// ---- Kinds 1 and 2: phase, tile, request, removal --------------------------

struct PhaseCase {
  // kind, and the phase before the update.
  s32 kind, phase;
  s32 phase_after;
  u32 tile;
  // request is the rider's +112 long after the run; removed means PlatformCount fell to 0.
  bool request, removed;
};

// Kind 1 idles at phase 0, counts 1..7 and wraps to 0, setting the request on the wrap. Kind 2
// counts from 1, changes tile at 6 and 13, and is removed when the phase is 20 before the update.
// Negative phases do not count.
const PhaseCase kPhaseCases[] = {
    {1, 0, 0, 0x51B, false, false},   {1, 1, 2, 0x51F, false, false},
    {1, 6, 7, 0x51F, false, false},   {1, 7, 0, 0x51F, true, false},
    {1, -3, -3, 0x51B, false, false}, {2, 0, 0, 0x523, false, false},
    {2, 1, 2, 0x503, false, false},   {2, 5, 6, 0x503, false, false},
    {2, 6, 7, 0x50B, false, false},   {2, 12, 13, 0x50B, false, false},
    {2, 13, 14, 0x507, false, false}, {2, 19, 20, 0x507, false, false},
    {2, 20, 21, 0x507, false, true},  {2, 21, 22, 0x523, false, false},
    {2, -1, -1, 0x523, false, false},
};

// The tile field is 0x527 in every case, yet the expected tile comes from the case: kinds 1 and 2
// choose their own tile by phase.
TEST(Platforms, PhasesAndTilesOfKindsOneAndTwo) {
  for (const PhaseCase& c : kPhaseCases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " phase " << c.phase);
    load();
    set(ram::PlatformCount, 1);
    put_platform(0, {c.kind, 100, 60, c.phase, 1, 0, 0, 0x527});
    run();
    EXPECT_EQ(sprites(), 1u);
    // The tile word is 0x2000 OR'd onto the chosen tile, e.g. 0x2000 | 0x51F = 0x251F for kind 1
    // in phase 1.
    EXPECT_EQ(dh::ram16(ram::SpriteList + 4), 0x2000 | c.tile);
    EXPECT_EQ(dh::ram16(ram::SpriteList + 2), 0x0501);  // size 5, link 1
    EXPECT_EQ(dh::ram16(ram::SpriteList + 6), u16(100 + 128 - kOffX));
    EXPECT_EQ(dh::ram16(ram::SpriteList), u16(60 + 128 - kOffY));
    // Only kind 1 wrapping from 7 to 0 sets the rider's +112 long to 1.
    EXPECT_EQ(var(rider(112)), c.request ? 1 : 0);
    EXPECT_EQ(var(ram::PlatformCount), c.removed ? 0 : 1);
    // Once removed the entry is gone, so its fields are not checked.
    if (!c.removed) {
      EXPECT_EQ(field(0, 32), c.phase_after);
      EXPECT_EQ(field(0, 8), 100);  // fixed in place, riding or not
      EXPECT_EQ(field(0, 12), 60);
    }
  }
}

// The platform is already touched (phase 1), and the list is run directly each frame with no
// comparison against the 68000 code.
TEST(Platforms, KindTwoRunFromTheTouch) {
  // A touch (PhaseTimer 1) in frame F shows $503 in F..F+4, $50B in F+5..
  // F+11, $507 in F+12..F+19, and the platform goes in F+19 with its key.
  load();
  set(ram::PlatformCount, 1);
  // Key 777 with key_on_remove 1, so the removal writes 777 into the first long of the empty key
  // table.
  put_platform(0, {2, 100, 60, 1, 0, 777, 1, 0});
  for (int f = 0; f < 20; ++f) {
    // update_platforms appends to the sprite list, so each frame starts with an empty list.
    // Otherwise the tile checked at SpriteList + 4 would stay the first frame's.
    dh::set_ram16(ram::SpriteCount, 0);
    dh::set_ram32(ram::SpriteListWrite, ram::SpriteList);
    dh::run_native(&game::update_platforms);
    // In frame f the phase before the update is f + 1; phases 1..5 give 0x503, 6..12 give 0x50B
    // and 13..20 give 0x507.
    const u32 tile = f <= 4 ? 0x503 : f <= 11 ? 0x50B : 0x507;
    EXPECT_EQ(dh::ram16(ram::SpriteList + 4), 0x2000 | tile) << f;
    // At f = 19 the phase before the update is 20, which removes the platform in that frame.
    EXPECT_EQ(var(ram::PlatformCount), f < 19 ? 1 : 0) << f;
  }
  EXPECT_EQ(var(ram::PlatformKeyTable), 777);
}

// ---- Kinds 3 and 4: motion, rider, cycle -------------------------------------

struct MoveCase {
  // riding 1 carries the rider; riding 0 does not.
  s32 kind, phase, riding;
  // dx and dy are the platform's move in this update.
  s32 phase_after, dx, dy;
};

// Both kinds move one pixel on even phases only. Kind 3 goes up in phases 0..63 and down in
// 64..127, then wraps at 127. Kind 4 goes right in 0..95 and left in 96..191, then wraps at 191.
const MoveCase kMoveCases[] = {
    {3, 0, 1, 1, 0, -1},    {3, 1, 1, 2, 0, 0},   {3, 62, 1, 63, 0, -1}, {3, 63, 1, 64, 0, 0},
    {3, 64, 0, 65, 0, 1},   {3, 126, 1, 127, 0, 1}, {3, 127, 1, 0, 0, 0}, {4, 0, 1, 1, 1, 0},
    {4, 94, 1, 95, 1, 0},   {4, 96, 1, 97, -1, 0}, {4, 190, 0, 191, -1, 0}, {4, 191, 1, 0, 0, 0},
};

// The rider starts at (150, 80) and must move by exactly the platform's step when riding is 1, and
// not at all otherwise.
TEST(Platforms, KindsThreeAndFourMoveAndCarry) {
  for (const MoveCase& c : kMoveCases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " phase " << c.phase);
    load();
    // A view that no step may move: the locks closed, the camera at its limits.
    set(ram::SubAreaFlag, 1);
    set(ram::ScrollDownLock, 1);
    set(ram::RightScrollLock, 1);
    set(ram::LeftScrollLock, 1);
    set(rider(8), 150);
    set(rider(12), 80);
    set(ram::PlatformCount, 1);
    // The tile field 0x52F passes straight into the tile word (0x252F) for kinds 3 and 4, unlike
    // kinds 1 and 2.
    put_platform(0, {c.kind, 140, 96, c.phase, c.riding, 0, 0, 0x52F});
    run();
    EXPECT_EQ(field(0, 32), c.phase_after);
    EXPECT_EQ(field(0, 8), 140 + c.dx);
    EXPECT_EQ(field(0, 12), 96 + c.dy);
    EXPECT_EQ(var(rider(8)), 150 + (c.riding == 1 ? c.dx : 0));
    EXPECT_EQ(var(rider(12)), 80 + (c.riding == 1 ? c.dy : 0));
    // The closed locks and sub-area mode keep the camera at 0 even where a rider would otherwise
    // step it.
    EXPECT_EQ(var(ram::CameraX), 0);
    EXPECT_EQ(var(ram::CameraY), 0);
    EXPECT_EQ(sprites(), 1u);
    EXPECT_EQ(dh::ram16(ram::SpriteList + 2), 0x0D01);  // size 13
    EXPECT_EQ(dh::ram16(ram::SpriteList + 4), 0x252F);
    EXPECT_EQ(dh::ram16(ram::SpriteList + 6), u16(140 + c.dx + 128 - kOffX));
  }
}

// Runs one full phase cycle with nobody riding and records the extremes of the moving axis.
TEST(Platforms, FullCyclesComeBackToTheSpawnPosition) {
  for (s32 kind : {3, 4}) {
    load();
    set(ram::PlatformCount, 1);
    put_platform(0, {kind, 140, 96, 0, 0, 0, 0, 0x527});
    // The phase wraps after 127 for kind 3 and after 191 for kind 4.
    const int cycle = kind == 3 ? 128 : 192;
    // Start values that the first frame's position always replaces.
    s32 lo = 1 << 30, hi = -(1 << 30);
    for (int f = 0; f < cycle; ++f) {
      dh::set_ram16(ram::SpriteCount, 0);
      dh::set_ram32(ram::SpriteListWrite, ram::SpriteList);
      dh::run_native(&game::update_platforms);
      // Kind 3 moves only in y and kind 4 only in x.
      const s32 v = kind == 3 ? field(0, 12) : field(0, 8);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    // After a whole cycle the phase has wrapped to 0 and both coordinates are back where they
    // started.
    EXPECT_EQ(field(0, 32), 0);
    EXPECT_EQ(field(0, 8), 140);
    EXPECT_EQ(field(0, 12), 96);
    if (kind == 3) {
      // Kind 3 climbs one pixel on each of the 32 even phases in 0..62, so its lowest y is 96 -
      // 32.
      EXPECT_EQ(lo, 96 - 32);
      EXPECT_EQ(hi, 96);
    } else {
      // Kind 4 moves right on the 48 even phases in 0..94, so its largest x is 140 + 48.
      EXPECT_EQ(lo, 140);
      EXPECT_EQ(hi, 140 + 48);
    }
  }
}

// ---- The view steps ------------------------------------------------------------

struct ViewCase {
  // Printed by SCOPED_TRACE so a failing case names itself.
  const char* what;
  s32 kind, phase;  // the phase before the update
  // mode is SubAreaFlag; the rest seed the camera limits, the up line and the three scroll locks.
  s32 mode, up_line, min_y, max_y, down_lock, right_lock, left_lock;
  s32 camera_x, camera_y;
  // rider_screen_y goes into the rider's +4 long, rider_x into +8 and rider_y into +12.
  s32 rider_x, rider_y, rider_screen_y;
  // The camera's expected step, -1, 0 or +1 on each axis.
  s32 camera_dx, camera_dy;  // the step made
};

// Each condition is shown from both sides by a pair of cases. For kind 3 these are the up line at
// 50 against 60, screen y 115 against 116, CameraMinY and CameraMaxY reached, the lock, rider y
// 299 against 300, and the up-going half. For kind 4 they are rider x 102 against 103 going right,
// 104 against 105 going left, and the two locks.
const ViewCase kViewCases[] = {
    {"down-going kind 3 pulls the view up", 3, 64, 0, 60, 0, 999, 0, 0, 0, 0, 100, 0, 250, 50, 0,
     -1},
    {"rider screen y on the up line still steps up", 3, 64, 0, 50, 0, 999, 0, 0, 0, 0, 100, 0,
     250, 50, 0, -1},
    {"CameraY at CameraMinY: no step up", 3, 64, 0, 60, 100, 999, 0, 0, 0, 0, 100, 0, 250, 50, 0,
     0},
    {"rider beyond CameraY + 200: no step up", 3, 64, 0, 60, 0, 999, 0, 0, 0, 0, 100, 0, 300, 50,
     0, 0},
    {"rider at CameraY + 200 after the move: steps up", 3, 64, 0, 60, 0, 999, 0, 0, 0, 0, 100, 0,
     299, 50, 0, -1},
    {"below the up line and above 115: no step", 3, 64, 0, 60, 0, 999, 0, 0, 0, 0, 100, 0, 250,
     70, 0, 0},
    {"rider screen y above 115 pulls the view down", 3, 64, 0, 60, 0, 999, 0, 0, 0, 0, 100, 0,
     250, 116, 0, 1},
    {"rider screen y 115: no step down", 3, 64, 1, 60, 0, 999, 0, 0, 0, 0, 100, 0, 250, 115, 0, 0},
    {"sub-area mode never steps up", 3, 64, 1, 60, 0, 999, 0, 0, 0, 0, 100, 0, 250, 50, 0, 0},
    {"sub-area mode steps down", 3, 64, 1, 60, 0, 999, 0, 0, 0, 0, 100, 0, 250, 116, 0, 1},
    {"CameraY at CameraMaxY: no step down", 3, 64, 1, 60, 0, 100, 0, 0, 0, 0, 100, 0, 250, 116, 0,
     0},
    {"ScrollDownLock: no step down", 3, 64, 1, 60, 0, 999, 1, 0, 0, 0, 100, 0, 250, 116, 0, 0},
    {"up-going kind 3 never moves the view", 3, 0, 0, 60, 0, 999, 0, 0, 0, 0, 100, 0, 250, 50, 0,
     0},
    {"up-going kind 3, rider low on screen: no view step", 3, 0, 0, 60, 0, 999, 0, 0, 0, 0, 100,
     0, 250, 200, 0, 0},
    {"kind 4 right, the rider reaching the line: steps right", 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     103, 0, 0, 1, 0},
    {"kind 4 right, the rider short of the line: no step", 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 102,
     0, 0, 0, 0},
    {"kind 4 right, RightScrollLock: no step", 4, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 103, 0, 0, 0, 0},
    {"kind 4 right, the rider past the line: steps right", 4, 0, 0, 0, 0, 0, 0, 0,
     0, 50, 0, 160, 0, 0, 1, 0},
    {"kind 4 left, the rider on the line: no step", 4, 96, 0, 0, 0, 0, 0, 0, 0, 0, 0, 105, 0, 0,
     0, 0},
    {"kind 4 left, the rider short of the line: steps left", 4, 96, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     104, 0, 0, -1, 0},
    {"kind 4 left, LeftScrollLock: no step", 4, 96, 0, 0, 0, 0, 0, 0, 1, 0, 0, 104, 0, 0, 0, 0},
    {"kind 4 not moving this frame: no step", 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 103, 0, 0, 0, 0},
};

// The four scroll values are distinct so a step's sign shows on each. The X scrolls move against
// the camera's x step and the Y scrolls move with its y step.
TEST(Platforms, ViewSteps) {
  for (const ViewCase& c : kViewCases) {
    SCOPED_TRACE(c.what);
    load();
    set(ram::SubAreaFlag, c.mode);
    set(ram::ScrollUpLine, c.up_line);
    set(ram::CameraMinY, c.min_y);
    set(ram::CameraMaxY, c.max_y);
    set(ram::ScrollDownLock, c.down_lock);
    set(ram::RightScrollLock, c.right_lock);
    set(ram::LeftScrollLock, c.left_lock);
    set(ram::CameraX, c.camera_x);
    set(ram::CameraY, c.camera_y);
    set(ram::ScrollX, 1000);
    set(ram::SpawnScrollX, 2000);
    set(ram::ScrollY, 3000);
    set(ram::SpawnScrollY, 4000);
    set(rider(8), c.rider_x);
    set(rider(12), c.rider_y);
    set(rider(4), c.rider_screen_y);
    set(ram::PlatformCount, 1);
    // Placing the platform 100 pixels from the camera on both axes gives it screen position (100,
    // 100) before any step.
    put_platform(0, {c.kind, c.camera_x + 100, c.camera_y + 100, c.phase, 1, 0, 0, 0x527});
    run();
    EXPECT_EQ(var(ram::CameraX), c.camera_x + c.camera_dx);
    EXPECT_EQ(var(ram::ScrollX), 1000 - c.camera_dx);
    EXPECT_EQ(var(ram::SpawnScrollX), 2000 - c.camera_dx);
    EXPECT_EQ(var(ram::CameraY), c.camera_y + c.camera_dy);
    EXPECT_EQ(var(ram::ScrollY), 3000 + c.camera_dy);
    EXPECT_EQ(var(ram::SpawnScrollY), 4000 + c.camera_dy);
    // The platform's own screen position takes the camera after the step.
    EXPECT_EQ(field(0, 0), field(0, 8) - var(ram::CameraX));
    EXPECT_EQ(field(0, 4), field(0, 12) - var(ram::CameraY));
  }
}

// The kind 4 entry at index 1 steps CameraX from 0 to 1. Entry 0 was placed with the old camera
// (screen x 50). Entry 1 moves to 101 and gets 100, and entry 2 gets 150 - 1 = 149.
TEST(Platforms, ViewStepReachesOnlyLaterEntries) {
  load();
  set(rider(8), 103);
  set(ram::PlatformCount, 3);
  put_platform(0, {1, 50, 60, 0, 0, 0, 0, 0});
  put_platform(1, {4, 100, 60, 0, 1, 0, 0, 0x527});  // steps the view right
  put_platform(2, {1, 150, 60, 0, 0, 0, 0, 0});
  run();
  EXPECT_EQ(var(ram::CameraX), 1);
  EXPECT_EQ(field(0, 0), 50);
  EXPECT_EQ(field(1, 0), 100);
  EXPECT_EQ(field(2, 0), 149);
}

// ---- Slot 0 always, removal, keys -------------------------------------------

TEST(Platforms, TheRiderIsAlwaysSlotZero) {
  // CurrentSlot 1 and two players, with both slots at y 80. Only slot 0 rises to 79 on the kind 3
  // platform and receives the kind 1 wrap's request, and CurrentSlot is left at 0.
  load();
  set(ram::CurrentSlot, 1);
  set(ram::PlayerCount, 2);
  set(ram::player_slot(1, 12), 80);
  set(rider(12), 80);
  set(ram::PlatformCount, 2);
  put_platform(0, {3, 100, 96, 0, 1, 0, 0, 0x527});
  put_platform(1, {1, 150, 96, 7, 0, 0, 0, 0});
  run();
  EXPECT_EQ(var(ram::CurrentSlot), 0);
  EXPECT_EQ(var(rider(12)), 79);
  EXPECT_EQ(var(ram::player_slot(1, 12)), 80);
  EXPECT_EQ(var(rider(112)), 1);
  EXPECT_EQ(var(ram::player_slot(1, 112)), 0);
}

// A count of 0 or a negative count processes no entry. Entry 0 keeps phase 0 and screen x 0, and
// no sprite or link is used, yet CurrentSlot is still set to 0.
TEST(Platforms, EmptyListOnlyForcesTheSlot) {
  for (s32 count : {0, -2}) {
    load();
    set(ram::CurrentSlot, 1);
    set(ram::PlatformCount, count);
    put_platform(0, {4, 100, 60, 0, 1, 0, 0, 0x527});
    run();
    EXPECT_EQ(var(ram::CurrentSlot), 0);
    EXPECT_EQ(field(0, 32), 0);
    EXPECT_EQ(field(0, 0), 0);
    EXPECT_EQ(sprites(), 0u);
    EXPECT_EQ(var(ram::SpriteSlotCounter), 1);
  }
}

struct RemoveCase {
  const char* what;
  s32 kind, x, camera_x, key, key_on_remove, table_used;
  bool removed;
  // The key table long at index table_used after the run: the recorded key, or 0 when none was
  // written.
  s32 table_at_used;  // the long just past the used ones afterwards
};

// With CameraX 100 an entry stays while its screen x lies within -16..384 and goes outside it. A
// key is written only when key_on_remove is 1 and the key is non-zero, into the first free long of
// the 50-long table; a full table drops it.
const RemoveCase kRemoveCases[] = {
    {"ScreenX -16 stays", 1, 84, 100, 5, 1, 0, false, 0},
    {"ScreenX -17 goes, key recorded", 1, 83, 100, 5, 1, 0, true, 5},
    {"ScreenX 384 stays", 1, 484, 100, 5, 1, 0, false, 0},
    {"ScreenX 385 goes, no key asked", 1, 485, 100, 5, 0, 0, true, 0},
    {"the key goes to the first free long", 2, 485, 100, 9, 1, 7, true, 9},
    {"a full table drops the key", 2, 485, 100, 9, 1, 50, true, 0},
    {"a key of 0 leaves the long free", 2, 485, 100, 0, 1, 3, true, 0},
    {"KeyOnRemove 2 records nothing", 2, 485, 100, 9, 2, 0, true, 0},
    {"an unknown kind is still removed", 7, 485, 100, 9, 1, 0, true, 9},
};

// The y of -500 puts the entry far above the view, yet the staying cases show that y alone does
// not remove it.
TEST(Platforms, RemovalAndKeys) {
  for (const RemoveCase& c : kRemoveCases) {
    SCOPED_TRACE(c.what);
    load();
    set(ram::CameraX, c.camera_x);
    // Fills the first table_used longs with distinct non-zero values so that a write over a used
    // long would show.
    for (s32 j = 0; j < c.table_used; ++j) set(ram::PlatformKeyTable + 4 * u32(j), 1000 + j);
    set(ram::PlatformCount, 1);
    put_platform(0, {c.kind, c.x, -500, 0, 0, c.key, c.key_on_remove, 0x527});
    run();
    EXPECT_EQ(var(ram::PlatformCount), c.removed ? 0 : 1);
    for (s32 j = 0; j < c.table_used; ++j)
      EXPECT_EQ(var(ram::PlatformKeyTable + 4 * u32(j)), 1000 + j);
    // With 50 used longs there is no free long to check; the long just past the table is checked
    // on its own below.
    if (c.table_used < 50) {
      EXPECT_EQ(var(ram::PlatformKeyTable + 4 * u32(c.table_used)), c.table_at_used);
    }
    EXPECT_EQ(var(ram::PlatformKeyTable + 4 * 50), 0);  // the long after the table
  }
}

// Kind 5 neither counts its phase nor draws, and the link counter is not advanced, but its screen
// x is still computed (100 - 0).
TEST(Platforms, UnknownKindDrawsNothing) {
  load();
  set(ram::PlatformCount, 1);
  put_platform(0, {5, 100, 60, 9, 1, 0, 0, 0x527});
  run();
  EXPECT_EQ(sprites(), 0u);
  EXPECT_EQ(var(ram::SpriteSlotCounter), 1);
  EXPECT_EQ(field(0, 32), 9);
  EXPECT_EQ(field(0, 0), 100);
}

// Entry 0 at screen x 500 is removed, and the kind 4 entry moved down into index 0 is still
// updated in the same pass (x 101, phase 1). Both drew a sprite, and the vacated entry's 13 longs
// are zeroed.
TEST(Platforms, RemovingEntryZeroVisitsTheEntryMovedDown) {
  load();
  set(ram::PlatformCount, 2);
  put_platform(0, {1, 500, 60, 0, 0, 0, 0, 0});  // out of the view
  put_platform(1, {4, 100, 60, 0, 0, 0, 0, 0x527});
  run();
  EXPECT_EQ(var(ram::PlatformCount), 1);
  EXPECT_EQ(field(0, 8), 101);
  EXPECT_EQ(field(0, 32), 1);
  EXPECT_EQ(sprites(), 2u);
  // 52 bytes is the span of the vacated entry that is checked here.
  for (u32 k = 0; k < 52; k += 4) EXPECT_EQ(dh::ram32(platform(1) + k), 0u);
}

// With a kind 3 entry and a kind 2 entry removed at phase 20, the routine makes exactly three
// calls, and each returns to the address given.
TEST(Platforms, CallsReturnToTheStatedAddresses) {
  load();
  set(ram::PlatformCount, 2);
  put_platform(0, {3, 100, 60, 0, 0, 0, 0, 0x527});
  put_platform(1, {2, 100, 60, 20, 0, 0, 0, 0});  // drawn, then removed
  wf::count_calls(0x007D00, 0x0080D0);
  dh::run_native(&game::update_platforms);
  ASSERT_EQ(wf::calls_counted(), 3u);
  EXPECT_EQ(wf::call_return(0), 0x008074u);
  EXPECT_EQ(wf::call_return(1), 0x008022u);
  EXPECT_EQ(wf::call_return(2), 0x0080B0u);
  // Turns the counting off so later tests are not affected.
  wf::count_calls(0, 0);
}

// The fixed seed draws the same 300 worlds on every run, so a failing round number can be
// replayed.
TEST(Platforms, MatchesItsCodeFromRandomLists) {
  std::mt19937 rng(1108);
  // Inclusive range: r(0, 7) takes hi - lo + 1 = 8 values.
  auto r = [&rng](s32 lo, s32 hi) { return lo + s32(rng() % u32(hi - lo + 1)); };
  for (int round = 0; round < 300; ++round) {
    load();
    // Up to seven entries, with entries 0..n filled below, one more than the count.
    const s32 n = r(0, 7);
    set(ram::PlatformCount, n);
    set(ram::CameraX, r(0, 80));
    set(ram::CameraY, r(0, 80));
    set(ram::CurrentSlot, r(0, 1));
    set(ram::SubAreaFlag, r(0, 3) == 0);
    set(ram::ScrollUpLine, r(40, 120));
    set(ram::CameraMinY, r(0, 60));
    set(ram::CameraMaxY, r(20, 120));
    set(ram::ScrollDownLock, r(0, 3) == 0);
    set(ram::RightScrollLock, r(0, 3) == 0);
    set(ram::LeftScrollLock, r(0, 3) == 0);
    set(ram::SpriteSlotCounter, s32(rng()));
    set(rider(4), r(0, 200));
    set(rider(8), r(50, 250));
    set(rider(12), r(0, 300));
    // Leaves about half the key table's longs free, in random places, so the first-free-long
    // search meets gaps.
    for (s32 j = 0; j < 50; ++j)
      if (r(0, 1)) set(ram::PlatformKeyTable + 4 * u32(j), r(1, 99));
    for (s32 i = 0; i <= n; ++i) {
      // Five times in six the kind is 1..4. Otherwise it is 0..6, which brings in kinds with no
      // behaviour.
      const s32 kind = r(0, 5) == 0 ? r(0, 6) : r(1, 4);
      // Kinds 1 and 2 get phases -2..23, which cover the wraps and the removal at 20. Kinds 3 and
      // 4 get 0..200 or 60..68, around kind 3's turn at 64.
      const s32 phase = kind <= 2 ? r(-2, 23) : r(0, 1) ? r(0, 200) : r(60, 68);
      // riding is 1 three times in four, else 0, 1 or 2.
      put_platform(u32(i), {kind, r(-40, 440), r(-40, 300), phase, r(0, 3) ? 1 : r(0, 2),
                            r(0, 500), r(0, 2), u32(r(0x520, 0x540))});
    }
    const dh::Outcome o = dh::run(kEntry, &game::update_platforms);
    ASSERT_EQ(o.difference, "") << "round " << round;
    // The cycle charge is compared only when the outcome carries a non-negative path cycle count.
    if (o.path_cycles >= 0) {
      ASSERT_EQ(s64(o.native_cycles), o.path_cycles) << "round " << round;
    }
  }
}

}  // namespace
