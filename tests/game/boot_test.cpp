// Reset code, interrupt handlers, their work routines, start-up and the
// frame-hook setter against their 68000 code, and the edge cases of boot.
#include <gtest/gtest.h>

#include "game/kit/gen.h"
#include "game/system/routines.h"
#include "runtime/bus/bus_access.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/system_fixture.h"

namespace {

using sysfix::kFadeCalls;
using sysfix::kFadeResult;
using sysfix::kFrameHookCalls;

// The reset code's charges: the set-up (steps 4-24) with D6 = $3FFF from
// the fixture's table, and the common tail with the 64 KiB clear.
constexpr u32 kSetupCycles = 8 + 24 + 52 + 8 + 4 + 4 + 4 + 4 + 24 * 30 + 20 + 8 + 8 + 8 + 18 +
                             4 + 38 * 22 + 8 * 3 + 0x4000 * 22 + 20 * 2 + 4 + 32 * 22 + 20 +
                             4 + 20 * 22 + 4 + 4 * 26 + 8 + 132 + 16;
constexpr u32 kTailCycles = 10 + 16 + 8 + 16 + 12 + 4 + 32768 * 26 + 12;

void load_for_reset() {
  FixtureImage img = sysfix::image();
  img.put16(0x000512, 0x4E75);  // main_startup's place: stop there
  u32 count = 0;
  const DispatchEntry* t = dh::production_without({0x000512}, &count);
  dh::load(img, t, count);
  for (u32 a = 0xFF0000; a <= 0xFFFFFF; a += 4) dh::set_ram32(a, 0xA5A5A5A5u ^ a);
  for (int r = 0; r < 7; ++r) g_regs.d[r] = 0x1234u * u32(r + 1);
}

TEST(Boot, ResetEntrySetsUpTheConsoleAndClearsWorkRam) {
  load_for_reset();
  const dh::Outcome o = dh::run(0x000200, &game::reset_entry, dh::Kind::kJump);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native_cycles, 20u + 10 + 16 + 10 + kSetupCycles + kTailCycles);
  for (u32 a = 0; a < kWorkRamSize; ++a) ASSERT_EQ(o.native->ram.bytes[a], 0) << a;
  EXPECT_EQ(o.native->regs.a[7], 0u);
  // Mask 3 from here on; the clear loop's last SUBQ.W leaves Z set.
  EXPECT_EQ(o.native->regs.sr, 0x2300 | kSrZ);
  // The table's VDP registers (register 1 rewritten by a later command) and
  // Z80 program arrived.
  EXPECT_EQ(o.native->machine.vdp.reg[0], 0x04);
  EXPECT_EQ(o.native->machine.vdp.reg[2], 0x30);
  EXPECT_EQ(o.native->machine.vdp.reg[1], 0x04);
  EXPECT_EQ(o.native->machine.vdp.reg[15], 0x02);
  EXPECT_EQ(o.native->machine.bus.z80_ram[0], 0xAF);
  EXPECT_EQ(o.native->machine.bus.z80_ram[37], 0xE9);
  // Four PSG bytes through A3 + 17.
  ASSERT_EQ(o.native->sound.size(), 4u);
  EXPECT_EQ(o.native->sound[3].value, 0xFF);
}

TEST(Boot, ResetEntrySkipsTheSetUpWhenTheIoControlIsWritten) {
  struct Case {
    u32 control;  // control register written before the reset
    u32 tests;    // cycles of the two tests and their branches
  };
  const Case kCases[] = {{0xA10009, 20 + 10 + 10}, {0xA1000B, 20 + 10 + 10},
                         {0xA1000D, 20 + 10 + 16 + 10}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.control);
    load_for_reset();
    m68k_write8(c.control, 0x40);
    const u8 reg1 = g_machine.vdp.reg[1];
    const dh::Outcome o = dh::run(0x000200, &game::reset_entry, dh::Kind::kJump);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native_cycles, c.tests + kTailCycles);
    EXPECT_EQ(o.native->machine.vdp.reg[1], reg1);
    EXPECT_TRUE(o.native->sound.empty());
    EXPECT_EQ(o.native->regs.sr, 0x2300 | kSrZ);
    EXPECT_EQ(o.native->regs.d[3], 0x1234u * 4);  // registers not reloaded
    for (u32 a = 0; a < kWorkRamSize; ++a) ASSERT_EQ(o.native->ram.bytes[a], 0) << a;
  }
}

struct VblankCase {
  u32 request;     // VblankRequest
  u16 fade;        // what the fade step returns in D0
  u32 hook;        // FrameHook
  u32 request_after;
  u16 fade_calls;
  u16 hook_calls;
};

