// update_enemies: turning, the kinds' clocks, tiles and motions, kind 6's
// shot (and the refused append to a full shot list), the death motion, blink,
// walking, falling, the map collision's callers, sprite shapes, removal with
// the key table, walks that remove entries, the call sites, and the routine
// against its 68000 version from random lists.
#include <gtest/gtest.h>

#include <random>

#include "game/objects/routines.h"
#include "game/ram.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/world_fixture.h"

// Fixture blobs that load() hands to wf::load together, so each run has the routine under test and
// the code it reaches for removal and map collision.
QVL_FIXTURE_BLOB(update_enemies);
QVL_FIXTURE_BLOB(world_remove);
QVL_FIXTURE_BLOB(object_map_collision);

namespace {

// Entry address of update_enemies in the fixture image; every dh::run in this file starts here,
// and the call-counting test uses it as the low end of its range.
constexpr u32 kEntry = 0x00712A;
// Sprite words subtract these after the camera and add 128, e.g. PosX 100 with CameraX 30 gives
// word 3 = 100 - 30 - 8 + 128 = 190.
constexpr s32 kOffX = 8, kOffY = 16;  // the fixture's screen offsets (ROM)

// SpriteSlotCounter starts at 1 so HitBlink can see whether a draw stepped it to 2; LevelNumber 1
// is the default that the tile and shape cases override.
void load() {
  wf::load({WF_BLOB(update_enemies), WF_BLOB(world_remove), WF_BLOB(object_map_collision)});
  dh::set_ram32(ram::SpriteSlotCounter, 1);
  dh::set_ram32(ram::LevelNumber, 1);
}

// Address of entry i; field() and set_field() read and write the longs of that entry as signed
// values.
u32 enemy(u32 i) { return ram::EnemyList + ram::EnemySize * i; }
u32 eshot(u32 i) { return ram::EnemyShotList + ram::EnemyShotSize * i; }
s32 field(u32 i, u32 off) { return s32(dh::ram32(enemy(i) + off)); }
void set_field(u32 i, u32 off, s32 v) { dh::set_ram32(enemy(i) + off, u32(v)); }
s32 var(u32 address) { return s32(dh::ram32(address)); }
void set(u32 address, s32 v) { dh::set_ram32(address, u32(v)); }

// Field offsets of EnemyRecord.
enum : u32 {
  // Byte offsets within an entry, each field a long; a vacated entry is checked over its first 104
  // bytes.
  kScreenX = 0, kScreenY = 4, kPosX = 8, kPosY = 12, kKind = 16, kAnim = 20, kDir = 24,
  kWidth = 28, kHeight = 32, kSpeed = 40, kHp = 48, kHomeY = 52, kRising = 56, kHold = 60,
  kTimer = 68, kNoGravity = 72, kFlash = 80, kMapResult = 84, kKey = 88, kKeyOnRemove = 96,
};

// Positional fields come first, so {kind, x, y, dir} builds an alive (hp 1), hovering (no_gravity
// 1), motionless (speed 0) enemy with clock and timer at 0.
struct Enemy {
  s32 kind, x, y, dir;
  s32 anim = 0, speed = 0, hp = 1, timer = 0, no_gravity = 1;
};

// An enemy as the spawner leaves it, by default hovering (no fall) and not
// walking, so that each case shows only what it is about.
void put_enemy(u32 i, const Enemy& e) {
  set_field(i, kPosX, e.x);
  set_field(i, kPosY, e.y);
  set_field(i, kKind, e.kind);
  set_field(i, kAnim, e.anim);
  set_field(i, kDir, e.dir);
  set_field(i, kWidth, 16);
  // Kinds 3 and 6 are twice as tall; every other kind gets 16.
  set_field(i, kHeight, e.kind == 3 || e.kind == 6 ? 32 : 16);
  set_field(i, kSpeed, e.speed);
  set_field(i, kHp, e.hp);
  // HomeY starts at the spawn height; kind 4's drop and climb are measured from it.
  set_field(i, kHomeY, e.y);
  set_field(i, kTimer, e.timer);
  set_field(i, kNoGravity, e.no_gravity);
  // 7 is a marker: a changed MapResult after a frame shows object_map_collision ran for this
  // entry.
  set_field(i, kMapResult, 7);  // object_map_collision clears it when called
}

u32 sprites() { return dh::ram16(ram::SpriteCount); }
// Each sprite is four words: 0 is Y, 1 is size above a link byte, 2 is tile and attribute bits, 3
// is X.
u16 sprite_word(u32 n, u32 w) { return dh::ram16(ram::SpriteList + 8 * n + 2 * w); }

// Every differential run must match the interpreter exactly and keep the callee-saved registers,
// so each test gets both checks for free.
dh::Outcome run() {
  const dh::Outcome o = dh::run(kEntry, &game::update_enemies);
  EXPECT_EQ(o.difference, "");
  EXPECT_TRUE(wf::callee_saved_kept(o.native->regs));
  return o;
}

// A one-entry list; the count is set before the entry so load()'s clean RAM holds nothing else.
void one(const Enemy& e) {
  set(ram::EnemyCount, 1);
  put_enemy(0, e);
}

// ---- Turning -------------------------------------------------------------------

TEST(Enemies, UndecidedEnemiesTurnTowardSlotZero) {
  // The enemy starts with dir 2 and must pick a side from slot 0's X alone; slot 1 and CurrentSlot
  // 1 are set to show the other slot is ignored. A tie (100 vs 100) faces left (1), an enemy left
  // of slot 0 faces right (0).
  struct {
    s32 x, slot0_x, slot1_x;
    s32 dir;
  } cases[] = {{100, 100, 500, 1}, {99, 100, 0, 0}, {101, 100, 500, 1}, {-5, 0, 0, 0}};
  for (const auto& c : cases) {
    load();
    set(ram::player_slot(0, 8), c.slot0_x);
    set(ram::player_slot(1, 8), c.slot1_x);
    set(ram::CurrentSlot, 1);
    one({1, c.x, 100, 2});
    run();
    EXPECT_EQ(field(0, kDir), c.dir) << c.x << " vs " << c.slot0_x;
    // Facing right is drawn mirrored.
    EXPECT_EQ(sprite_word(0, 2) & 0x0800, c.dir == 0 ? 0x0800 : 0);
  }
}

// ---- Kind steps: clocks and tiles ---------------------------------------------

struct TileCase {
  // One frame per row: the clock and timer before it, the tile drawn and the values after it.
  s32 kind, level, clock_before, timer_before;
  u32 tile;
  s32 clock_after, timer_after;
};

// The tile follows the stepped clock: kind 1 at level 1 going 9 to 10 draws 0x543, 29 to 30 draws
// 0x547, and 39 wraps to 0 with 0x53F. Levels 4, 5 and 6 wrap sooner (19, 29 and 35 go to 0). Kind
// 6 also steps Timer, switching to 0x553 from 230 and wrapping 249 to 0. Kinds 7 and 0 keep both
// counters and draw tile 0.
const TileCase kTileCases[] = {
    {1, 1, 0, 0, 0x53F, 1, 0},     {1, 1, 9, 0, 0x543, 10, 0},    {1, 1, 18, 0, 0x543, 19, 0},
    {1, 1, 19, 0, 0x53F, 20, 0},   {1, 1, 29, 0, 0x547, 30, 0},   {1, 1, 38, 0, 0x547, 39, 0},
    {1, 1, 39, 0, 0x53F, 0, 0},    {1, 7, 29, 0, 0x547, 30, 0},   {1, 4, 9, 0, 0x543, 10, 0},
    {1, 4, 19, 0, 0x53F, 0, 0},    {1, 5, 29, 0, 0x53F, 0, 0},    {1, 6, 35, 0, 0x53F, 0, 0},
    {2, 1, 9, 0, 0x54F, 10, 0},    {2, 1, 19, 0, 0x54B, 0, 0},    {2, 1, 0, 0, 0x54B, 1, 0},
    {3, 1, 9, 0, 0x55B, 10, 0},    {3, 1, 19, 0, 0x553, 0, 0},    {3, 9, 9, 0, 0x573, 10, 0},
    {3, 10, 18, 0, 0x573, 19, 0},  {3, 10, 0, 0, 0x553, 1, 0},    {3, 11, 9, 0, 0x55B, 10, 0},
    {3, 8, 9, 0, 0x55B, 10, 0},    {4, 1, 9, 0, 0x567, 10, 0},    {4, 1, 19, 0, 0x563, 0, 0},
    {5, 1, 9, 0, 0x56F, 10, 0},    {5, 1, 19, 0, 0x56B, 0, 0},    {6, 1, 0, 0, 0x55B, 1, 1},
    {6, 1, 5, 228, 0x55B, 6, 229}, {6, 1, 5, 229, 0x553, 6, 230}, {6, 1, 5, 249, 0x553, 6, 0},
    {6, 1, 255, 100, 0x55B, 0, 101}, {7, 1, 9, 3, 0x000, 9, 3},   {0, 1, 9, 3, 0x000, 9, 3},
};

TEST(Enemies, KindClocksAndTiles) {
  for (const TileCase& c : kTileCases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level << " clock "
                                    << c.clock_before << " timer " << c.timer_before);
    load();
    set(ram::LevelNumber, c.level);
    Enemy e{c.kind, 100, 100, 1};
    e.anim = c.clock_before;
    e.timer = c.timer_before;
    one(e);
    run();
    EXPECT_EQ(sprites(), 1u);
    EXPECT_EQ(sprite_word(0, 2), 0x4000 | c.tile);  // palette 2, facing left: not mirrored
    EXPECT_EQ(field(0, kAnim), c.clock_after);
    EXPECT_EQ(field(0, kTimer), c.timer_after);
  }
}

