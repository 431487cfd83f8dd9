// player_act_and_draw: each phase's cases as the player's actions give them
// (falling, timer expiry, form changes, shots, body frames, the lost
// player's sequence, action sprites, the burst, sprite output, fall-out),
// and the native routine against its 68000 version from random and edge
// states.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/dispatch_table.h"
#include "game/player/routines.h"
#include "game/system/routines.h"
#include "game/ram.h"
#include "game/kit/gen.h"
#include "runtime/engine/scheduler.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(player_act);
QVL_FIXTURE_BLOB(player_act_stubs);
QVL_FIXTURE_BLOB(arith32);
QVL_FIXTURE_BLOB(video_sprites);

namespace {

// The harness runs the interpreted routine here. Its dispatch entry is cleared in load() so the
// native side is the one passed to dh::run.
constexpr u32 kEntry = 0x0053B0;
// Written into the image in load(). Sprites are placed at screen position minus these offsets.
constexpr s16 kOffX = 12;  // ScreenOffsetX and ScreenOffsetY of the test image
constexpr s16 kOffY = -6;
constexpr u32 kLogCount = 0xFFE000;
constexpr u32 kLog = 0xFFE004;
// A non-zero long here makes the pickup check report a loss, as
// PickupLossInStateZeroRunsStateOneSameFrame shows.
constexpr u32 kPickupLoses = 0xFFE800;
// Call ids in the log: sound with its number as argument, the map collision and the pickup check.
constexpr u32 kSfx = 1, kMapCollision = 2, kPickupCheck = 3;

// Slot fields by offset.
enum : u32 {
  // kFalling only makes the falling step when it is exactly 1, and the blink only runs when
  // kBlinkFlag is exactly 1.
  kScreenX = 0, kScreenY = 4, kX = 8, kY = 12, kFalling = 44, kDownHeld = 48, kFacing = 52,
  kLives = 60, kAnimPhase = 64, kAnimCounter = 68, kOnFloor = 76, kBlinkFlag = 80,
  kBlinkTimer = 84, kForm = 88, kState = 92, kActionTimer = 104, kFormChange = 128,
};

// One more than kDispatchEntryCount so the loop in load() can copy the table's last entry as well.
DispatchEntry s_table[kDispatchEntryCount + 1];

// The slot that set() and get() address; load() also writes it to CurrentSlot so both agree.
u32 s_slot = 0;
// Slots are 144 bytes apart from PlayerSlots.
u32 field_addr(u32 off) { return ram::PlayerSlots + 144 * s_slot + off; }
void set(u32 off, s32 v) { dh::set_ram32(field_addr(off), u32(v)); }
s32 get(u32 off) { return s32(dh::ram32(field_addr(off))); }

// A fresh machine with the routine, its stand-in callees, the sprite list
// and the division; slot `slot` standing still on the floor in Form 0.
void load(u32 slot = 0) {
  // A fresh image per load, so no code or data carries over between cases.
  FixtureImage img;
  img.put_blob(fixture_player_act, fixture_player_act_size);
  img.put_blob(fixture_player_act_stubs, fixture_player_act_stubs_size);
  img.put_blob(fixture_arith32, fixture_arith32_size);
  img.put_blob(fixture_video_sprites, fixture_video_sprites_size);
  // Stored as 16-bit words; kOffY's -6 is written as 0xFFFA.
  img.put16(ram::ScreenOffsetX, u16(kOffX));
  img.put16(ram::ScreenOffsetY, u16(kOffY));
  // The bound includes kDispatchEntryCount to match the size of s_table.
  for (u32 i = 0; i <= kDispatchEntryCount; ++i) {
    s_table[i] = kDispatchTable[i];
    const u32 a = s_table[i].address;
    // The callees run the logging stand-ins, and the routine itself is run by
    // the harness on each side.
    if (a == 0x0035E0 || a == 0x0081A8 || a == 0x008CF8 || a == kEntry) s_table[i].routine = nullptr;
  }
  // Only the first kDispatchEntryCount entries are passed as the table's length.
  dh::load(img, s_table, kDispatchEntryCount);
  // Distinct register values that callee_saved_kept checks afterwards; d0, d1, a0 and a1 may
  // change.
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x01020304u * u32(r + 1);
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF2000u + 0x10u * u32(r);
  // An empty sprite list with link counter 1, so a run's first sprite gets link 1.
  dh::set_ram32(ram::SpriteListWrite, ram::SpriteList);
  dh::set_ram32(ram::SpriteSlotCounter, 1);
  s_slot = slot;
  dh::set_ram32(ram::CurrentSlot, slot);
  dh::set_ram32(ram::PlayerCount, 2);
  dh::set_ram32(ram::FallStep, 3);
  // A timer of 200 keeps the expiry from firing; LevelTimerExpiry tests 1, 0 and -1.
  dh::set_ram32(ram::LevelTimer, 200);
  // With Y 220 and X 140 the screen position is (100, 120), consistent with the ScreenX and
  // ScreenY set below.
  dh::set_ram32(ram::CameraY, 100);
  dh::set_ram32(ram::CameraX, 40);
  // CameraMaxY 500 leaves the camera room to follow a falling player.
  dh::set_ram32(ram::CameraMaxY, 500);
  set(kX, 140);
  set(kY, 220);
  set(kScreenX, 100);
  set(kScreenY, 120);
  set(kOnFloor, 1);
  set(kLives, 2);
}

// Compares the native routine with its 68000 version from the same state; the result is returned
// for tests that read it further.
dh::Outcome run() {
  dh::Outcome o = dh::run(kEntry, &game::player_act_and_draw);
  EXPECT_EQ(o.difference, "");
  return o;
}

// x and y have the 128 removed; size and link are the two bytes at +2 and +3; tile is the whole
// word at +4.
struct Sprite {
  s32 x, y;
  u32 size, link, tile;
};

// Reads back at most 80 entries, whatever the count says.
std::vector<Sprite> sprites() {
  std::vector<Sprite> out;
  const u32 n = dh::ram16(ram::SpriteCount);
  for (u32 i = 0; i < n && i < 80; ++i) {
    const u32 e = ram::SpriteList + 8 * i;
    // x is at +6 and y at +0. Subtracting 128 in 16 bits and sign-extending turns a word of 100
    // into -28.
    out.push_back({s32(s16(u16(dh::ram16(e + 6) - 128))), s32(s16(u16(dh::ram16(e) - 128))),
                   u32(dh::ram8(e + 2)), u32(dh::ram8(e + 3)), dh::ram16(e + 4)});
  }
  return out;
}

std::vector<std::pair<u32, u32>> calls() {
  std::vector<std::pair<u32, u32>> out;
  for (u32 i = 0; i < dh::ram32(kLogCount); ++i)
    out.push_back({dh::ram32(kLog + 8 * i), dh::ram32(kLog + 8 * i + 4)});
  return out;
}

// d2..d7 and a2..a6 must keep the patterns load() gave them, and the stack must be back where the
// harness left it.
bool callee_saved_kept(const M68kRegisterFile& regs) {
  for (int r = 2; r < 8; ++r)
    if (regs.d[r] != 0x01020304u * u32(r + 1)) return false;
  for (int r = 2; r < 7; ++r)
    if (regs.a[r] != 0x00FF2000u + 0x10u * u32(r)) return false;
  return regs.a[7] == dh::kStackTop - 4;
}

// ---- Random states against the 68000 version -----------------------------

TEST(PlayerAct, MatchesItsCodeFromRandomStates) {
  // Fixed seed: the same 600 states are drawn on every run.
  std::mt19937 rng(25);
  // Repeated values in a list raise their odds, e.g. State 0 comes three times in six.
  auto pick = [&](std::initializer_list<s32> v) { return *(v.begin() + rng() % v.size()); };
  for (int round = 0; round < 600; ++round) {
    // Either slot may be the current one, which shows that the routine follows CurrentSlot.
    load(rng() % 2);
    set(kState, pick({0, 0, 0, 1, 1, 2}));
    set(kForm, pick({0, 1, 2, 3, 4}));
    set(kFalling, pick({0, 1, 1, 2}));
    set(kOnFloor, pick({0, 1, 1, 2}));
    set(kFacing, pick({0, 1, 1, 0, 2}));
    set(kAnimPhase, pick({0, 0, s32(rng() % 62), 50 + s32(rng() % 10), 60, -3, 24, 25, 61}));
    set(kAnimCounter, pick({s32(rng() % 52), -1, 20, 24, 25}));
    set(kActionTimer, pick({0, 0, 1, s32(rng() % 32), -1}));
    set(kFormChange, pick({0, 0, 0, 1, 2, 3, 4, s32(rng() % 27), -1}));
    set(kBlinkFlag, pick({0, 1, 2}));
    set(kBlinkTimer, pick({0, s32(rng() % 181), 179}));
    set(kX, s32(rng() % 4000) - 100);
    set(kY, s32(rng() % 800) - 100);
    set(kScreenX, s32(rng() % 70000) - 2000);
    set(kScreenY, s32(rng() % 400) - 100);
    set(kDownHeld, s32(rng() % 2));
    // Timers 1, 0 and -1 sit on the expiry's edge.
    dh::set_ram32(ram::LevelTimer, u32(pick({200, 1, 0, -1})));
    dh::set_ram32(ram::CameraY, rng() % 600);
    dh::set_ram32(ram::CameraMaxY, rng() % 600);
    dh::set_ram32(ram::ScrollDownLock, rng() % 2);
    // 19 and 20 sit on the shot list's limit, and -1 is the negative count the Shots test covers.
    dh::set_ram32(ram::PlayerShotCount, u32(pick({0, 0, 1, 19, 20, -1})));
    // 255 makes the link byte wrap within the run.
    dh::set_ram32(ram::SpriteSlotCounter, u32(pick({1, 5, 255, 70})));
    // The pickup check reports a loss in about one round in eight.
    dh::set_ram32(kPickupLoses, rng() % 8 == 0);
    const dh::Outcome o = dh::run(kEntry, &game::player_act_and_draw);
    ASSERT_EQ(o.difference, "") << "round " << round;
    ASSERT_TRUE(callee_saved_kept(o.native->regs)) << "round " << round;
  }
}

}  // namespace