TEST(Boot, VblankHandlerRunsPadsFadeAndHook) {
  const VblankCase kCases[] = {
      {0, 0, 0, 0, 0, 0},
      {2, 0, sysfix::kFrameHookCode, 2, 0, 1},  // bit 0 clear: no fade, hook runs
      {3, 0, sysfix::kFrameHookCode, 2, 1, 1},  // the fade ends: bit 0 cleared
      {3, 5, 0, 3, 1, 0},                       // the fade goes on
      {0x80000001, 0x100, 0, 0x80000001, 1, 0},
  };
  for (const VblankCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "request " << c.request << " hook " << c.hook);
    sysfix::load();
    dh::set_ram8(0xFF0348, 1);
    dh::set_ram8(0xFF0349, 1);
    dh::set_ram32(0xFF55EA, 0xFFFFFFFF);
    dh::set_ram32(0xFF0350, c.request);
    dh::set_ram32(0xFF0000, c.hook);
    dh::set_ram16(kFadeResult, c.fade);
    for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x0101u * u32(r + 1);
    g_regs.a[0] = 0x00FF4000;
    g_regs.a[1] = 0x00FF4100;
    g_regs.a[7] = 0x00FFFF00;
    // The interrupted program's SR and PC, as the handler's RTE finds them.
    g_regs.a[7] -= 6;
    dh::set_ram16(g_regs.a[7], 0x2000);
    dh::set_ram32(g_regs.a[7] + 2, 0x00001234);
    const dh::Outcome o = dh::run(0x00033C, &game::vblank_handler, dh::Kind::kInterrupt);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(dh::ram32(0xFF55EA), 0u);  // FrameCounter wrapped
    EXPECT_EQ(dh::ram32(0xFF0350), c.request_after);
    EXPECT_EQ(dh::ram16(kFadeCalls), c.fade_calls);
    EXPECT_EQ(dh::ram16(kFrameHookCalls), c.hook_calls);
    EXPECT_EQ(g_regs.sr, 0x2000);
    EXPECT_EQ(g_regs.pc, 0x1234u);
    EXPECT_EQ(g_regs.a[7], 0x00FFFF00u);
    EXPECT_EQ(g_regs.d[0], 0x0101u);
    EXPECT_EQ(g_regs.a[0], 0x00FF4000u);
  }
}

TEST(Boot, VblankHandlerCyclesWithBothPadsPolledAndNoChange) {
  sysfix::load();
  dh::set_ram8(0xFF0348, 1);
  dh::set_ram8(0xFF0349, 1);
  dh::set_ram32(0xFF55E6, sysfix::kInputHookCode);
  dh::set_ram16(0xFF0338, 0);
  const u32 cycles = dh::run_native(&game::vblank_handler, dh::Kind::kInterrupt);
  // Handler 150, vblank_work 96 without fade and hook, pads_poll 454 with
  // the input hook set and no change, two pad reads of 198.
  EXPECT_EQ(cycles, 150u + 96 + 454 + 2 * 198);
  EXPECT_EQ(dh::ram16(sysfix::kInputHookCalls), 0);
}

TEST(Boot, HblankHandlerCallsTheLineHookOnlyWhenSet) {
  for (u32 hook : {0u, sysfix::kFrameHookCode}) {
    sysfix::load();
    dh::set_ram32(0xFF0004, hook);
    g_regs.a[7] -= 6;
    dh::set_ram16(g_regs.a[7], 0x2300);
    dh::set_ram32(g_regs.a[7] + 2, 0x00000400);
    const dh::Outcome o = dh::run(0x00032E, &game::hblank_handler, dh::Kind::kInterrupt);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(dh::ram16(kFrameHookCalls), hook ? 1 : 0);
    if (!hook) {
      EXPECT_EQ(o.native_cycles, 40u + 18 + 30 + 16 + 44 + 20);
    }
  }
}

TEST(Boot, MainStartupRunsTheSetUpRoutinesInOrder) {
  sysfix::load();
  for (u32 a = 0xFF0000; a < 0xFF0008; ++a) dh::set_ram8(a, 0x77);
  dh::set_ram32(0xFF0350, 0xFFFFFFFF);
  dh::set_ram32(0xFF034C, 0xFFFFFFFF);
  dh::set_ram32(0xFF55E6, 0x1234);
  for (u32 i = 0; i < 0x2000; ++i) g_machine.bus.z80_ram[i] = u8(i * 7 + 1);
  const dh::Outcome o = dh::run(0x000512, &game::main_startup);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram16(0xFF0354), 0xD94B);
  for (u32 a : {0xFF0000u, 0xFF0004u, 0xFF0350u, 0xFF034Cu, 0xFF55E6u}) EXPECT_EQ(dh::ram32(a), 0u);
  EXPECT_EQ(dh::ram8(0xFF0348), 1);
  for (u32 i = 0; i < 0x2000; ++i) ASSERT_EQ(g_machine.bus.z80_ram[i], 0) << i;
  EXPECT_EQ(g_machine.bus.busreq, 0);
  EXPECT_EQ(g_machine.bus.reset_off, 0);
  EXPECT_EQ(o.native->sound.size(), 12u);  // silence_psg
}