// Size goes in word 1's high byte: 5 for most kinds, 7 for the tall kinds 3 and 6, 11 for kind 3
// on levels 9 and 10. Only kind 2 is drawn a pixel lower.
TEST(Enemies, SpriteShapes) {
  struct {
    s32 kind, level;
    u16 size;
    s32 y_shift;
  } cases[] = {{1, 1, 5, 0},  {2, 1, 5, 1},  {4, 1, 5, 0},  {5, 1, 5, 0},  {3, 1, 7, 0},
               {6, 1, 7, 0},  {3, 9, 11, 0}, {3, 10, 11, 0}, {6, 9, 7, 0}, {3, 11, 7, 0},
               {9, 1, 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level);
    load();
    set(ram::LevelNumber, c.level);
    set(ram::CameraX, 30);
    set(ram::CameraY, 20);
    one({c.kind, 100, 100, 1});
    run();
    EXPECT_EQ(sprite_word(0, 1), u16(c.size << 8 | 1));
    // Kinds 5 and 6 hover a pixel up in this frame.
    const s32 y = 100 - (c.kind == 5 || c.kind == 6 ? 1 : 0);
    // E.g. kind 1 at Y 100 with CameraY 20: 100 - 20 - 16 + 0 + 128 = 192.
    EXPECT_EQ(sprite_word(0, 0), u16(y - 20 - kOffY + c.y_shift + 128));
    EXPECT_EQ(sprite_word(0, 3), u16(100 - 30 - kOffX + 128));
    // Screen coordinates are stored back in the record as position minus camera: 100 - 30 = 70.
    EXPECT_EQ(field(0, kScreenX), 70);
    EXPECT_EQ(field(0, kScreenY), y - 20);
  }
}