namespace {

// Screen position the sprites are drawn from once the refresh has run (the
// load() position is consistent: X - CameraX = 100, Y - CameraY = 120).
constexpr s32 kBx = 100 - kOffX, kBy = 120 - kOffY;

// Sound numbers in the order they were played.
std::vector<u32> sfx_played() {
  std::vector<u32> out;
  for (auto& c : calls())
    if (c.first == kSfx) out.push_back(c.second);
  return out;
}

// Only Falling 1 adds FallStep (3) to Y. The camera then follows, with ScrollY and SpawnScrollY,
// when ScreenY is above 115, CameraY is below CameraMaxY and the lock is open; otherwise the
// player moves on the screen.
TEST(PlayerAct, FallingStepAndTheView) {
  struct Case {
    const char* what;
    s32 falling, screen_y, camera_y, limit, lock;
    s32 dy_screen, dy_camera;
  } cases[] = {
      {"below 115 the view follows", 1, 116, 100, 500, 0, 0, 3},
      {"115 is not below: the player moves on the screen", 1, 115, 100, 500, 0, 3, 0},
      {"camera at its limit", 1, 160, 500, 500, 0, 3, 0},
      {"vertical scroll lock", 1, 160, 100, 500, 1, 3, 0},
      {"Falling 2 is no fall", 2, 160, 100, 500, 0, 0, 0},
      {"Falling -1 is no fall", -1, 160, 100, 500, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load();
    set(kFalling, c.falling);
    set(kScreenY, c.screen_y);
    set(kDownHeld, 1);
    dh::set_ram32(ram::CameraY, u32(c.camera_y));
    dh::set_ram32(ram::CameraMaxY, u32(c.limit));
    dh::set_ram32(ram::ScrollDownLock, u32(c.lock));
    dh::set_ram32(ram::ScrollY, 1000);
    dh::set_ram32(ram::SpawnScrollY, 2000);
    // The screen refresh rewrites ScreenY; see the move through Y and the camera.
    run();
    // FallStep is 3, set in load().
    const s32 fell = c.falling == 1 ? 3 : 0;
    EXPECT_EQ(get(kY), 220 + fell);
    EXPECT_EQ(s32(dh::ram32(ram::CameraY)), c.camera_y + c.dy_camera);
    EXPECT_EQ(s32(dh::ram32(ram::ScrollY)), 1000 + c.dy_camera);
    EXPECT_EQ(s32(dh::ram32(ram::SpawnScrollY)), 2000 + c.dy_camera);
    // The refresh derives ScreenY from Y minus the camera as it is after the step, e.g. 223 - 103
    // = 120 when the view follows.
    EXPECT_EQ(get(kScreenY), 220 + fell - (c.camera_y + c.dy_camera));
    // DownHeld is cleared in State 0 whether or not a fall happened.
    EXPECT_EQ(get(kDownHeld), 0);
    // Both collision calls in State 0, map first, falling or not.
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].first, kMapCollision);
    EXPECT_EQ(calls()[1].first, kPickupCheck);
  }
}

