// The input hooks of the front-end screens, the pause and the level-select
// screen, called as pads_poll calls them: (pad, changed bits, new buttons).
#include <gtest/gtest.h>

#include <vector>

#include "game/kit/gen.h"
#include "game/level_setup/graphics_and_hooks.h"
#include "game/ram.h"
#include "runtime/engine/scheduler.h"
#include "runtime/engine/tick_types.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "game/system/routines.h"
#include "runtime/bus/bus.h"
#include "tests/fixture_game/image/stand_ins.h"
#include "tests/game/support/diff_harness.h"

namespace {

constexpr u32 kScreenHook = 0x00E870;
constexpr u32 kLevelSelectHook = 0x00E8C4;
constexpr u32 kSequenceHook = 0x00E944;
constexpr u32 kLevelSelectValue = 0xFF5F2A;
constexpr u32 kLevelSelectRefresh = 0xFF602C;

// Runs a hook both ways and returns the native cycles.
u32 call_hook(u32 entry, NativeRoutine native, u32 changed, u32 buttons) {
  dh::push_args({0, changed, buttons});
  const dh::Outcome o = dh::run(entry, native);
  EXPECT_EQ(o.difference, "") << std::hex << entry << " buttons " << buttons;
  gen::sp() += 16;  // the caller's pop of the return address and arguments
  return o.native_cycles;
}

TEST(ScreenInputHook, EachButtonAndItsCharge) {
  struct Case {
    u32 buttons;
    s32 cursor, value;
    u32 exit;
    u32 cycles;
  };
  const Case cases[] = {
      {0, 0, 0, 7, 150},
      {kPadUp, -1, 0, 7, 178},
      {kPadDown, 1, 0, 7, 178},
      {kPadUp | kPadDown, 0, 0, 7, 206},
      {kPadStart, 0, 0, 1, 174},
      {kPadRight, 0, 1, 7, 178},
      {kPadLeft, 0, -1, 7, 178},
      {kPadC, 0, 0, 5, 174},
      {kPadStart | kPadC, 0, 0, 5, 198},
      {kPadA | kPadB, 0, 0, 7, 150},
      {0xFF, 0, 0, 5, 150 + 4 * 28 + 2 * 24},
  };
  for (const Case& c : cases) {
    dh::load(fg::image());
    dh::set_ram32(ram::MenuCursor, 10);
    dh::set_ram32(ram::MenuValue, 20);
    dh::set_ram32(ram::ScreenExitCode, 7);
    EXPECT_EQ(call_hook(kScreenHook, &game::screen_input_hook, c.buttons, c.buttons), c.cycles)
        << c.buttons;
    EXPECT_EQ(s32(dh::ram32(ram::MenuCursor)), 10 + c.cursor) << c.buttons;
    EXPECT_EQ(s32(dh::ram32(ram::MenuValue)), 20 + c.value) << c.buttons;
    EXPECT_EQ(dh::ram32(ram::ScreenExitCode), c.exit) << c.buttons;
  }
}

TEST(ScreenInputHook, AHeldButtonActsOnEveryChangeOfItsPad) {
  dh::load(fg::image());
  dh::set_ram32(ram::MenuCursor, 5);
  dh::set_ram32(ram::ScreenExitCode, 5);
  call_hook(kScreenHook, &game::screen_input_hook, kPadUp, kPadUp);                   // press Up
  call_hook(kScreenHook, &game::screen_input_hook, kPadB, kPadUp | kPadB);            // press B
  call_hook(kScreenHook, &game::screen_input_hook, kPadB, kPadUp);                    // release B
  call_hook(kScreenHook, &game::screen_input_hook, kPadUp, 0);                        // release Up
  EXPECT_EQ(dh::ram32(ram::MenuCursor), 2u);
  call_hook(kScreenHook, &game::screen_input_hook, kPadStart, kPadStart);
  EXPECT_EQ(dh::ram32(ram::ScreenExitCode), 1u);  // Start alone, also after a 5
}

// Presses one button word of the pause's sequence; returns native cycles.
u32 press(u32 buttons) { return call_hook(kSequenceHook, &game::sequence_input_hook, buttons, buttons); }

// The effect player is native and in the image; these tests read its calls
// from the stand-in's log, so the floor runs the stand-in of an image
// without the effect sequencer instead.
void load_with_effect_stand_in() {
  u32 n = 0;
  const DispatchEntry* table = dh::production_without({0x0035E0}, &n);
  dh::load(fg::image_without({"sound_sfx.s"}), table, n);
}

u32 effects_played() {
  u32 n = 0;
  for (const fg::LoggedCall& c : fg::call_log())
    if (c.id == fg::stand_in_by_name("sfx_play")->id && c.args[0] == 10) ++n;
  return n;
}

TEST(SequenceInputHook, CUpCUpThreeTimesEachOpensTheWay) {
  load_with_effect_stand_in();
  const u32 saved_d2 = 0x12345678;
  gen::d(2) = saved_d2;
  const u32 steps[4] = {kPadC, kPadUp, kPadC, kPadUp};
  for (u32 k = 0; k < 4; ++k) {
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_EQ(dh::ram32(ram::ButtonSequenceState), k);
      press(steps[k]);
      press(0);  // the release is a change too, and counts nothing
    }
    EXPECT_EQ(dh::ram32(ram::ButtonSequenceState), k + 1);
    EXPECT_EQ(dh::ram32(ram::ButtonSequenceCount), 0u);
    EXPECT_EQ(effects_played(), k + 1);
  }
  // At state 4 nothing counts until the pause clears it.
  press(kPadC);
  press(kPadUp);
  EXPECT_EQ(dh::ram32(ram::ButtonSequenceState), 4u);
  EXPECT_EQ(dh::ram32(ram::ButtonSequenceCount), 0u);
  EXPECT_EQ(gen::d(2), saved_d2);
}