// ---- Kind motions ----------------------------------------------------------------

TEST(Enemies, KindTwoClimbsFromBelowTheView) {
  load();
  set(ram::CameraY, 100);
  // 331 - 100 = 231 is past the 230 limit, so it starts rising: Rising and NoGravity go to 1 and
  // it climbs 4 to 327.
  Enemy e{2, 100, 331, 1};  // more than 230 below the view's top
  e.no_gravity = 0;
  one(e);
  run();
  EXPECT_EQ(field(0, kRising), 1);
  EXPECT_EQ(field(0, kNoGravity), 1);
  EXPECT_EQ(field(0, kPosY), 327);
  // At 330 (exactly 230 below) it would just fall.
  load();
  set(ram::CameraY, 100);
  e.y = 330;
  one(e);
  run();
  // At exactly 230 below, the test is not met and gravity moves it 4 down, to 334.
  EXPECT_EQ(field(0, kRising), 0);
  EXPECT_EQ(field(0, kPosY), 334);
}

TEST(Enemies, KindTwoStopsClimbingNearTheTop) {
  load();
  set(ram::CameraY, 100);
  one({2, 100, 113, 1});
  set_field(0, kRising, 1);  // climbing, NoGravity 1 from put_enemy
  run();
  // 113 - 4 = 109 < 110: the climb ends and the fall of this frame follows.
  EXPECT_EQ(field(0, kRising), 0);
  EXPECT_EQ(field(0, kNoGravity), 0);
  // 109 after the climb, plus the 4 of the fall that follows in the same frame.
  EXPECT_EQ(field(0, kPosY), 113);
}

TEST(Enemies, KindTwoKilledWhileClimbingKeepsClimbing) {
  load();
  set(ram::CameraY, 0);
  // Killed while climbing, at most 320 below the view's top (the climb
  // started more than 230 below it).
  Enemy e{2, 100, 300, 1};
  e.hp = 0;
  one(e);
  set_field(0, kRising, 1);
  set_field(0, kKeyOnRemove, 1);
  // Native-only runs over 20 frames: it rises 6 a frame for 17 frames (to 198), then 1 a frame,
  // and stays in the list throughout despite KeyOnRemove 1.
  for (int f = 1; f <= 20; ++f) {
    dh::run_native(&game::update_enemies);
    ASSERT_EQ(var(ram::EnemyCount), 1) << f;  // never removed below the view
    EXPECT_EQ(field(0, kPosY), 300 - (f <= 17 ? 6 * f : 6 * 17 + (f - 17))) << f;
  }
}