// In State 1 neither collision is called, DownHeld is kept and the falling step is skipped.
// AnimPhase 30 is below the drop that starts past 60, so Y stays 220.
TEST(PlayerAct, NoCollisionsOutsideStateZero) {
  load();
  set(kState, 1);
  set(kAnimPhase, 30);
  set(kFalling, 1);
  set(kDownHeld, 1);
  run();
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(get(kDownHeld), 1);
  EXPECT_EQ(get(kY), 220);
}

// A timer of 1 leaves State 0 and Form 2. A timer of 0 or -1 sends the player to State 1 with Form
// 0, from State 0 and from State 2 alike.
TEST(PlayerAct, LevelTimerExpiry) {
  struct Case {
    s32 timer, state_before, state_after, form_after;
  } cases[] = {{1, 0, 0, 2}, {0, 0, 1, 0}, {-1, 0, 1, 0}, {0, 2, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    load();
    dh::set_ram32(ram::LevelTimer, u32(c.timer));
    set(kState, c.state_before);
    set(kForm, 2);
    set(kAnimPhase, 33);
    run();
    EXPECT_EQ(get(kState), c.state_after);
    EXPECT_EQ(get(kForm), c.form_after);
    // The time-out leaves AnimPhase, so the State-1 count goes on from 33.
    EXPECT_EQ(get(kAnimPhase), c.state_after == 1 ? 34 : 33);
  }
}

// The loss turns State 0 into State 1, and State 1's first frame runs in the same update:
// AnimPhase 0 becomes 1, sound 14 plays and Y rises by 3 from 220 to 217.
TEST(PlayerAct, PickupLossInStateZeroRunsStateOneSameFrame) {
  load();
  dh::set_ram32(kPickupLoses, 1);
  run();
  EXPECT_EQ(get(kState), 1);
  EXPECT_EQ(get(kAnimPhase), 1);
  EXPECT_EQ(sfx_played(), std::vector<u32>{14});
  EXPECT_EQ(get(kY), 217);
}

// FormChange 1 grows the form by one and 2 shrinks it, each with sound 3, with no range check. The
// timer then counts each frame and shows a frame chosen by the count. From 24 it ends at 0 and
// marks the health meter dirty.
TEST(PlayerAct, FormChangeEffect) {
  struct Case {
    const char* what;
    s32 timer, form;
    s32 form_after, timer_after, dirty;
    u32 tile_word, size;
    // Sizes 5 and 10 are drawn with this offset subtracted from both axes, e.g. 4 for the larger
    // frame.
    s32 shift;  // the 3 x 3 frame's offset
    bool sound;
  } cases[] = {
      {"grow", 1, 2, 3, 3, 0, 0x2451, 5, 0, true},
      {"grow past Form 4 is not checked", 1, 4, 5, 3, 0, 0x2451, 5, 0, true},
      {"shrink from Form 0 is not checked", 2, 0, -1, 3, 0, 0x2451, 5, 0, true},
      {"frame 6", 5, 1, 1, 6, 0, 0x2455, 5, 0, false},
      {"frame 10: 3 x 3, moved up and left", 9, 1, 1, 10, 0, 0x2459, 10, 4, false},
      {"frame 14", 13, 1, 1, 14, 0, 0x2459, 10, 4, false},
      {"frame 15", 14, 1, 1, 15, 0, 0x2455, 5, 0, false},
      {"frame 20", 19, 1, 1, 20, 0, 0x2451, 5, 0, false},
      {"the last frame ends it", 24, 1, 1, 0, 1, 0x2451, 5, 0, false},
      {"a negative value passes through 2 without a change", -5, 1, 1, 3, 0, 0x2451, 5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load();
    set(kState, 2);  // no collisions, no timer test side effects
    set(kFormChange, c.timer);
    set(kForm, c.form);
    set(kActionTimer, 5);
    set(kScreenX, 60);  // the effect uses the stored position, before the refresh
    set(kScreenY, 70);
    // ActionTimer 5 must be cleared by the form change in every case.
    run();
    EXPECT_EQ(get(kForm), c.form_after);
    EXPECT_EQ(get(kFormChange), c.timer_after);
    EXPECT_EQ(s32(dh::ram32(ram::HealthMeterDirty)), c.dirty);
    EXPECT_EQ(get(kActionTimer), 0);
    EXPECT_EQ(sfx_played(), c.sound ? std::vector<u32>{3} : std::vector<u32>{});
    const auto sp = sprites();
    // The player's own sprites are hidden while the change runs.
    ASSERT_EQ(sp.size(), c.timer_after == 0 ? 2u : 1u);
    EXPECT_EQ(sp[0].tile, c.tile_word);
    EXPECT_EQ(sp[0].size, c.size);
    EXPECT_EQ(sp[0].link, 1u);
    // The stored 60 gives 60 - 12 - 0 + 4 = 52 for the small frames and 48 for the 3 x 3 frame.
    EXPECT_EQ(sp[0].x, 60 - kOffX - c.shift + 4);
    EXPECT_EQ(sp[0].y, 70 - kOffY - c.shift + 9);
  }
}

// In State 2 with no form change, no action and no blink, only the main sprite is drawn, and the
// link counter advances by one.
TEST(PlayerAct, FormChangeIdleDoesNothing) {
  load();
  set(kState, 2);
  run();
  EXPECT_EQ(sprites().size(), 1u);  // the main sprite only
  EXPECT_EQ(dh::ram32(ram::SpriteSlotCounter), 2u);
}

// A shot is made only when ActionTimer is 1 in Form 2 or 3. It is appended at the list's count
// while the count is 0..19, and sound 2 plays. Facing 0 fires right from x 159, any other Facing
// fires left from x 140.
TEST(PlayerAct, Shots) {
  struct Case {
    const char* what;
    s32 form, timer, facing, count;
    bool shot;
    s32 x, step_x, step_y;
    u32 tile, kind;
  } cases[] = {
      {"Form 2 facing right", 2, 1, 0, 0, true, 159, 3, 0x5555, 1067, 1},
      {"Form 2 facing left", 2, 1, 1, 0, true, 140, -3, 0x5555, 1067, 1},
      {"Form 2, Facing 2 counts as left", 2, 1, 2, 0, true, 140, -3, 0x5555, 1067, 1},
      {"Form 3 facing right", 3, 1, 0, 0, true, 159, 3, -3, 1084, 2},
      {"Form 3 facing left", 3, 1, 1, 0, true, 140, -3, -3, 1084, 2},
      {"second frame of an action", 2, 2, 0, 0, false, 0, 0, 0, 0, 0},
      {"Form 1 makes no shot here", 1, 1, 0, 0, false, 0, 0, 0, 0, 0},
      {"Form 4 makes no shot", 4, 1, 0, 0, false, 0, 0, 0, 0, 0},
      {"with one shot out it appends the next", 2, 1, 0, 1, true, 159, 3, 0x5555, 1067, 1},
      {"a full list takes no more", 3, 1, 0, 20, false, 0, 0, 0, 0, 0},
      {"a negative count takes none", 3, 1, 0, -1, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load();
    set(kState, 2);
    set(kForm, c.form);
    set(kActionTimer, c.timer);
    set(kFacing, c.facing);
    dh::set_ram32(ram::PlayerShotCount, u32(c.count));
    // A negative count points at record 0 so there is still a record to fill and inspect.
    const u32 rec = ram::PlayerShotList + 48 * u32(c.count < 0 ? 0 : c.count);
    // Every long starts as 0x5555, so a long the shot leaves unwritten, such as Form 2's +20,
    // still reads 0x5555.
    for (u32 k = 0; k < 48; k += 4) dh::set_ram32(rec + k, 0x5555);
    // A sentinel just past the list that no shot, even with a full list, may touch.
    dh::set_ram32(0xFF99AE, 0x1234);  // the variable after the list
    run();
    EXPECT_EQ(dh::ram32(0xFF99AE), 0x1234u);
    if (!c.shot) {
      EXPECT_EQ(s32(dh::ram32(ram::PlayerShotCount)), c.count);
      EXPECT_TRUE(sfx_played().empty());
      continue;
    }
    EXPECT_EQ(s32(dh::ram32(ram::PlayerShotCount)), c.count + 1);
    EXPECT_EQ(sfx_played(), std::vector<u32>{2});
    EXPECT_EQ(s32(dh::ram32(rec + 8)), c.x);
    // 228 is the player's Y of 220 plus 8.
    EXPECT_EQ(s32(dh::ram32(rec + 12)), 228);
    EXPECT_EQ(s32(dh::ram32(rec + 16)), c.step_x);
    EXPECT_EQ(s32(dh::ram32(rec + 20)), c.step_y);
    EXPECT_EQ(dh::ram32(rec + 24), c.tile);
    EXPECT_EQ(dh::ram32(rec + 28), c.kind);
    EXPECT_EQ(dh::ram32(rec + 36), 1u);
    for (u32 k : {0u, 4u, 32u, 40u, 44u}) EXPECT_EQ(dh::ram32(rec + k), 0x5555u) << k;
  }
}

// The main sprite's tile (A4), size and y in State 0 Form 0/1, by the fields.
TEST(PlayerAct, BodyFramesFormsZeroAndOne) {
  // counter_after is the AnimCounter after its own step, which wraps from 50 back to 0.
  struct Case {
    const char* what;
    s32 form, on_floor, falling, phase, counter;
    u32 tile, size;
    s32 dy;
    s32 counter_after;
  } cases[] = {
      {"standing, counter 0", 0, 1, 1, 0, 0, 992, 11, 1, 1},
      {"standing, counter 24", 0, 1, 1, 0, 24, 980, 11, 1, 25},
      {"counter 50 wraps to 0", 0, 1, 1, 0, 50, 992, 11, 1, 0},
      {"counter 49 reaches 50 unwrapped", 0, 1, 1, 0, 49, 980, 11, 1, 50},
      {"walking 1-8", 0, 1, 1, 5, 3, 1016, 11, 1, 3},
      {"walking 9-17", 1, 1, 1, 9, 3, 1028, 11, 1, 3},
      {"walking 18-26", 0, 1, 1, 26, 3, 1040, 11, 1, 3},
      {"walking 27-35", 0, 1, 1, 35, 3, 1028, 11, 1, 3},
      {"walking 36", 0, 1, 1, 36, 3, 980, 11, 1, 3},
      {"crouching, counter to 25", 0, 1, 1, 55, 24, 1004, 9, 17, 25},
      {"crouching, counter to 26", 0, 1, 1, 55, 25, 1010, 9, 17, 26},
      {"crouching with OnFloor 2", 0, 2, 1, 55, 3, 980, 9, 17, 4},
      {"in the air, counter low", 0, 0, 1, 5, 10, 1064, 11, 1, 11},
      {"in the air, counter high", 1, 0, 1, 5, 30, 1052, 11, 1, 31},
      {"not falling counts as air", 0, 1, 0, 0, 30, 1052, 11, 1, 31},
      {"AnimPhase 60", 0, 0, 1, 60, 3, 980, 11, 1, 4},
      {"negative counter steps up", 0, 1, 1, 0, -1, 992, 11, 1, 0},
      {"Form 4 gets the counter frame only", 4, 1, 1, 0, 0, 992, 11, 1, 1},
  };
  // All cases draw exactly one sprite at the base screen position. Only the tile, the size and the
  // y offset change.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load();
    set(kForm, c.form);
    set(kOnFloor, c.on_floor);
    set(kFalling, c.falling);
    set(kAnimPhase, c.phase);
    set(kAnimCounter, c.counter);
    set(kY, c.falling == 1 ? 217 : 220);  // the falling step brings it to 220
    // Equal to CameraY 100, so the view never follows the fall.
    dh::set_ram32(ram::CameraMaxY, 100);   // and the view stays
    run();
    EXPECT_EQ(get(kAnimCounter), c.counter_after);
    const auto sp = sprites();
    ASSERT_EQ(sp.size(), 1u);
    EXPECT_EQ(sp[0].tile, 0x2000u | c.tile);
    EXPECT_EQ(sp[0].size, c.size);
    EXPECT_EQ(sp[0].x, kBx);
    EXPECT_EQ(sp[0].y, kBy + c.dy);
  }
}

// In Forms 2 and 3 the main sprite is 15 wide. Form 2 adds side sprites before it and a 4-size
// sprite above it when its tile is past 1027. Form 3 always adds a 1-size sprite beside it.
TEST(PlayerAct, BodyFramesFormsTwoAndThree) {
  struct Case {
    const char* what;
    s32 form, on_floor, phase, counter, timer;
    u32 main_tile;
    // Side sprites are drawn before the main one; the Form 2 or 3 extra sprite is drawn after it
    // and checked separately below.
    std::vector<Sprite> extra;  // side sprite first, extra sprite after the main
    s32 timer_after, phase_after, counter_after;
    s32 facing = 0;
  } cases[] = {
      {"Form 2 action, first frame", 2, 1, 0, 0, 1, 0x3E4, {{kBx + 2, kBy - 1, 0, 0, 0x242A}}, 2, 0, 1},
      {"Form 2 action at 29 ends", 2, 1, 0, 0, 29, 0x3E4, {{kBx + 2, kBy - 1, 0, 0, 0x242A}}, 0, 0, 1},
      {"Form 2 in the air, counter 8 (9 after the step)", 2, 0, 5, 8, 0, 0x416, {}, 0, 5, 9},
      {"Form 2 in the air, counter 21 wraps", 2, 0, 5, 21, 0, 0x3E4, {}, 0, 5, 0},
      {"Form 2 walking 6", 2, 1, 6, 3, 0, 996, {{kBx - 16, kBy + 20, 0, 0, 0x2429}}, 0, 6, 3},
      {"Form 2 walking 13", 2, 1, 13, 3, 0, 1012, {{kBx - 8, kBy + 20, 0, 0, 0x2428}}, 0, 13, 3},
      {"Form 2 walking 14 restarts", 2, 1, 14, 3, 0, 980, {}, 0, 1, 3},
      {"Form 3 action 4", 3, 1, 0, 0, 4, 0x418, {}, 5, 0, 1},
      {"Form 3 action 14 ends", 3, 1, 0, 0, 14, 0x42A, {}, 0, 0, 1},
      {"Form 3 in the air, counter 14 wraps", 3, 0, 5, 14, 0, 0x3E4, {}, 0, 5, 0},
      {"Form 3 walking 10", 3, 1, 10, 3, 0, 1012, {}, 0, 10, 3},
      {"Form 3 walking 20 restarts", 3, 1, 20, 3, 0, 980, {}, 0, 1, 3},
      // The lift stops at 4 from ActionTimer 8 on.
      {"Form 2 action 10, lift capped", 2, 1, 0, 0, 10, 0x3E4, {{kBx + 2, kBy - 5, 0, 0, 0x242A}}, 11, 0, 1},
      {"Form 2 action 28, lift capped", 2, 1, 0, 0, 28, 0x3E4, {{kBx + 2, kBy - 5, 0, 0, 0x242A}}, 29, 0, 1},
      // Facing left: flipped side sprites at 24 minus the right-facing offset,
      // and the Form 3 extra sprite on the other side.
      {"Form 2 action facing left", 2, 1, 0, 0, 5, 0x3E4, {{kBx + 22, kBy - 3, 0, 0, 0x2C2A}}, 6, 0, 1, 1},
      {"Form 2 walking 6 facing left", 2, 1, 6, 3, 0, 996, {{kBx + 40, kBy + 20, 0, 0, 0x2C29}}, 0, 6, 3, 1},
      {"Form 2 walking 7 facing left", 2, 1, 7, 3, 0, 1012, {{kBx + 32, kBy + 20, 0, 0, 0x2C28}}, 0, 7, 3, 1},
      {"Form 3 walking 10 facing left", 3, 1, 10, 3, 0, 1012, {}, 0, 10, 3, 1},
      {"Form 3 action 14 facing left", 3, 1, 0, 0, 14, 0x42A, {}, 0, 0, 1, 1},
  };
  // Facing defaults to 0, so only the last five cases face left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load();
    set(kForm, c.form);
    set(kOnFloor, c.on_floor);
    set(kFalling, 0);
    if (c.on_floor) set(kFalling, 2);  // non-zero, but no falling step
    set(kAnimPhase, c.phase);
    set(kAnimCounter, c.counter);
    set(kActionTimer, c.timer);
    set(kFacing, c.facing);
    run();
    EXPECT_EQ(get(kActionTimer), c.timer_after);
    EXPECT_EQ(get(kAnimPhase), c.phase_after);
    EXPECT_EQ(get(kAnimCounter), c.counter_after);
    const auto sp = sprites();
    // The side sprites lead the list, so the main sprite sits at index side.
    const size_t side = c.extra.size();
    ASSERT_GE(sp.size(), side + 1);
    for (size_t i = 0; i < side; ++i) {
      EXPECT_EQ(sp[i].tile, c.extra[i].tile);
      EXPECT_EQ(sp[i].x, c.extra[i].x);
      EXPECT_EQ(sp[i].y, c.extra[i].y);
      EXPECT_EQ(sp[i].size, 0u);
    }
    // Form 3 with a tile above 1029 draws 16 further on; Form 2's y offset
    // rises with the action.
    const Sprite& m = sp[side];
    const u32 flip = c.facing ? 0x0800u : 0u;
    EXPECT_EQ(m.tile, 0x2000u | flip | c.main_tile);
    u32 tile = c.main_tile;
    // Form 3's extra tile is 1028 for main tiles up to 1029 and main + 16 above, e.g. 0x42A gives
    // 0x43A.
    if (c.form == 3) tile = tile <= 1029 ? 1028 : tile + 16;
    EXPECT_EQ(m.size, 15u);
    // The lift is timer_after - 4 held within 0..4, e.g. timer_after 6 gives 2 and timer_after 11
    // gives 4.
    const s32 lift = c.form == 2 ? std::min(std::max(c.timer_after - 4, 0), 4) : 0;
    EXPECT_EQ(m.y, kBy - lift + 1);
    // Only Form 2 tiles above 1027 and every Form 3 frame add the extra sprite.
    const bool extra = (c.form == 2 && c.main_tile > 1027) || c.form == 3;
    ASSERT_EQ(sp.size(), side + 1 + (extra ? 1 : 0));
    if (c.form == 2 && extra) {
      EXPECT_EQ(sp.back().tile, 0x2000u | flip | (c.main_tile + 16));
      EXPECT_EQ(sp.back().size, 4u);
      EXPECT_EQ(sp.back().x, kBx + 8);
      EXPECT_EQ(sp.back().y, kBy - lift - 7);
    }
    if (c.form == 3) {
      EXPECT_EQ(sp.back().tile, 0x2000u | flip | tile);
      EXPECT_EQ(sp.back().size, 1u);
      // Facing left moves Form 3's extra sprite from 32 right of the base to 8 left of it.
      EXPECT_EQ(sp.back().x, c.facing ? kBx - 8 : kBx + 32);
      EXPECT_EQ(sp.back().y, kBy + 9);
    }
    // Links run 1, 2, 3 … in drawing order from the link counter of 1.
    for (size_t i = 0; i < sp.size(); ++i) EXPECT_EQ(sp[i].link, 1 + i);
  }
}

// State 1 raises the player 3 a frame and draws a 4-size sprite above the body up to AnimPhase 24.
// From 25 on it draws one 15-wide body without rising, and past 60 the player falls 4 a frame. The
// counter raises the upper sprite by 8 from 11 and wraps after 20.
TEST(PlayerAct, LostPlayerSequence) {
  struct Case {
    const char* what;
    s32 phase, counter;
    s32 phase_after, counter_after, dy;
    bool sound, upper;
    u32 tile;
    s32 raise;
    u32 size;
    s32 form = 0;
  } cases[] = {
      {"first frame", 0, 0, 1, 1, -3, true, true, 0x462, 0, 11},
      {"second frame", 1, 1, 2, 2, -3, false, true, 0x462, 0, 11},
      {"counter 10 to 11 raises the upper sprite", 3, 10, 4, 11, -3, false, true, 0x46E, 8, 11},
      {"counter 20 to 21 then 0", 3, 20, 4, 0, -3, false, true, 0x46E, 8, 11},
      {"frame 25: no rise, wider", 24, 3, 25, 4, 0, false, false, 0x47C, 0, 15},
      {"frame 61 drops", 60, 3, 61, 4, 4, false, false, 0x47C, 0, 15},
      // Forms 2 and 3 widen the sprite; up to frame 24 State 1 takes it back
      // to 3 x 4.
      {"Form 2, frame 24 back to 3 x 4", 23, 3, 24, 4, -3, false, true, 0x462, 0, 11, 2},
      {"Form 3, first frame in 3 x 4", 0, 0, 1, 1, -3, true, true, 0x462, 0, 11, 3},
      {"Form 2, frame 25 stays wide", 24, 3, 25, 4, 0, false, false, 0x47C, 0, 15, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load();
    set(kState, 1);
    set(kForm, c.form);
    set(kAnimPhase, c.phase);
    set(kAnimCounter, c.counter);
    set(kY, 20);  // well inside the view: no fall-out
    set(kScreenX, 100);
    set(kScreenY, -80);
    // Y 20 with the camera at 100 keeps the fall-out test away.
    run();
    EXPECT_EQ(get(kAnimPhase), c.phase_after);
    EXPECT_EQ(get(kAnimCounter), c.counter_after);
    EXPECT_EQ(get(kY), 20 + c.dy);
    EXPECT_EQ(sfx_played(), c.sound ? std::vector<u32>{14} : std::vector<u32>{});
    const auto sp = sprites();
    ASSERT_EQ(sp.size(), c.upper ? 2u : 1u);
    if (c.upper) {
      EXPECT_EQ(sp[0].tile, 0x247Au);
      EXPECT_EQ(sp[0].size, 4u);
      EXPECT_EQ(sp[0].x, 100 - kOffX + 4);
      // Raised by c.raise on top of a fixed 15 above the body's y, e.g. -80 + 6 - 8 - 15 = -97.
      EXPECT_EQ(sp[0].y, -80 - kOffY - c.raise - 15);
    }
    EXPECT_EQ(sp.back().tile, 0x2000u | c.tile);
    EXPECT_EQ(sp.back().size, c.size);
  }
}

// In Form 0 an action counts ActionTimer up from 1 and ends at 16, a negative timer reading as
// ended. The tile is chosen by the timer. Timers 6 and 7 add a 1-size edge sprite on the facing
// side, and Facing 2 draws unflipped with a different tile word.
TEST(PlayerAct, FormZeroActionSprites) {
  struct Case {
    s32 timer, facing;
    s32 timer_after;
    u32 tile_word, size;
    s32 dx;
    bool edge;
    u32 edge_tile;
    s32 edge_dx;
  } cases[] = {
      {1, 0, 2, 0x2434, 9, 4, false, 0, 0},       {6, 0, 7, 0x2442, 13, 4, true, 0x244A, 36},
      {7, 1, 8, 0x2C42, 13, -12, true, 0x2C4A, -20}, {1, 1, 2, 0x2C34, 9, -4, false, 0, 0},
      {16, 0, 0, 0x2434, 9, 4, false, 0, 0},      {-1, 0, 0, 0x2434, 9, 4, false, 0, 0},
      {3, 0, 4, 0x243A, 13, 4, false, 0, 0},      {7, 2, 8, 0x3442, 13, 4, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.timer << " facing " << c.facing);
    load();
    set(kState, 2);
    set(kActionTimer, c.timer);
    set(kFacing, c.facing);
    run();
    EXPECT_EQ(get(kActionTimer), c.timer_after);
    const auto sp = sprites();
    ASSERT_EQ(sp.size(), c.edge ? 3u : 2u);
    EXPECT_EQ(sp[0].tile, c.tile_word);
    EXPECT_EQ(sp[0].size, c.size);
    EXPECT_EQ(sp[0].x, kBx + c.dx);
    EXPECT_EQ(sp[0].y, kBy + 7);
    if (c.edge) {
      EXPECT_EQ(sp[1].tile, c.edge_tile);
      EXPECT_EQ(sp[1].size, 1u);
      EXPECT_EQ(sp[1].x, kBx + c.edge_dx);
      EXPECT_EQ(sp[1].y, kBy + 7);
    }
  }
}

// Form 1's action draws 0-size pieces around the player: four at timer 2, then seven moving
// outward. They come before a body sprite whose tile changes from timer 4. At 16 the timer ends
// and the main sprite is drawn as well.
TEST(PlayerAct, FormOneBurst) {
  struct Case {
    s32 timer, timer_after;
    std::vector<std::pair<s32, s32>> pieces;  // (dx, dy) from the base point
    u32 body_tile;
    bool main_drawn;
  } cases[] = {
      {2, 3, {{2, 13}, {14, 13}, {8, 5}, {8, 21}}, 0x2434, false},
      {3, 4, {{8, -8}, {-1, -1}, {-3, 10}, {17, -1}, {19, 10}, {2, 18}, {14, 18}}, 0x2434, false},
      {4, 5, {{8, -8}, {-1, -1}, {-3, 10}, {17, -1}, {19, 10}, {2, 18}, {14, 18}}, 0x2440, false},
      {8, 9, {{8, -16}, {-9, -9}, {-11, 10}, {25, -9}, {27, 10}, {0, 20}, {16, 20}}, 0x2440, false},
      {16, 0, {{8, -20}, {-17, -9}, {-19, 10}, {33, -9}, {35, 10}, {-4, 22}, {20, 22}}, 0x2440, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timer);
    load();
    set(kState, 2);
    set(kForm, 1);
    set(kActionTimer, c.timer);
    // Link bytes are the counter's low byte, so the sprites get 0xFE, 0xFF, 0x00 … while the
    // counter itself keeps counting past 0x1FF.
    dh::set_ram32(ram::SpriteSlotCounter, 0x1FE);  // links wrap from $FF to $00
    run();
    EXPECT_EQ(get(kActionTimer), c.timer_after);
    const auto sp = sprites();
    ASSERT_EQ(sp.size(), c.pieces.size() + 1 + (c.main_drawn ? 1 : 0));
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(sp[i].tile, 0x244Cu);
      EXPECT_EQ(sp[i].size, 0u);
      EXPECT_EQ(sp[i].x, kBx + c.pieces[i].first) << i;
      EXPECT_EQ(sp[i].y, kBy + c.pieces[i].second) << i;
    }
    const Sprite& body = sp[c.pieces.size()];
    EXPECT_EQ(body.tile, c.body_tile);
    EXPECT_EQ(body.size, 11u);
    EXPECT_EQ(body.x, kBx);
    EXPECT_EQ(body.y, kBy - 2);
    for (size_t i = 0; i < sp.size(); ++i) EXPECT_EQ(sp[i].link, (0xFE + i) & 0xFF) << i;
    EXPECT_EQ(dh::ram32(ram::SpriteSlotCounter), 0x1FE + sp.size());
  }
}

// With BlinkFlag 1 the timer counts up each frame, hiding the main sprite at 0 and drawing it at
// 1. At 179 the sprite is drawn and both fields clear. BlinkFlag 2 neither counts nor hides. Form
// 1 hides the main sprite during its action.
TEST(PlayerAct, BlinkingAndHiding) {
  struct Case {
    const char* what;
    s32 flag, timer, form, action, change;
    bool drawn;
    s32 flag_after, timer_after;
  } cases[] = {
      {"blink starts hidden", 1, 0, 0, 0, 0, false, 1, 1},
      {"even count is drawn", 1, 1, 0, 0, 0, true, 1, 2},
      {"the last count is drawn and clears", 1, 179, 0, 0, 0, true, 0, 0},
      {"flag 2 does not blink", 2, 4, 0, 0, 0, true, 2, 4},
      {"Form 1 with an action is hidden", 0, 0, 1, 5, 0, false, 0, 0},
      {"Form 1 drawn in the frame its burst ends", 0, 0, 1, 16, 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load();
    set(kState, 2);
    set(kBlinkFlag, c.flag);
    set(kBlinkTimer, c.timer);
    set(kForm, c.form);
    set(kActionTimer, c.action);
    run();
    EXPECT_EQ(get(kBlinkFlag), c.flag_after);
    EXPECT_EQ(get(kBlinkTimer), c.timer_after);
    bool main = false;
    // The main sprite is the 11-size one at kBy + 1, which distinguishes it from any action or
    // burst sprite.
    for (const Sprite& s : sprites()) main |= s.size == 11 && s.y == kBy + 1;
    EXPECT_EQ(main, c.drawn);
  }
}

// State 0 is lost once Y passes CameraY + 230 and goes to State 1 at AnimPhase 0. State 1 past
// CameraY + 250 takes a life and sets LevelResult 1 only in the frame its AnimPhase reaches 25.
// State 2 is left alone.
TEST(PlayerAct, FallOut) {
  struct Case {
    const char* what;
    s32 state, below, phase, lives;
    s32 state_after, phase_after, lives_after, result;
  } cases[] = {
      {"State 0 at +230 stays", 0, 230, 5, 2, 0, 5, 2, 0},
      {"State 0 at +231 is lost", 0, 231, 5, 2, 1, 0, 2, 0},
      {"State 2 far below: nothing", 2, 400, 5, 2, 2, 5, 2, 0},
      {"State 1 at +251, AnimPhase 24 before (25 after the count)", 1, 251, 24, 2, 1, 25, 1, 1},
      {"State 1 at +251, AnimPhase 23 before", 1, 251, 23, 2, 1, 24, 2, 0},
      {"State 1 at +250", 1, 250, 30, 2, 1, 31, 2, 0},
      {"no lower bound on Lives", 1, 300, 40, 0, 1, 41, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load();
    set(kState, c.state);
    set(kAnimPhase, c.phase);
    set(kLives, c.lives);
    set(kFalling, 0);
    // 2 is neither 0 nor the 1 written on a lost life, so any write to LevelResult shows.
    dh::set_ram32(ram::LevelResult, 2);
    // State 1 past AnimPhase 60 would drop 4 more; these stay below that.
    set(kY, 100 + c.below);
    run();
    EXPECT_EQ(get(kState), c.state_after);
    EXPECT_EQ(get(kAnimPhase), c.phase_after);
    EXPECT_EQ(get(kLives), c.lives_after);
    EXPECT_EQ(s32(dh::ram32(ram::LevelResult)), c.result ? 1 : 2);
  }
}

// The routine reserves its locals with SUBQ and frees them with ADDQ: its
// caller goes on after the call, frame after frame.
void caller_stand_in() {
  if (gen::call(0x003B58, 0x003B5C, kEntry, &game::player_act_and_draw, 18)) return;
  dh::set_ram32(0xFFE900, dh::ram32(0xFFE900) + 1);
  gen::rts();
}

// Five frames from one load; a count of 5 shows the caller went on after the routine every frame.
TEST(PlayerAct, CallerIsNotUnwound) {
  load();
  for (int frame = 0; frame < 5; ++frame) {
    // The link counter is reset each frame so the sprite links start from 1 again.
    dh::set_ram32(ram::SpriteSlotCounter, 1);
    dh::run_native(&caller_stand_in);
  }
  EXPECT_EQ(dh::ram32(0xFFE900), 5u);
}

}  // namespace