u32 g_effects = 0;
void count_effect() { ++g_effects; }

// Charges with the effect as a callee that charges nothing: 140 with no step
// button held; a held button adds 66 (step 1) or 72 (steps 2-4), a counted
// press 28, a completed step 100. The instruction counts follow from the
// forms that fit the call sites: 3 at entry, 2 a step not held, 7 (step 1)
// or 8 (steps 2-4) a held step, 1 more counted, 5 more completed, 2 at the
// end: 60 instructions in the routine (3 + 13 + 3 x 14 + 2).
TEST(SequenceInputHook, StatedCharges) {
  struct Case {
    u32 state, count, buttons, cycles, instructions, effects;
  };
  const Case cases[] = {
      {0, 0, 0, 140, 13, 0},
      {0, 0, kPadStart | kPadA, 140, 13, 0},
      {1, 0, kPadC, 140 + 66 + 72, 24, 0},             // steps 1 and 3 held, neither counts
      {0, 0, kPadC, 140 + 66 + 28 + 72, 25, 0},        // counted for step 1
      {0, 2, kPadC, 140 + 66 + 28 + 100 + 72, 30, 1},  // step 1 completes
      {1, 0, kPadUp, 140 + 72 + 28 + 72, 26, 0},       // step 2 counts, step 4 does not
      {3, 2, kPadUp, 140 + 72 + 72 + 28 + 100, 31, 1}, // step 4 completes
  };
  for (const Case& c : cases) {
    u32 n = 0;
    const DispatchEntry* table = dh::production_with({{0x0035E0, 0, &count_effect}}, &n);
    dh::load(fg::image(), table, n);
    g_effects = 0;
    dh::set_ram32(ram::ButtonSequenceState, c.state);
    dh::set_ram32(ram::ButtonSequenceCount, c.count);
    dh::push_args({0, c.buttons, c.buttons});
    const u64 before = insn_count();
    EXPECT_EQ(dh::run_native(&game::sequence_input_hook), c.cycles) << c.state << "/" << c.buttons;
    EXPECT_EQ(insn_count() - before, c.instructions) << c.state << "/" << c.buttons;
    EXPECT_EQ(g_effects, c.effects) << c.state << "/" << c.buttons;
  }
}