// Speed 1 moves a pixel only on odd clocks until HomeY + 8, where speed becomes 2; at HomeY + 48
// it becomes 3. Past the bottom (at least 250) speed turns to -3, and back at home it is 1 again.
TEST(Enemies, KindFourDropsAndBounces) {
  load();
  set(ram::CameraY, 0);
  Enemy e{4, 100, 40, 0};
  e.speed = 1;
  e.anim = 0;
  one(e);
  const s32 home = 40;
  int frames = 0;
  auto step = [&] {
    dh::run_native(&game::update_enemies);
    ++frames;
  };
  while (field(0, kPosY) < home + 8) step();
  EXPECT_EQ(frames, 15);  // a pixel on each odd clock: 1, 3, ..., 15
  EXPECT_EQ(field(0, kSpeed), 2);
  while (field(0, kPosY) < home + 48) step();
  EXPECT_EQ(frames, 35);  // 20 frames later
  EXPECT_EQ(field(0, kSpeed), 3);
  while (field(0, kSpeed) > 0) step();
  EXPECT_GE(field(0, kPosY), 250);
  EXPECT_EQ(field(0, kSpeed), -3);
  EXPECT_EQ(field(0, kPosX), 100);  // kind 4 never walks
  while (field(0, kSpeed) < 0 || field(0, kPosY) > home) step();
  EXPECT_EQ(field(0, kPosY), home);
  EXPECT_EQ(field(0, kSpeed), 1);
}

// Each row is one frame from HomeY + y_rel. From 51 with speed -3 it lands on exactly 48 and slows
// to -2; from 50 it reaches 47, skipping 48, so the speed stays -3, showing the tests compare for
// equality, not crossing.
TEST(Enemies, KindFourEqualityTestsAreExact) {
  struct {
    s32 y_rel, speed, anim;
    s32 y_after, speed_after;
  } cases[] = {
      {51, -3, 0, 48, -2},  // climbing onto HomeY + 48
      {50, -3, 0, 47, -3},  // passing it
      {10, -2, 0, 8, -1},   // onto HomeY + 8
      {1, -1, 0, 0, 1},     // home: drops again
      {1, -1, 1, 1, -1},    // above HomeY + 8 it moves only on odd clocks
      {7, 1, 0, 8, 2},
  };
  for (const auto& c : cases) {
    load();
    Enemy e{4, 100, 200, 0};
    e.speed = c.speed;
    e.anim = c.anim;
    one(e);
    set_field(0, kHomeY, 200 - c.y_rel);
    run();
    EXPECT_EQ(field(0, kPosY) - (200 - c.y_rel), c.y_after) << c.y_rel << " " << c.speed;
    EXPECT_EQ(field(0, kSpeed), c.speed_after) << c.y_rel << " " << c.speed;
  }
}

// Over 20 frames Y ranges 95..100 and ends at 100, while facing left at speed 1 it walks 10
// pixels, one on each odd clock.
TEST(Enemies, KindFiveHoversFivePixels) {
  load();
  Enemy e{5, 100, 100, 1};
  e.speed = 1;
  one(e);
  s32 lo = 100, hi = 100;
  for (int f = 1; f <= 20; ++f) {
    dh::run_native(&game::update_enemies);
    lo = std::min(lo, field(0, kPosY));
    hi = std::max(hi, field(0, kPosY));
  }
  EXPECT_EQ(lo, 95);
  EXPECT_EQ(hi, 100);
  EXPECT_EQ(field(0, kPosY), 100);
  EXPECT_EQ(field(0, kPosX), 90);  // walks a pixel on each odd clock
}

// Clock 0..127 moves up a pixel and 128 and above down; with Timer 1 (stepped to 2) there is no
// move, as hovering needs an odd stepped Timer.
TEST(Enemies, KindSixHovers) {
  struct {
    s32 anim, timer;
    s32 dy;
  } cases[] = {{0, 0, -1}, {127, 0, -1}, {128, 0, 1}, {0, 1, 0}, {200, 2, 1}};
  for (const auto& c : cases) {
    load();
    Enemy e{6, 100, 100, 1};
    e.anim = c.anim;
    e.timer = c.timer;
    one(e);
    run();
    EXPECT_EQ(field(0, kPosY), 100 + c.dy) << c.anim << " " << c.timer;
  }
}

// ---- Kind 6's shot ---------------------------------------------------------------