void rts_only() { gen::rts(); }

TEST(Boot, MainStartupChargesItsOwnInstructionsAndItsCallees) {
  // setup_vdp and the game's flow charge only their RTS here.
  sysfix::load_with({{0x000E90, 0, &rts_only}, {0x00366C, 0, &rts_only}});
  const dh::Outcome o = dh::run(0x000512, &game::main_startup);
  EXPECT_EQ(o.difference, "");
  constexpr u32 kOwn = 20 + 4 * 28 + 5 * 20 + 16;
  constexpr u32 kSilencePsg = 596;
  constexpr u32 kPadsInit = 234 + 404 + 58;  // with its 16-byte aligned fill
  constexpr u32 kSetupZ80 = 212 + 126 + (78 + 18 * 0x2000) + 36 + 278 + 36;
  EXPECT_EQ(o.native_cycles, kOwn + 16 + kSilencePsg + kPadsInit + kSetupZ80 + 16);
}

TEST(Boot, SetFrameHookAndItsRemoval) {
  for (u32 hook : {sysfix::kFrameHookCode, 0u}) {
    sysfix::load();
    dh::set_ram32(0xFF0000, 0x5555);
    g_regs.sr = 0x2700 | 0x13;
    dh::push_args({hook});
    const dh::Outcome o = dh::run(0x000552, &game::set_frame_hook);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native_cycles, 48u);
    EXPECT_EQ(dh::ram32(0xFF0000), hook);
    EXPECT_EQ(g_regs.sr, hook ? 0x2710 : 0x2714);  // X kept, Z from the address
    // The next VBlank runs the hook or skips it.
    g_regs.a[7] -= 6;
    dh::set_ram16(g_regs.a[7], 0x2000);
    dh::run_native(&game::vblank_handler, dh::Kind::kInterrupt);
    EXPECT_EQ(dh::ram16(kFrameHookCalls), hook ? 1 : 0);
  }
}

TEST(Boot, RestartJumpGoesBackToTheReset) {
  load_for_reset();
  const dh::Outcome o = dh::run(0x00032A, &game::restart_jump, dh::Kind::kJump);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native_cycles, 10u + 20 + 10 + 16 + 10 + kSetupCycles + kTailCycles);
}

}  // namespace

namespace {

TEST(Boot, WorkRoutinesAsSubroutines) {
  struct Case {
    u32 entry;
    NativeRoutine routine;
    u32 request, fade, hook;
    u32 own_cycles;  // total without floor-run callees (0: a floor-run callee charges)
  };
  const Case kCases[] = {
      {0x0004C0, &game::vblank_work, 0, 0, 0, 20 + 30 + 30 + 16},
      {0x0004C0, &game::vblank_work, 1, 0, sysfix::kFrameHookCode, 0},
      {0x0004C0, &game::vblank_work, 1, 3, 0, 0},
      {0x0004FE, &game::hblank_work, 0, 0, 0, 30 + 16},
      {0x0004FE, &game::hblank_work, 0, 0, sysfix::kFrameHookCode, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.entry << " request " << c.request);
    sysfix::load();
    dh::set_ram8(0xFF0348, 0);  // no pad read, so the charges are the routine's
    dh::set_ram8(0xFF0349, 0);
    dh::set_ram32(0xFF0350, c.request);
    dh::set_ram16(sysfix::kFadeResult, u16(c.fade));
    dh::set_ram32(c.entry == 0x0004C0 ? 0xFF0000 : 0xFF0004, c.hook);
    const dh::Outcome o = dh::run(c.entry, c.routine);
    EXPECT_EQ(o.difference, "");
    if (c.own_cycles) {
      // vblank_work's pads_poll with both ports off: 66 + 26 + 60.
      const u32 pads = c.entry == 0x0004C0 ? 66 + 26 + 60 : 0;
      EXPECT_EQ(o.native_cycles, c.own_cycles + pads);
    }
    EXPECT_EQ(dh::ram16(sysfix::kFrameHookCalls), c.hook ? 1 : 0);
  }
}

}  // namespace