TEST(SequenceInputHook, ACompletedStepCountsForTheNextInTheSameCall) {
  load_with_effect_stand_in();
  dh::set_ram32(ram::ButtonSequenceState, 0);
  dh::set_ram32(ram::ButtonSequenceCount, 2);
  press(kPadC | kPadUp);
  EXPECT_EQ(dh::ram32(ram::ButtonSequenceState), 1u);
  EXPECT_EQ(dh::ram32(ram::ButtonSequenceCount), 1u);
  EXPECT_EQ(effects_played(), 1u);
}

// The hook as pads_poll calls it: the sequence entered on the second pad,
// both ways, and the effect calls in the stand-ins' log, one per step, each
// from its own site.
TEST(SequenceInputHook, EnteredOnTheSecondPadThroughThePadPoll) {
  load_with_effect_stand_in();
  dh::set_ram8(0xFF0348, 1);  // both ports read
  dh::set_ram8(0xFF0349, 1);
  dh::set_ram32(ram::InputHook, kSequenceHook);
  const u16 steps[4] = {kPadC, kPadUp, kPadC, kPadUp};
  for (u16 button : steps)
    for (int i = 0; i < 3; ++i)
      for (u16 pad : {button, u16(0)}) {
        pad_set_buttons(1, pad);
        const dh::Outcome o = dh::run(0x002B92, &game::pads_poll);
        ASSERT_EQ(o.difference, "") << pad;
        gen::sp() += 4;
      }
  EXPECT_EQ(dh::ram32(ram::ButtonSequenceState), 4u);
  std::vector<u32> sites;
  for (const fg::LoggedCall& c : fg::call_log())
    if (c.id == fg::stand_in_by_name("sfx_play")->id) {
      EXPECT_EQ(c.args[0], 10u);
      sites.push_back(c.ret - 6);
    }
  EXPECT_EQ(sites, (std::vector<u32>{0x00E97E, 0x00E9BA, 0x00E9F6, 0x00EA32}));
}

TEST(LevelSelectInputHook, ChangesTheValueAndEndsTheScreen) {
  const dh::PathCheckOff path_check(
      "no native routine to check: the game runs this hook in the floor, the native side is a "
      "bare RTS and only the 68000 version's effects are looked at");
  struct Case {
    u32 buttons;
    s32 delta;
    u32 refresh, exit;
  };
  const Case cases[] = {
      {kPadRight, 1, 1, 0}, {kPadUp, 1, 1, 0},   {kPadLeft, -1, 1, 0},     {kPadDown, -1, 1, 0},
      {kPadStart, 0, 0, 1}, {kPadA | kPadB | kPadC, 0, 0, 0}, {kPadRight | kPadLeft, 0, 1, 0},
  };
  for (const Case& c : cases) {
    dh::load(fg::image());
    dh::set_ram32(kLevelSelectValue, 7);
    dh::push_args({0, c.buttons, c.buttons});
    // ROM code only: the interpreter runs it (an RTS-only native side).
    const dh::Outcome o = dh::run(kLevelSelectHook, [] { gen::rts(); });
    EXPECT_EQ(o.interp_status, 0) << c.buttons;
    dh::restore(*o.interp);
    EXPECT_EQ(s32(dh::ram32(kLevelSelectValue)), 7 + c.delta) << c.buttons;
    EXPECT_EQ(dh::ram32(kLevelSelectRefresh), c.refresh) << c.buttons;
    EXPECT_EQ(dh::ram32(ram::ScreenExitCode), c.exit) << c.buttons;
  }
}

}  // namespace