struct ShotCase {
  // x and step are the expected shot's X and per-frame step; both are 0 when no shot is fired.
  const char* what;
  s32 dir, hp, timer, shot_count;
  bool fired;
  s32 x, step;
};

// Timer 239 steps to 240, the firing value. The shot starts 16 behind a left-facing shooter (84)
// or ahead of a right-facing one (116); dir 3 starts at 84 but moves +3. Counts 0..19 append, so
// 19 becomes 20; 20, 25 and -1 are refused.
const ShotCase kShotCases[] = {
    {"facing left", 1, 2, 239, 0, true, 84, -3},
    {"facing right", 0, 2, 239, 0, true, 116, 3},
    {"another direction value: behind x, forward speed", 3, 2, 239, 2, true, 84, 3},
    {"a timer found at 240 steps on without firing", 1, 2, 240, 0, false, 0, 0},
    {"a killed shooter never fires", 1, 0, 239, 0, false, 0, 0},
    {"the 20th shot fills the list", 1, 2, 239, 19, true, 84, -3},
    {"a full list refuses the 21st", 1, 2, 239, 20, false, 0, 0},
    {"a count past the room is refused", 1, 2, 239, 25, false, 0, 0},
    {"a negative count is refused", 1, 2, 239, -1, false, 0, 0},
};

TEST(Enemies, KindSixShot) {
  for (const ShotCase& c : kShotCases) {
    SCOPED_TRACE(c.what);
    load();
    // Guard longs on both sides of the list catch an append written outside its room.
    const u32 after = ram::EnemyShotList + ram::EnemyShotSize * ram::EnemyShotRoom;
    dh::set_ram32(after, 0x5A5A5A5A);  // the variable after the shot list
    dh::set_ram32(ram::EnemyShotList - 4, 0xA5A5A5A5);
    set(ram::EnemyShotCount, c.shot_count);
    Enemy e{6, 100, 100, c.dir};
    e.hp = c.hp;
    e.timer = c.timer;
    one(e);
    run();
    EXPECT_EQ(dh::ram32(after), 0x5A5A5A5Au);
    EXPECT_EQ(dh::ram32(after + 4), 0u);
    EXPECT_EQ(dh::ram32(ram::EnemyShotList - 4), 0xA5A5A5A5u);
    EXPECT_EQ(var(ram::EnemyShotCount), c.shot_count + (c.fired ? 1 : 0));
    if (c.fired) {
      // The new shot sits at index shot_count: X at +8, Y at +12 (100 + 16), step at +20, tile
      // 0x56B at +28, 1 at +32, and the remaining longs zero.
      const u32 s = eshot(u32(c.shot_count));
      EXPECT_EQ(s32(dh::ram32(s + 8)), c.x);
      EXPECT_EQ(s32(dh::ram32(s + 12)), 100 + 16);  // no hover on an even Timer
      EXPECT_EQ(s32(dh::ram32(s + 20)), c.step);
      EXPECT_EQ(dh::ram32(s + 28), 0x56Bu);
      EXPECT_EQ(dh::ram32(s + 32), 1u);
      for (u32 off : {0u, 4u, 16u, 24u, 36u}) EXPECT_EQ(dh::ram32(s + off), 0u) << off;
    } else if (c.shot_count >= 0 && c.shot_count < 20) {
      EXPECT_EQ(dh::ram32(eshot(u32(c.shot_count)) + 32), 0u);
    }
  }
}

// Timer climbs from 0 and wraps at 250, so shots come at frames 240 and 490; the count is reset
// each frame so a full list never refuses one.
TEST(Enemies, KindSixFiresEveryTwoHundredFiftyUpdates) {
  load();
  one({6, 100, 100, 1});
  std::vector<int> fired;
  for (int f = 1; f <= 600; ++f) {
    const s32 before = var(ram::EnemyShotCount);
    dh::run_native(&game::update_enemies);
    if (var(ram::EnemyShotCount) != before) fired.push_back(f);
    set(ram::EnemyShotCount, 0);
  }
  EXPECT_EQ(fired, (std::vector<int>{240, 490}));
}

// ---- Common steps ------------------------------------------------------------------

