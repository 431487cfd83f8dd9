// The interpreter's steps in a game resumed from a native save: each
// instruction charged as the native routine standing for it charges, a call
// to a translated routine run natively and charged after it, a call to
// anything else run through the floor, the RTS into a routine that was open
// at the save charged 16 with the return address still on the stack and
// then that routine's own call as a charge of its own, a callee that
// returns two levels ending the resumed caller, a jump into another
// translated routine run natively, layout jumps charged only where the
// translated routine charges them, the documented charges of load_tiles
// only there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/spec.h"
#include "runtime/common/paths.h"
#include "runtime/engine/dispatch.h"
#include "runtime/interp/evidence.h"
#include "runtime/interp/floor.h"
#include "runtime/interp/native_cycles.h"
#include "tests/interp/interp_harness.h"
#include "tests/support/exe_dir.h"

namespace {

struct Charge {
  u32 cycles, a7;
  bool operator==(const Charge& o) const { return cycles == o.cycles && a7 == o.a7; }
};
std::vector<Charge> g_charges;
u32 g_last_cycles = 0;
void record() {
  g_charges.push_back({g_sched.frame_cycles - g_last_cycles, g_regs.a[7]});
  g_last_cycles = g_sched.frame_cycles;
}

// A translated routine: two instructions, then the kit's RTS (16, no pop).
int g_callee_runs = 0;
void callee() {
  ++g_callee_runs;
  g_regs.d[2] = 0x22;
  m68k_charge(100);
  m68k_charge(16);
}
void unused() {}
// A translated routine that drops its own return address (ADDQ.L #4,A7)
// and returns: the kit's RTS finds the carry and unwinds one routine more.
void returns_two_levels() {
  g_regs.a[7] += 4;
  m68k_charge(8);
  unwind_active() = 1;
  m68k_charge(16);
}
// The same past two routines (ADDQ.L #8,A7).
void returns_three_levels() {
  g_regs.a[7] += 8;
  m68k_charge(8);
  unwind_active() = 2;
  m68k_charge(16);
}

const DispatchEntry kTable[] = {
    {0x000800, 0, &unused},  // the routine open at the save
    {0x001000, 0, &callee},
    {0x001100, 0, &returns_two_levels},
    {0x001200, 0, &returns_three_levels},
    {0x001E90, 0, &unused},  // load_tiles, whose tile copy is charged as documented
    {0x0053B0, 0, &unused},  // a generated routine that charges its layout
    {0, 0, nullptr},
};

constexpr u32 kStack = 0xFFFE00;

class ResumeStep : public ::testing::Test {
 protected:
  void SetUp() override {
    ih::reset_machine();
    g_rom.size = 0x0C0000;
    spec_ = kGameSpec;
    g_spec = &spec_;
    dispatch_install_table(kTable, 6);
    setenv("QUARVEL_FLOOR", "1", 1);
    floor_reset();
    evidence_reset();
    testing::internal::CaptureStderr();
    evidence_init("DRAVO", "Dravo", g_rom.bytes, 0x100000);
    g_callee_runs = 0;
    g_charges.clear();
  }
  void TearDown() override {
    g_charge_observer = nullptr;
    charge_gate_refresh();
    testing::internal::GetCapturedStderr();
    unsetenv("QUARVEL_FLOOR");
    floor_reset();
    evidence_reset();
    dispatch_install_table(nullptr, 0);
    g_spec = &kGameSpec;
  }
  // Steps from pc until it reaches stop (at most limit steps), recording
  // every charge.
  void run(u32 pc, u32 stop, int limit = 64) {
    g_regs.pc = pc;
    g_last_cycles = g_sched.frame_cycles;
    g_charge_observer = record;
    charge_gate_refresh();
    for (int i = 0; i < limit && g_regs.pc != stop; ++i)
      ASSERT_EQ(m68k_resume_step(), kInterpDone) << "at $" << std::hex << g_regs.pc;
    g_charge_observer = nullptr;
    charge_gate_refresh();
    EXPECT_EQ(g_regs.pc, stop);
  }
  test_dirs::ExeDir dir_{"qvl_resume_step"};
  GameSpec spec_;
};

// The routine at $000800 was called by JSR $000800.L at $000600 (its return
// address $000606 on the stack) and the save stood at its first
// instruction.
TEST_F(ResumeStep, CallsAndReturnsAreChargedAsTheKitChargesThem) {
  ih::put_words(0x000600, {0x4EB9, 0x0000, 0x0800});  // JSR $000800.L
  ih::put_words(0x000800, {
                              0x7001,                  // MOVEQ #1,D0           4
                              0x4EB9, 0x0000, 0x1000,  // JSR $001000.L: native, then 20
                              0x6100, 0x0038,          // BSR.W $000842: the floor, then 18
                              0x41F9, 0x0000, 0x1000,  // LEA $001000.L,A0      12
                              0x4E90,                  // JSR (A0): native, then 16
                              0x0800 | 0, 0x0003,      // BTST #3,D0            10
                              0x4E75,                  // RTS: 16, then the caller's JSR 20
                          });
  ih::put_words(0x000842, {0x7202, 0x4E75});  // MOVEQ #2,D1; RTS
  g_regs.a[7] = kStack - 4;
  ih::set_ram32(kStack - 4, 0x000606);
  run(0x000800, 0x000606);
  const u32 in = kStack - 4, below = kStack - 8;
  const std::vector<Charge> want = {
      {4, in},       // MOVEQ
      {100, below},  // the translated callee, on its return address
      {16, below},   // its RTS
      {20, in},      // the JSR, after the callee and the pop
      {4, below},    // the floor's MOVEQ, at the interpreter's own charge; no charge for its RTS
      {18, in},      // the BSR
      {12, in},      // LEA
      {100, below},  {16, below},
      {16, in},      // JSR (A0)
      {10, in},      // BTST #3,D0 at its published time
      {16, in},      // RTS, the return address still on the stack
      {20, kStack},  // the caller's JSR $000800.L, once popped
  };
  EXPECT_EQ(g_charges, want);
  EXPECT_EQ(g_callee_runs, 2);
  EXPECT_EQ(g_regs.d[1], 2u);
  EXPECT_EQ(g_regs.a[7], kStack);
  EXPECT_EQ(floor_call_count(), 1u);
}

// A callee that returns past the resumed routine that called it: that
// routine's call is charged, it ends there, and the routine below it (open
// at the save too) charges its own call after the pop, as the kit's callers
// do one after the other.
TEST_F(ResumeStep, ACalleeThatReturnsTwoLevelsEndsTheResumedCaller) {
  ih::put_words(0x000600, {0x4EB9, 0x0000, 0x0800});  // JSR $000800.L
  ih::put_words(0x000800, {0x4EB9, 0x0000, 0x1100,    // JSR $001100.L
                           0x7001});                  // MOVEQ #1,D0 (never reached)
  g_regs.a[7] = kStack - 4;
  ih::set_ram32(kStack - 4, 0x000606);
  run(0x000800, 0x000606);
  const std::vector<Charge> want = {
      {8, kStack - 4},   // the callee's ADDQ
      {16, kStack - 4},  // its RTS
      {20, kStack - 4},  // the call at $000800, ended by the unwind
      {20, kStack},      // the call at $000600, once popped
  };
  EXPECT_EQ(g_charges, want);
  EXPECT_EQ(g_regs.d[0], 0u);
  EXPECT_EQ(unwind_active(), 0u);

  // Past two: the routine at $000600 (called by JSR (A0) at $000500) ends
  // too after its call's charge, and the one at $000500 goes on.
  g_charges.clear();
  ih::put_words(0x000500, {0x4E90});                  // JSR (A0)
  ih::put_words(0x000800, {0x4EB9, 0x0000, 0x1200});  // JSR $001200.L
  g_regs.a[7] = kStack - 8;
  ih::set_ram32(kStack - 8, 0x000606);
  ih::set_ram32(kStack - 4, 0x000502);
  run(0x000800, 0x000502);
  const std::vector<Charge> want3 = {
      {8, kStack - 4},  {16, kStack - 4}, {20, kStack - 4},  // the call at $000800
      {20, kStack - 4},  // the call at $000600, its return address dropped
      {16, kStack},      // the JSR (A0) at $000500, once popped
  };
  EXPECT_EQ(g_charges, want3);
  EXPECT_EQ(unwind_active(), 0u);
}

// A jump into another translated routine: charged, then that routine runs
// natively in the resumed one's place and returns to its caller; a jump to
// the resumed routine's own entry stays in it.
TEST_F(ResumeStep, AJumpIntoAnotherRoutineRunsItNatively) {
  ih::put_words(0x000600, {0x4EB9, 0x0000, 0x0800});  // JSR $000800.L
  ih::put_words(0x000800, {0x4EF9, 0x0000, 0x1000});  // JMP $001000.L
  g_regs.a[7] = kStack - 4;
  ih::set_ram32(kStack - 4, 0x000606);
  run(0x000800, 0x000606);
  const std::vector<Charge> want = {
      {12, kStack - 4}, {100, kStack - 4}, {16, kStack - 4}, {20, kStack}};
  EXPECT_EQ(g_charges, want);
  EXPECT_EQ(g_callee_runs, 1);

  g_charges.clear();
  ih::put_words(0x000800, {0x7001, 0x4EF9, 0x0000, 0x0800});  // MOVEQ #1,D0; JMP $000800.L
  g_regs.a[7] = kStack - 4;
  run(0x000802, 0x000800);
  run(0x000800, 0x000802);
  std::vector<u32> got;
  for (const Charge& ch : g_charges) got.push_back(ch.cycles);
  EXPECT_EQ(got, (std::vector<u32>{12, 4}));
  EXPECT_EQ(g_callee_runs, 1);
}

// The jumps to a body in the free space and back: not charged by a
// hand-written routine, charged (12 each) by a generated one that charges
// its layout.
TEST_F(ResumeStep, LayoutJumpsAreChargedOnlyWhereTheRoutineChargesThem) {
  const struct {
    u32 entry;
    u32 jump_charge;
  } cases[] = {{0x000800, 0}, {0x0053B0, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    g_charges.clear();
    const u32 at = c.entry + 0x10, back = at + 6;
    ih::put_words(at, {0x4EF9, 0x000B, 0x4200});  // JMP $0B4200.L
    ih::put_words(0x0B4200, {0x7003,              // MOVEQ #3,D0
                             0x4EF9, u16(back >> 16), u16(back)});
    ih::put_words(back, {0x4E71});  // NOP: a fill, charged like the jumps
    run(at, back + 2);
    std::vector<u32> got;
    for (const Charge& ch : g_charges) got.push_back(ch.cycles);
    std::vector<u32> want;
    if (c.jump_charge) want = {c.jump_charge, 4, c.jump_charge, 4};
    else want = {4};
    EXPECT_EQ(got, want);
  }
}

// MOVE.L (A0)+,(A1): 20 cycles, but 12 inside load_tiles, whose documented
// figures the native routine keeps.
TEST_F(ResumeStep, StatedChargesHoldInTheirRoutineOnly) {
  const struct {
    u32 at;
    u32 cycles;
  } cases[] = {{0x000810, 20}, {0x001EA0, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    g_charges.clear();
    ih::put_words(c.at, {0x2298});
    g_regs.a[0] = 0xFF0100;
    g_regs.a[1] = 0xFF0200;
    run(c.at, c.at + 2);
    ASSERT_EQ(g_charges.size(), 1u);
    EXPECT_EQ(g_charges[0].cycles, c.cycles);
  }
}

}  // namespace
