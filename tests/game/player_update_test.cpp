// Player control from the pad: walking and the sideways view scroll, the
// crouch, one shot per press, the rise of a jump and how it ends, the jump
// sound, the pause and the button sequence that opens the level select, and
// agreement with the 68000 version from random and edge states.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/kit/gen.h"
#include "game/level_play/play_level.h"
#include "game/ram.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(player_update);
QVL_FIXTURE_BLOB(player_update_stubs);

namespace {

namespace sl = ram::slot;

constexpr u32 kEntry = 0x004D6A;
constexpr u32 kSfxPlay = 0x0035E0, kStatusBar = 0x009838, kPadButtons = 0x002A9C,
              kSetInputHook = 0x002A70, kLevelSelect = 0x00AE3A, kWaitFrames = 0x002DA4;
constexpr u32 kLog = 0xFFE000, kPadList = 0xFFE004, kHookCountdown = 0xFFE008;
constexpr u32 kLogStart = 0xFFE100, kPadWords = 0xFFE800;

// No partner slot given: a one-player game, the player its own partner.
constexpr s32 kOnePlayer = -100000;

constexpr u16 kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08, kB = 0x10, kA = 0x40,
              kStart = 0x80;

void load() {
  FixtureImage img;
  img.put_blob(fixture_player_update, fixture_player_update_size);
  img.put_blob(fixture_player_update_stubs, fixture_player_update_stubs_size);
  u32 n = 0;
  const DispatchEntry* t = dh::production_without(
      {kSfxPlay, kStatusBar, kPadButtons, kSetInputHook, kLevelSelect, kWaitFrames}, &n);
  dh::load(img, t, n);
  dh::set_ram32(kLog, kLogStart);
  dh::set_ram32(kPadList, kPadWords);
  dh::set_ram32(kHookCountdown, 1000);
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x11111111u * u32(r + 1);
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF3000u + 0x20u * u32(r);
  // One player in slot 0, standing ready on the floor in a view that can
  // scroll both ways; B fires, A jumps.
  dh::set_ram32(ram::PlayerCount, 1);
  dh::set_ram32(ram::CurrentSlot, 0);
  dh::set_ram32(ram::CameraX, 1000);
  dh::set_ram32(ram::CameraY, 100);
  dh::set_ram32(ram::CameraMinY, 0);
  dh::set_ram32(ram::ScrollUpLine, 200);
  dh::set_ram32(ram::FireButtonMask, kB);
  dh::set_ram32(ram::JumpButtonMask, kA);
  dh::set_ram32(ram::SfxOption, 1);
  dh::set_ram32(ram::player_slot(0, sl::WorldX), 1160);
  dh::set_ram32(ram::player_slot(0, sl::WorldY), 300);
  dh::set_ram32(ram::player_slot(0, sl::ScreenY), 150);
  dh::set_ram32(ram::player_slot(0, sl::JumpReady), 1);
  dh::set_ram32(ram::player_slot(0, sl::OnFloor), 1);
}

u32 slot(u32 field, u32 s = 0) { return dh::ram32(ram::player_slot(s, field)); }
void set_slot(u32 field, u32 v, u32 s = 0) { dh::set_ram32(ram::player_slot(s, field), v); }

// The pad words pad_buttons hands out in the pause, in order.
void pad_list(std::initializer_list<u16> words) {
  u32 a = kPadWords;
  for (u16 w : words) {
    dh::set_ram16(a, w);
    a += 2;
  }
}

struct Logged {
  u32 ret, arg;
};
// The callees' log since load(), for one target (by its return addresses).
std::vector<Logged> log_all() {
  std::vector<Logged> out;
  for (u32 a = kLogStart; a < dh::ram32(kLog); a += 8)
    out.push_back({dh::ram32(a), dh::ram32(a + 4)});
  return out;
}
std::vector<u32> sounds() {
  std::vector<u32> out;
  for (const Logged& l : log_all())
    if (l.ret == 0x00509A || l.ret == 0x0050C0 || l.ret == 0x0051B6) {
      out.push_back(l.arg);
    }
  return out;
}

// One call natively, with the pad word as its argument.
void call(u16 pad) {
  dh::push_args({pad});
  dh::run_native(&game::player_update);
  gen::sp() += 4;
}

// ---- Walking ------------------------------------------------------------------

TEST(PlayerUpdate, WalkingSteps) {
  struct Case {
    const char* what;
    u16 pad;
    s32 anim, x;
    s32 x_after, anim_after;
    u32 facing, facing_right, walking;
  };
  const Case cases[] = {
      {"right", kRight, 0, 1160, 1162, 1, 0, 1, 1},
      {"left", kLeft, 5, 1160, 1158, 6, 1, 0, 1},
      {"both: right first, left wins", kRight | kLeft, 0, 1160, 1160, 2, 1, 0, 1},
      {"36 becomes 37", kRight, 36, 1160, 1162, 37, 0, 1, 1},
      {"37 becomes 2", kRight, 37, 1160, 1162, 2, 0, 1, 1},
      // Crouched (Down held): the phases 50..59 block both steps.
      {"crouch phase 50 blocks", kRight | kLeft | kDown, 50, 1160, 1160, 50, 7, 7, 0},
      {"crouch phase 59 blocks", kLeft | kDown, 59, 1160, 1160, 59, 7, 7, 0},
      {"60 walks", kLeft, 60, 1160, 1158, 2, 1, 0, 1},
      // The right limit: X < CameraX + 288; the left one X > CameraX + 48.
      {"right limit", kRight, 0, 1288, 1288, 1, 0, 1, 1},
      {"one below the right limit", kRight, 0, 1287, 1289, 1, 0, 1, 1},
      {"left limit", kLeft, 0, 1048, 1048, 1, 1, 0, 1},
      {"one past the left limit", kLeft, 0, 1049, 1047, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    load();
    set_slot(sl::AnimPhase, u32(c.anim));
    set_slot(sl::WorldX, u32(c.x));
    set_slot(sl::Facing, 7);
    set_slot(sl::FacingRight, 7);
    set_slot(sl::Walking, 9);
    call(c.pad);
    EXPECT_EQ(s32(slot(sl::WorldX)), c.x_after) << c.what;
    EXPECT_EQ(s32(slot(sl::AnimPhase)), c.anim_after) << c.what;
    EXPECT_EQ(slot(sl::Facing), c.facing) << c.what;
    EXPECT_EQ(slot(sl::FacingRight), c.facing_right) << c.what;
    EXPECT_EQ(slot(sl::Walking), c.walking) << c.what;
  }
}

TEST(PlayerUpdate, SidewaysViewScroll) {
  // The scroll line is ScrollWrapX (64) + CameraX + 96 = 1160.
  struct Case {
    const char* what;
    u16 pad;
    s32 x;
    u32 right_lock, left_lock;
    s32 camera_after;
    // Two players: slot 1's X as an offset from CameraX (slot 0 moves).
    s32 partner_dx = kOnePlayer;
  };
  const Case cases[] = {
      {"right at the line", kRight, 1158, 0, 0, 1002},
      {"right below the line", kRight, 1157, 0, 0, 1000},
      {"right, locked", kRight, 1200, 1, 0, 1000},
      {"left below the line", kLeft, 1161, 0, 0, 998},
      {"left at the line", kLeft, 1162, 0, 0, 1000},
      {"left, locked", kLeft, 1100, 0, 1, 1000},
      {"both at the line: right then left", kRight | kLeft, 1158, 0, 0, 1000},
      // Left, the partner decides: only while its X < CameraX + 288.
      {"left, partner at CameraX + 287", kLeft, 1100, 0, 0, 998, 287},
      {"left, partner at CameraX + 288", kLeft, 1100, 0, 0, 1000, 288},
  };
  for (const Case& c : cases) {
    load();
    set_slot(sl::WorldX, u32(c.x));
    dh::set_ram32(ram::RightScrollLock, c.right_lock);
    dh::set_ram32(ram::LeftScrollLock, c.left_lock);
    dh::set_ram32(ram::ScrollX, 0);
    dh::set_ram32(ram::SpawnScrollX, 5);
    if (c.partner_dx != kOnePlayer) {
      dh::set_ram32(ram::PlayerCount, 2);
      set_slot(sl::WorldX, u32(1000 + c.partner_dx), 1);
    }
    call(c.pad);
    const s32 moved = s32(dh::ram32(ram::CameraX)) - 1000;
    EXPECT_EQ(s32(dh::ram32(ram::CameraX)), c.camera_after) << c.what;
    EXPECT_EQ(s32(dh::ram32(ram::ScrollX)), -moved) << c.what;
    EXPECT_EQ(s32(dh::ram32(ram::SpawnScrollX)), 5 - moved) << c.what;
  }
  // The partner's X decides in a two-player game: slot 1 at CameraX + 47
  // stops slot 0 scrolling right.
  load();
  dh::set_ram32(ram::PlayerCount, 2);
  set_slot(sl::WorldX, 1200);
  set_slot(sl::WorldX, 1047, 1);
  call(kRight);
  EXPECT_EQ(dh::ram32(ram::CameraX), 1000u);
  set_slot(sl::WorldX, 1048, 1);
  call(kRight);
  EXPECT_EQ(dh::ram32(ram::CameraX), 1002u);
}

// ---- Crouch and shots ---------------------------------------------------------

TEST(PlayerUpdate, Crouch) {
  struct Case {
    const char* what;
    u16 pad;
    u32 form, rise, ready, floor;
    s32 anim, anim_after;
  };
  const Case cases[] = {
      {"down on the floor", kDown, 0, 0, 1, 1, 12, 50},
      {"already crouched stays", kDown, 0, 0, 1, 1, 55, 55},
      {"rising: no crouch", kDown, 0, 3, 1, 1, 12, 12},
      {"not on the floor", kDown, 1, 0, 1, 0, 12, 12},
      {"released", 0, 0, 0, 1, 1, 55, 0},
      {"released at 49", 0, 0, 0, 1, 1, 49, 49},
      {"released at 60", 0, 0, 0, 1, 1, 60, 60},
      {"form 2: no crouch", kDown, 2, 0, 1, 1, 12, 12},
      {"form 3 keeps 55", 0, 3, 0, 1, 1, 55, 55},
  };
  for (const Case& c : cases) {
    load();
    set_slot(sl::Form, c.form);
    set_slot(sl::RiseCounter, c.rise);
    set_slot(sl::JumpReady, c.ready);
    set_slot(sl::OnFloor, c.floor);
    set_slot(sl::AnimPhase, u32(c.anim));
    call(c.pad);
    EXPECT_EQ(s32(slot(sl::AnimPhase)), c.anim_after) << c.what;
    EXPECT_EQ(slot(sl::DownHeld), (c.pad & kDown) ? 1u : 0u) << c.what;
  }
  // A crouching player cannot start a rise in the same frame.
  load();
  call(kDown | kA);
  EXPECT_EQ(slot(sl::RiseCounter), 0u);
  EXPECT_EQ(s32(slot(sl::WorldY)), 300);
}

TEST(PlayerUpdate, OneShotPerPress) {
  load();
  call(kB);
  EXPECT_EQ(slot(sl::ActionTimer), 1u);
  EXPECT_EQ(slot(sl::FireHeld), 1u);
  set_slot(sl::ActionTimer, 0);  // the shot phase done
  call(kB);                      // still held: no new request
  EXPECT_EQ(slot(sl::ActionTimer), 0u);
  call(0);
  EXPECT_EQ(slot(sl::FireHeld), 0u);
  dh::set_ram32(ram::PlayerShotCount, 1);  // a shot in the list: none granted
  call(kB);
  EXPECT_EQ(slot(sl::ActionTimer), 0u);
  call(0);
  dh::set_ram32(ram::PlayerShotCount, 0);
  call(kB);
  EXPECT_EQ(slot(sl::ActionTimer), 1u);
  EXPECT_EQ(sounds(), (std::vector<u32>{6, 6}));
  // The fire sound by form, whatever SfxOption holds.
  struct Case {
    u32 form, sfx;
    std::vector<u32> heard;
  };
  for (const Case& c : {Case{0, 0, {6}}, Case{1, 0, {11}}, Case{1, 1, {11}}, Case{2, 1, {}},
                        Case{3, 1, {}}, Case{4, 1, {}}}) {
    load();
    dh::set_ram32(ram::SfxOption, c.sfx);
    set_slot(sl::Form, c.form);
    call(kB);
    EXPECT_EQ(slot(sl::ActionTimer), 1u) << c.form;
    EXPECT_EQ(sounds(), c.heard) << c.form;
  }
}

// ---- The rise -----------------------------------------------------------------

TEST(PlayerUpdate, FullRiseIs27StepsPlusTheExtra) {
  for (u32 extra : {0u, 2u}) {
    load();
    dh::set_ram32(ram::ExtraRiseFrames, extra);
    u32 steps = 0;
    for (int i = 0; i < 40; ++i) {
      const s32 y = s32(slot(sl::WorldY));
      call(kA);
      if (s32(slot(sl::WorldY)) == y - 3) ++steps;
    }
    EXPECT_EQ(steps, 27 + extra);
    EXPECT_EQ(s32(slot(sl::WorldY)), 300 - 3 * s32(27 + extra));
    EXPECT_EQ(slot(sl::JumpSpent), 1u);
    EXPECT_EQ(slot(sl::JumpReady), 0u);
    EXPECT_EQ(slot(sl::RiseCounter), 0u);
    EXPECT_EQ(dh::ram32(ram::ExtraRiseFrames), 0u);
    EXPECT_EQ(sounds(), std::vector<u32>{7});  // the first step only
    // Released, with JumpReady back from the map collision: armed again.
    set_slot(sl::JumpReady, 1);
    call(0);
    EXPECT_EQ(slot(sl::JumpSpent), 0u);
  }
}

TEST(PlayerUpdate, CutShortRise) {
  load();
  for (int i = 0; i < 5; ++i) call(kA);
  EXPECT_EQ(slot(sl::RiseCounter), 5u);
  EXPECT_EQ(slot(sl::RiseHeld), 1u);
  call(0);  // released: no rise step, the rise ends with its count
  EXPECT_EQ(slot(sl::RiseCounter), 0u);
  EXPECT_EQ(slot(sl::JumpReady), 0u);
  EXPECT_EQ(slot(sl::JumpSpent), 1u);
  EXPECT_EQ(slot(sl::RiseHeld), 0u);
  EXPECT_EQ(slot(sl::Falling), 1u);
  EXPECT_EQ(s32(slot(sl::WorldY)), 300 - 15);
  // Held again before the re-arm: nothing.
  set_slot(sl::JumpReady, 1);
  call(kA);
  EXPECT_EQ(s32(slot(sl::WorldY)), 285);
  EXPECT_EQ(slot(sl::JumpSpent), 1u);
}

TEST(PlayerUpdate, JumpSoundOnlyWithTheOption) {
  for (u32 option : {0u, 1u, 2u}) {
    load();
    dh::set_ram32(ram::SfxOption, option);
    for (int i = 0; i < 3; ++i) call(kA);
    EXPECT_EQ(sounds().size(), option == 1 ? 1u : 0u) << option;
  }
  // A rise forced by AutoRise plays it too, and ends with AutoRise cleared.
  load();
  set_slot(sl::AutoRise, 1);
  set_slot(sl::OnFloor, 0);
  for (int i = 0; i < 27; ++i) call(0);
  EXPECT_EQ(sounds(), std::vector<u32>{7});
  EXPECT_EQ(slot(sl::AutoRise), 0u);
  EXPECT_EQ(s32(slot(sl::WorldY)), 300 - 81);
}

TEST(PlayerUpdate, UpwardViewScroll) {
  struct Case {
    const char* what;
    u32 lock;
    s32 screen_y, camera_y;
    bool scrolls;
    // The player's Y before the rise step, from CameraY; with two players,
    // slot 1's Y from CameraY too (slot 0 rises).
    s32 own_dy = 200;
    s32 partner_dy = kOnePlayer;
  };
  const Case cases[] = {
      {"free", 0, 150, 100, true},
      {"locked", 1, 150, 100, false},
      {"at the line", 0, 200, 100, true},
      {"below the line", 0, 201, 100, false},
      {"at the top", 0, 150, 0, false},
      {"one below the top", 0, 150, 1, true},
      // The partner decides, not the player: only while its Y <= CameraY + 200.
      {"partner at CameraY + 200, player far below", 0, 150, 100, true, 400, 200},
      {"partner at CameraY + 201, player high up", 0, 150, 100, false, 0, 201},
  };
  for (const Case& c : cases) {
    load();
    dh::set_ram32(ram::SubAreaFlag, c.lock);
    set_slot(sl::ScreenY, u32(c.screen_y));
    dh::set_ram32(ram::CameraY, u32(c.camera_y));
    set_slot(sl::WorldY, u32(c.camera_y + c.own_dy));
    if (c.partner_dy != kOnePlayer) {
      dh::set_ram32(ram::PlayerCount, 2);
      set_slot(sl::WorldY, u32(c.camera_y + c.partner_dy), 1);
    }
    call(kA);
    EXPECT_EQ(s32(dh::ram32(ram::CameraY)), c.camera_y - (c.scrolls ? 3 : 0)) << c.what;
    EXPECT_EQ(s32(dh::ram32(ram::ScrollY)), c.scrolls ? -3 : 0) << c.what;
    EXPECT_EQ(s32(dh::ram32(ram::SpawnScrollY)), c.scrolls ? -3 : 0) << c.what;
  }
}

// ---- The pause ------------------------------------------------------------------

TEST(PlayerUpdate, PauseEndsOnAFreshStartOfTheFirstPad) {
  load();
  // Start still held, released, pressed again.
  pad_list({kStart, 0, kStart});
  call(kStart);
  std::vector<Logged> log = log_all();
  u32 reads = 0, hooks = 0, bars = 0;
  for (const Logged& l : log) {
    if (l.ret == 0x005332) {
      ++reads;
      EXPECT_EQ(l.arg, 0u);  // the first port's pad whichever slot paused
    }
    if (l.ret == 0x005360) {
      ++hooks;
      EXPECT_EQ(l.arg, 0x00E944u);
    }
    if (l.ret == 0x005328 || l.ret == 0x00539A) ++bars;
  }
  EXPECT_EQ(reads, 3u);
  EXPECT_EQ(hooks, 2u);
  EXPECT_EQ(bars, 2u);
  EXPECT_EQ(log.front().ret, 0x005328u);
  EXPECT_EQ(log.back().ret, 0x00539Au);
  EXPECT_EQ(dh::ram32(ram::GamePaused), 0u);
  EXPECT_EQ(dh::ram32(ram::StatusPanelRedraw), 1u);
  EXPECT_EQ(dh::ram32(ram::InputHook), 0x00E944u);
  EXPECT_EQ(dh::ram32(ram::StartLatch), 1u);  // the call's own Start bit
  // Start still held on the next call: no second pause.
  const u32 before = dh::ram32(kLog);
  call(kStart);
  EXPECT_EQ(dh::ram32(kLog), before);
  call(0);
  EXPECT_EQ(dh::ram32(ram::StartLatch), 0u);
}

TEST(PlayerUpdate, TheSecondPlayersPauseListensToTheFirstPad) {
  load();
  dh::set_ram32(ram::PlayerCount, 2);
  dh::set_ram32(ram::CurrentSlot, 1);
  set_slot(sl::PadNumber, 2, 1);
  pad_list({0, kStart});
  call(kStart);
  for (const Logged& l : log_all()) {
    if (l.ret == 0x005332) {
      EXPECT_EQ(l.arg, 0u);
    }
  }
  EXPECT_EQ(dh::ram32(ram::GamePaused), 0u);
}

TEST(PlayerUpdate, ButtonSequenceOpensTheLevelSelect) {
  // Already 4 when the pause begins: the first pass opens it.
  load();
  dh::set_ram32(ram::ButtonSequenceState, 4);
  pad_list({0});
  call(kStart);
  std::vector<u32> rets;
  for (const Logged& l : log_all()) rets.push_back(l.ret);
  EXPECT_EQ(rets, (std::vector<u32>{0x005328, 0x005332, 0x005360, 0x005376, 0x005380, 0x00539A}));
  EXPECT_EQ(log_all()[4].arg, 50u);  // wait_frames(50)
  EXPECT_EQ(dh::ram32(ram::ButtonSequenceState), 0u);
  EXPECT_EQ(dh::ram32(ram::LevelResult), 1u);
  EXPECT_EQ(dh::ram32(ram::GamePaused), 0u);
  // Completed during the pause (the hook sets it on its third call).
  load();
  dh::set_ram32(kHookCountdown, 3);
  pad_list({0, 0, 0, 0});
  call(kStart);
  u32 hooks = 0, selects = 0;
  for (const Logged& l : log_all()) {
    hooks += l.ret == 0x005360;
    selects += l.ret == 0x005376;
  }
  EXPECT_EQ(hooks, 3u);
  EXPECT_EQ(selects, 1u);
}

// ---- Against the 68000 version ------------------------------------------------

TEST(PlayerUpdate, AgreesWithItsSixtyEightThousandVersion) {
  std::mt19937 rng(25);
  auto pick = [&](s32 lo, s32 hi) { return s32(lo + s32(rng() % u32(hi - lo + 1))); };
  for (int round = 0; round < 400; ++round) {
    load();
    dh::set_ram32(ram::PlayerCount, u32(pick(1, 2)));
    const u32 s = u32(pick(0, 1));
    dh::set_ram32(ram::CurrentSlot, s);
    dh::set_ram32(ram::CameraX, u32(pick(-100, 3000)));
    dh::set_ram32(ram::CameraY, u32(pick(-5, 200)));
    dh::set_ram32(ram::CameraMinY, u32(pick(-5, 50)));
    dh::set_ram32(ram::ScrollUpLine, u32(pick(0, 200)));
    dh::set_ram32(ram::FireButtonMask, round % 2 ? kB : kA);
    dh::set_ram32(ram::JumpButtonMask, round % 2 ? kA : kB);
    dh::set_ram32(ram::SfxOption, u32(pick(0, 2)));
    dh::set_ram32(ram::RightScrollLock, u32(pick(0, 1)));
    dh::set_ram32(ram::LeftScrollLock, u32(pick(0, 1)));
    dh::set_ram32(ram::SubAreaFlag, u32(pick(0, 1)));
    dh::set_ram32(ram::ExtraRiseFrames, u32(pick(0, 3)));
    dh::set_ram32(ram::PlayerShotCount, u32(pick(-1, 1)));
    dh::set_ram32(ram::StartLatch, u32(pick(0, 1)));
    dh::set_ram32(ram::ButtonSequenceState, u32(pick(0, 4)));
    dh::set_ram32(kHookCountdown, u32(pick(1, 4)));
    pad_list({u16(pick(0, 1) ? kStart : 0), 0, kStart});
    for (u32 k = 0; k < 2; ++k) {
      for (u32 f : {sl::RiseCounter, sl::RiseHeld, sl::JumpReady, sl::RisingNow, sl::JumpSpent,
                    sl::OnFloor, sl::ActionTimer, sl::FireHeld, sl::AutoRise})
        set_slot(f, u32(pick(0, f == sl::RiseCounter ? 30 : 1)), k);
      set_slot(sl::AnimPhase, u32(pick(0, 62)), k);
      set_slot(sl::Form, u32(pick(0, 4)), k);
      set_slot(sl::WorldX, u32(pick(-100, 3400)), k);
      set_slot(sl::WorldY, u32(pick(0, 400)), k);
      set_slot(sl::ScreenY, u32(pick(0, 250)), k);
    }
    const u16 pad = u16(rng() & (round % 5 ? 0x7F : 0xFF));
    dh::push_args({pad});
    const dh::Outcome o = dh::run(kEntry, &game::player_update);
    ASSERT_EQ(o.difference, "") << "round " << round << " pad $" << std::hex << pad;
  }
}

}  // namespace