TEST(Enemies, DeathMotion) {
  // Timer steps by one each frame. A killed enemy drifts 1 against its facing (dir 1 gives +1).
  // With gravity it sinks 2 up to Timer 16 and 7 at 17; without it, Timer 5 rises 2 and Timer 30
  // sinks 3.
  struct {
    s32 dir, timer, no_gravity;
    s32 dx, dy;
  } cases[] = {{1, 0, 0, 1, 2}, {0, 0, 0, -1, 2}, {1, 16, 0, 1, 2}, {1, 17, 0, 1, 7},
               {0, 30, 1, -1, 3}, {0, 5, 1, -1, -2}};
  for (const auto& c : cases) {
    load();
    Enemy e{1, 100, 100, c.dir};
    e.hp = 0;
    e.timer = c.timer;
    e.no_gravity = c.no_gravity;
    one(e);
    set_field(0, kFlash, 3);  // blinking does not hide a killed enemy
    run();
    EXPECT_EQ(field(0, kTimer), c.timer + 1);
    EXPECT_EQ(field(0, kPosX), 100 + c.dx);
    EXPECT_EQ(field(0, kPosY), 100 + c.dy);
    EXPECT_EQ(field(0, kMapResult), 7);  // no map collision once killed
    EXPECT_EQ(sprites(), 1u);
    // Killed sprites always carry 0x1000, with the mirror bit 0x0800 added when facing right.
    EXPECT_EQ(sprite_word(0, 2) & 0x1800, c.dir == 0 ? 0x1800 : 0x1000);  // upside down
  }
}

// A positive HitFlash steps up each frame and 19 wraps to 0; frames with an even nonzero value (2,
// 18) draw nothing and leave SpriteSlotCounter at 1. Zero and negative values stay as they are and
// draw.
TEST(Enemies, HitBlink) {
  // HitFlash at the start -> drawn?, HitFlash after.
  struct {
    s32 flash;
    bool drawn;
    s32 after;
  } cases[] = {{0, true, 0},   {1, true, 2},   {2, false, 3}, {3, true, 4},
               {18, false, 19}, {19, true, 0}, {-4, true, -4}};
  for (const auto& c : cases) {
    load();
    one({1, 100, 100, 1});
    set_field(0, kFlash, c.flash);
    run();
    EXPECT_EQ(sprites(), c.drawn ? 1u : 0u) << c.flash;
    EXPECT_EQ(var(ram::SpriteSlotCounter), c.drawn ? 2 : 1) << c.flash;
    EXPECT_EQ(field(0, kFlash), c.after) << c.flash;
  }
}

// Speed 3 from x 100 at y 60: clock 0 steps to 1 (odd), so dir 0 walks +3 and gravity adds 4;
// kinds 4 and 6 only apply their own motions.
TEST(Enemies, WalkingAndFalling) {
  struct {
    s32 kind, dir, anim, hold, no_gravity;
    s32 dx, dy;
  } cases[] = {
      {1, 0, 0, 0, 0, 3, 4},    // odd clock after the step: walks right, falls
      {1, 1, 0, 0, 1, -3, 0},   // walks left, no gravity
      {1, 0, 1, 0, 1, 0, 0},    // even clock: no step
      {1, 0, 0, 1, 1, 0, 0},    // WalkHold
      {7, 0, 5, 0, 0, 3, 4},    // an unknown kind walks and falls
      {4, 0, 0, 0, 0, 0, 3},    // kind 4 neither walks nor falls: only its own drop
      {6, 0, 0, 0, 0, 0, -1},   // kind 6 only hovers
      {1, 3, 0, 0, 1, 0, 0},    // a direction other than 0 and 1 does not walk
  };
  for (const auto& c : cases) {
    load();
    Enemy e{c.kind, 100, 60, c.dir};
    e.anim = c.anim;
    e.speed = 3;
    e.no_gravity = c.no_gravity;
    one(e);
    set_field(0, kHold, c.hold);
    run();
    EXPECT_EQ(field(0, kPosX), 100 + c.dx) << c.kind << " " << c.dir;
    EXPECT_EQ(field(0, kPosY) - 60, c.dy) << c.kind << " " << c.dir;
  }
}

// Alive kinds 1, 2, 3, 5, 7, 8 and 12 call the map collision; kinds 4, 6, 9, 10 and 11 and any
// enemy with hp 0 or below leave the marker 7.
TEST(Enemies, MapCollisionCallers) {
  struct {
    s32 kind, hp;
    bool called;
  } cases[] = {{1, 1, true},  {2, 1, true},  {3, 1, true},  {5, 1, true},   {7, 1, true},
               {8, 1, true},  {12, 1, true}, {4, 1, false}, {6, 1, false},  {9, 1, false},
               {10, 1, false}, {11, 1, false}, {1, 0, false}, {1, -1, false}};
  for (const auto& c : cases) {
    load();
    Enemy e{c.kind, 100, 60, 1};
    e.hp = c.hp;
    one(e);
    run();
    EXPECT_EQ(field(0, kMapResult) != 7, c.called) << c.kind << " " << c.hp;
  }
}

TEST(Enemies, AFloorStopsTheFall) {
  load();
  Enemy e{1, 96, 60, 1};
  e.no_gravity = 0;
  one(e);
  // Row (60 + 4 - 4) / 16 + 1 = 4 and column 96 / 16 = 6: the cell just below the enemy, with
  // value 1.
  wf::set_cell((60 + 4 - 4) / 16 + 1, 96 / 16, 1);  // the floor under the enemy
  run();
  EXPECT_EQ(field(0, kPosY), 60);
  EXPECT_EQ(field(0, kMapResult), 1);
}

// ---- Removal ---------------------------------------------------------------------

struct RemoveCase {
  // x and y are the ScreenX and ScreenY after the frame; table_used longs of the key table are
  // filled first, and table_at_used is the long expected at that index.
  const char* what;
  s32 x, y, hp, key_on_remove, table_used;
  bool removed;
  s32 table_at_used;
};

// ScreenX must stay within -48..384. Killed enemies also go below ScreenY 320, unless KeyOnRemove
// is 2; with KeyOnRemove 1 their Key (55) goes into the first free long of the 50-long table, or
// is dropped when all 50 are used.
const RemoveCase kRemoveCases[] = {
    {"ScreenX -48 stays", -48, 100, 1, 0, 0, false, 0},
    {"ScreenX -49 goes", -49, 100, 1, 0, 0, true, 0},
    {"ScreenX 384 stays", 384, 100, 1, 0, 0, false, 0},
    {"ScreenX 385 goes, key not asked", 385, 100, 1, 0, 0, true, 0},
    {"an enemy that is alive stays at any ScreenY", 100, 5000, 1, 0, 0, false, 0},
    {"killed, ScreenY 320 stays", 100, 320, 0, 1, 0, false, 0},
    {"killed, ScreenY 321 goes with its key", 100, 321, 0, 1, 0, true, 55},
    {"killed below with KeyOnRemove 2 stays", 100, 400, 0, 2, 0, false, 0},
    {"a full key table drops the key", 100, 400, 0, 1, 50, true, 0},
    {"the key goes to the first free long", -100, 100, 0, 1, 9, true, 55},
};

TEST(Enemies, RemovalAndKeys) {
  for (const RemoveCase& c : kRemoveCases) {
    SCOPED_TRACE(c.what);
    load();
    for (s32 j = 0; j < c.table_used; ++j) set(ram::EnemyKeyTable + 4 * u32(j), 1000 + j);
    set(ram::CameraX, 1000);
    set(ram::CameraY, 1000);
    // Placed so that after the frame (death motion included) ScreenX/Y are c.x, c.y.
    Enemy e{1, 1000 + c.x - (c.hp > 0 ? 0 : 1), 1000 + c.y - (c.hp > 0 ? 0 : 1), 1};
    e.hp = c.hp;
    e.timer = 30;  // killed ones sink 3 (no gravity: no fall)
    one(e);
    // Timer 30 without gravity sinks 3, so killed ones start 3 above the target ScreenY, replacing
    // the Y set just above.
    if (c.hp <= 0) set_field(0, kPosY, 1000 + c.y - 3);
    set_field(0, kKeyOnRemove, c.key_on_remove);
    set_field(0, kKey, 55);
    run();
    EXPECT_EQ(var(ram::EnemyCount), c.removed ? 0 : 1);
    if (!c.removed) {
      EXPECT_EQ(field(0, kScreenX), c.x);
      EXPECT_EQ(field(0, kScreenY), c.y);
    }
    for (s32 j = 0; j < c.table_used; ++j)
      EXPECT_EQ(var(ram::EnemyKeyTable + 4 * u32(j)), 1000 + j);
    if (c.table_used < 50) {
      EXPECT_EQ(var(ram::EnemyKeyTable + 4 * u32(c.table_used)), c.table_at_used);
    }
    // 50 longs of 4 bytes end at offset 200, so this long must never be written.
    EXPECT_EQ(var(ram::EnemyKeyTable + 200), 0);  // the long after the table
  }
}

// A zero or negative count leaves entry 0 untouched (still dir 2, not drawn) and only resets
// EnemyIndex.
TEST(Enemies, EmptyListOnlyClearsTheIndex) {
  for (s32 count : {0, -3}) {
    load();
    set(ram::EnemyIndex, 9);
    set(ram::EnemyCount, count);
    put_enemy(0, {1, 100, 100, 2});
    run();
    EXPECT_EQ(var(ram::EnemyIndex), 0);
    EXPECT_EQ(field(0, kDir), 2);
    EXPECT_EQ(sprites(), 0u);
  }
}

// Entries 0 and 1 are out of the view and go; the kind 5 entry moved down to 0 is still stepped
// exactly once (clock 1). All three are drawn before removal, so three sprites are listed, and the
// emptied entry 1 is zeroed.
TEST(Enemies, RemovingEntryZeroVisitsTheEntryMovedDown) {
  load();
  set(ram::EnemyCount, 3);
  put_enemy(0, {1, 900, 100, 1});  // out of the view
  put_enemy(1, {1, -300, 100, 1});  // out of the view
  put_enemy(2, {5, 100, 100, 1});
  run();
  EXPECT_EQ(var(ram::EnemyCount), 1);
  EXPECT_EQ(var(ram::EnemyIndex), 1);
  EXPECT_EQ(field(0, kKind), 5);
  EXPECT_EQ(field(0, kAnim), 1);  // stepped once
  EXPECT_EQ(sprites(), 3u);
  for (u32 k = 0; k < 104; k += 4) EXPECT_EQ(dh::ram32(enemy(1) + k), 0u);
}

TEST(Enemies, CallsReturnToTheStatedAddresses) {
  load();
  set(ram::EnemyCount, 1);
  // At ScreenX 390 it is past 384: drawn this frame and removed, which makes three calls whose
  // return addresses are checked.
  put_enemy(0, {1, 390, 100, 1});  // drawn, then removed
  wf::count_calls(0x00712A, 0x00769E);
  dh::run_native(&game::update_enemies);
  ASSERT_EQ(wf::calls_counted(), 3u);
  EXPECT_EQ(wf::call_return(0), 0x00755Au);
  EXPECT_EQ(wf::call_return(1), 0x00762Au);
  EXPECT_EQ(wf::call_return(2), 0x007674u);
  wf::count_calls(0, 0);
}

TEST(Enemies, MatchesItsCodeFromRandomLists) {
  // A fixed seed makes all 300 rounds repeat exactly, so a failing round number can be rerun.
  std::mt19937 rng(1104);
  // Inclusive bounds: r(lo, hi) returns any of lo..hi.
  auto r = [&rng](s32 lo, s32 hi) { return lo + s32(rng() % u32(hi - lo + 1)); };
  for (int round = 0; round < 300; ++round) {
    load();
    const s32 n = r(0, 6);
    set(ram::EnemyCount, n);
    set(ram::LevelNumber, r(1, 12));
    set(ram::CameraX, r(0, 40));
    set(ram::CameraY, r(0, 40));
    set(ram::EnemyShotCount, r(0, 3) ? r(0, 4) : r(17, 22));
    set(ram::SpriteSlotCounter, s32(rng()));
    set(ram::player_slot(0, 8), r(0, 300));
    for (s32 j = 0; j < 50; ++j)
      if (r(0, 1)) set(ram::EnemyKeyTable + 4 * u32(j), r(1, 99));
    // Fills n + 1 entries, so an entry just past the count holds data the routine must not touch.
    for (s32 i = 0; i <= n; ++i) {
      // One kind in six is drawn from 0..12 and one direction in five from 0..5, reaching the
      // unknown kinds and directions.
      Enemy e{r(0, 5) ? r(1, 6) : r(0, 12), r(-60, 420), r(-40, 380), r(0, 4) ? r(0, 2) : r(0, 5)};
      e.anim = r(0, 3) ? r(0, 40) : r(120, 260);
      e.speed = r(-3, 3);
      e.hp = r(-1, 2);
      e.timer = r(0, 3) ? r(0, 30) : r(225, 252);
      e.no_gravity = r(0, 2) == 0;
      put_enemy(u32(i), e);
      set_field(u32(i), kHomeY, e.y - r(-10, 60));
      set_field(u32(i), kRising, r(0, 3) == 0);
      set_field(u32(i), kHold, r(0, 5) == 0);
      set_field(u32(i), kFlash, r(0, 2) ? 0 : r(-1, 21));
      set_field(u32(i), kKeyOnRemove, r(0, 2));
      set_field(u32(i), kKey, r(0, 300));
    }
    // Roughly one map cell in five gets a value from 0..6, giving the map collision floors to
    // find.
    for (u32 row = 0; row < wf::kMapRows; ++row)
      for (u32 col = 0; col < wf::kMapWidth; ++col)
        if (rng() % 5 == 0) wf::set_cell(s32(row), s32(col), u8(rng() % 7));
    const dh::Outcome o = dh::run(kEntry, &game::update_enemies);
    ASSERT_EQ(o.difference, "") << "round " << round;
    // A negative path time means the harness found no 68000 path to time; otherwise the native
    // charges must equal it.
    if (o.path_cycles >= 0) {
      ASSERT_EQ(s64(o.native_cycles), o.path_cycles) << "round " << round;
    }
  }
}

}  // namespace
