/*
 * Exercises interrupt delivery on top of the engine harness. raise_interrupt can run the VBlank or
 * HBlank body installed in eh, queue a masked VBlank, or hand the VBlank to a waiting game fiber
 * when interleave is on. Each handler body counts its runs and snapshots scheduler and register
 * state into inside. Tests then compare what held during the handler with what is restored after
 * it. The Interrupts fixture runs one slice first, so the game fiber sits at a yield before any
 * interrupt is raised. The WaitForVint fixture instead drives whole ticks through gameplay_tick
 * with a program that blocks in wait_for_vint_hook.
 */
#include "runtime/engine/interrupts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/bus/machine_record.h"
#include "runtime/bus/z80_map.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/scheduler.h"
#include "tests/engine/engine_harness.h"

namespace {

// Run counts per body, cleared before each case that checks them.
int vblank_runs = 0, hblank_runs = 0;
u32 handler_cycles = 0;  // charged by each handler body before its RTE

// Snapshot taken inside a handler body, so a test can tell the handler's view apart from the state
// left after the handler returns.
struct Inside {
  u32 vblank_service, unwind_is_irq, master_clock_base, a7;
  s32 carry;
  u8 in_vblank;
};
Inside inside{};

void note_inside() {
  inside = {g_sched.vblank_service, g_sched.unwind_active_is_irq, g_sched.master_clock_base,
            g_regs.a[7], g_sched.tail_stack_carry, g_machine.vdp.in_vblank};
}

void vblank_body() {
  ++vblank_runs;
  note_inside();
  // A nonzero charge here adds to the debt the handler leaves, as HandlerCyclesBecomeDebt traces.
  if (handler_cycles) m68k_charge(handler_cycles);
}
void hblank_body() {
  ++hblank_runs;
  note_inside();
  if (handler_cycles) m68k_charge(handler_cycles);
}

// Charges 4 cycles per step with no end, so each slice ends on its budget.
void steady_program() {
  for (;;) eh::step_with_bus(4);
}

class Interrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    eh::start(&steady_program);
    eh::vblank_body = &vblank_body;
    eh::hblank_body = &hblank_body;
    vblank_runs = hblank_runs = 0;
    handler_cycles = 0;
    inside = {};
    run_slice(488);  // the game fiber now sits at a yield
  }
};

// Level 6 is held back by a mask of 6 or more and is then queued in pending_vblank. Level 4 is
// held back by a mask of 4 or more and is dropped, not queued. Interleave or a dead game fiber
// blocks both levels, and levels 5 and 2 run nothing here.
TEST_F(Interrupts, AcceptanceBySrMask) {
  struct Case {
    int level;
    u16 sr;
    u32 interleave_active;
    u32 alive;
    int vblank_runs, hblank_runs;
    u32 pending;
  };
  const Case cases[] = {
      {6, 0x2700, 0, 1, 0, 0, 1}, {6, 0x2600, 0, 1, 0, 0, 1}, {6, 0x2500, 0, 1, 1, 0, 0},
      {6, 0x2000, 0, 1, 1, 0, 0}, {6, 0x2000, 1, 1, 0, 0, 1}, {6, 0x2000, 0, 0, 0, 0, 0},
      {4, 0x2700, 0, 1, 0, 0, 0}, {4, 0x2400, 0, 1, 0, 0, 0}, {4, 0x2300, 0, 1, 0, 1, 0},
      {4, 0x2000, 0, 1, 0, 1, 0}, {4, 0x2000, 1, 1, 0, 0, 0}, {4, 0x2000, 0, 0, 0, 0, 0},
      {5, 0x2000, 0, 1, 0, 0, 0}, {2, 0x2000, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    vblank_runs = hblank_runs = 0;
    // Reset so each case's expected pending value reflects only its own raise.
    g_sched.pending_vblank = 0;
    g_sched.interleave_active = c.interleave_active;
    g_sched.game_fiber_alive = c.alive;
    g_regs.sr = c.sr;
    raise_interrupt(c.level, nullptr);
    SCOPED_TRACE(testing::Message() << "level " << c.level << " sr " << std::hex << c.sr
                                    << " interleave " << c.interleave_active << " alive "
                                    << c.alive);
    EXPECT_EQ(vblank_runs, c.vblank_runs);
    EXPECT_EQ(hblank_runs, c.hblank_runs);
    EXPECT_EQ(g_sched.pending_vblank, c.pending);
    // The handler's SR changes do not outlast it: SR is back at the case's value whether the
    // handler ran or not.
    EXPECT_EQ(g_regs.sr, c.sr);
  }
  // Return the shared scheduler flags to their running values after the last case left them
  // changed.
  g_sched.interleave_active = 0;
  g_sched.game_fiber_alive = 1;
}

// A VBlank raised under mask 7 is queued. deliver_pending_vblank returns 0 while the mask is 6 or
// higher. Once the mask is 5 it returns 1, runs the handler once and clears the queue.
TEST_F(Interrupts, MaskedVblankIsDeliveredOnceTheMaskDrops) {
  g_regs.sr = 0x2700;
  g_machine.vdp.in_vblank = 0;
  raise_interrupt(6, &g_machine.vdp);
  EXPECT_EQ(vblank_pending(), 1u);
  EXPECT_EQ(deliver_pending_vblank(&g_machine.vdp), 0);
  g_regs.sr = 0x2600;
  EXPECT_EQ(deliver_pending_vblank(&g_machine.vdp), 0);
  EXPECT_EQ(vblank_runs, 0);
  g_regs.sr = 0x2500;
  EXPECT_EQ(deliver_pending_vblank(&g_machine.vdp), 1);
  EXPECT_EQ(vblank_runs, 1);
  EXPECT_EQ(vblank_pending(), 0u);
  // The handler saw the blanking flag even though the frame had left it.
  EXPECT_EQ(inside.in_vblank, 1);
  EXPECT_EQ(g_machine.vdp.in_vblank, 0);
  // A second delivery finds nothing queued.
  EXPECT_EQ(deliver_pending_vblank(&g_machine.vdp), 0);
}

// Between slices the gate may be anywhere (a slice that ended at a spin or
// poll yield leaves its budget's end ahead of the count; the quick line
// interrupt leaves it alone): a handler run derives it before its first
// charge.
eh::GateSeen gate_in_handler;
// Captures the gate in force at the handler's first step together with the one refreshed from the
// scheduler record.
void gate_probe_body() { gate_in_handler = eh::see_gate(); }

TEST_F(Interrupts, AHandlerStartsWithTheGateItsRecordGives) {
  for (int level : {4, 6}) {
    SCOPED_TRACE(level);
    // One accumulator below kLateBudgetCycles and one past it, so both phases are covered.
    for (u32 acc : {1000u, kLateBudgetCycles + 1000}) {
      eh::vblank_body = &gate_probe_body;
      eh::hblank_body = &gate_probe_body;
      g_regs.sr = 0x2000;
      g_sched.cycle_acc = acc;
      // A stale gate far ahead of any value the record gives; the handler must not start with it.
      g_charge_gate = 0xFFFFFF00u;  // stale, far ahead
      gate_in_handler = {};
      raise_interrupt(level, nullptr);
      // refreshed_gate stays 0 from the reset above unless the probe ran.
      EXPECT_NE(gate_in_handler.refreshed_gate, 0u) << "the handler never ran";
      EXPECT_EQ(gate_in_handler.gate, gate_in_handler.refreshed_gate);
    }
  }
}

// The body charges 280, and the RTE adds 20, for 300 in all. The 300 is added to cycle_acc at once
// and owed as interrupt_debt of kind 6. The next slice pays it first, so the game gets 488 - 300 =
// 188 cycles and the kind clears.
TEST_F(Interrupts, HandlerCyclesBecomeDebt) {
  handler_cycles = 280;  // + 20 for the RTE
  g_regs.sr = 0x2000;
  u32 acc = g_sched.cycle_acc;
  raise_interrupt(6, nullptr);
  EXPECT_EQ(g_sched.interrupt_debt, 300u);
  EXPECT_EQ(g_sched.debt_kind, 6u);
  EXPECT_EQ(g_sched.cycle_acc, acc + 300);
  EXPECT_EQ(eh::slice(), 188u);
  EXPECT_EQ(g_sched.debt_kind, 0u);

  // HBlank debt kind is at least 4 and never lowers a VBlank's 6.
  raise_interrupt(4, nullptr);
  EXPECT_EQ(g_sched.debt_kind, 4u);
  // Each raise still costs 300, so the debt grows from 300 after the HBlank to 600 after this
  // VBlank and 900 after the next HBlank.
  raise_interrupt(6, nullptr);
  raise_interrupt(4, nullptr);
  EXPECT_EQ(g_sched.debt_kind, 6u);
  EXPECT_EQ(g_sched.interrupt_debt, 900u);
}

// Runs the normal VBlank bookkeeping, then clobbers D0–D7, A0–A6, USP, PC, one stack long word, a
// work RAM word and the stack carry. The test then checks which of these the interrupt restores.
void scrambling_body() {
  vblank_body();
  for (int i = 0; i < 8; ++i) g_regs.d[i] = 0xDEAD0000u + u32(i);
  for (int i = 0; i < 7; ++i) g_regs.a[i] = 0xBEEF0000u + u32(i);
  g_regs.usp = 0x1234;
  g_regs.pc = 0x4321;
  m68k_write32(g_regs.a[7] - 4, 0xCAFEF00D);  // a push at $FFFFFC
  g_regs.a[7] -= 4;
  m68k_write16(0xFFFE00, 0x5A5A);              // outside the saved window
  g_sched.tail_stack_carry = 99;
}

// With irq_stack_top 0, the handler's A7 starts at 0, so its push lands at $FFFFFC. That is inside
// the 256-byte window at work RAM 0xFF00–0xFFFF, which the interrupt saves and restores. The write
// at 0xFE00 lies outside the window and stays.
TEST_F(Interrupts, RegistersCarryAndStackWindowAreRestored) {
  eh::vblank_body = &scrambling_body;
  eh::hblank_body = &scrambling_body;
  for (int level : {6, 4}) {
    for (int i = 0; i < 8; ++i) g_regs.d[i] = 0x100u + u32(i);
    for (int i = 0; i < 8; ++i) g_regs.a[i] = 0x200u + u32(i);
    g_regs.sr = 0x2015;
    g_regs.pc = 0x000ABC;
    g_regs.usp = 0x00FF8000;
    M68kRegisterFile before = g_regs;
    g_sched.tail_stack_carry = 12;
    // Distinct pattern bytes over the window, so any byte left unrestored shows.
    for (u32 i = 0; i < 256; ++i) g_work_ram.bytes[0xFF00 + i] = u8(i * 7 + 1);
    // Cleared so the 0x5A seen afterwards can only come from the handler.
    g_work_ram.bytes[0xFE00] = 0;

    raise_interrupt(level, nullptr);
    SCOPED_TRACE(level);
    EXPECT_EQ(inside.a7, 0u);  // irq_stack_top 0
    EXPECT_EQ(inside.carry, 0);
    // The whole register file, SR and PC included, matches bit for bit.
    EXPECT_EQ(std::memcmp(&g_regs, &before, sizeof before), 0);
    EXPECT_EQ(g_sched.tail_stack_carry, 12);
    for (u32 i = 0; i < 256; ++i) ASSERT_EQ(g_work_ram.bytes[0xFF00 + i], u8(i * 7 + 1)) << i;
    EXPECT_EQ(g_work_ram.bytes[0xFE00], 0x5A);
  }
}

// With its own stack top at 0xFFF000, the handler starts there. The saved window becomes the 256
// bytes below that top, work RAM 0xEF00–0xEFFF, which is where the handler's push at 0xFFEFFC
// lands.
TEST_F(Interrupts, OwnInterruptStackTopMovesTheWindow) {
  eh::test_spec.irq_stack_top = 0xFFF000;
  eh::vblank_body = &scrambling_body;
  g_regs.sr = 0x2000;
  for (u32 i = 0; i < 256; ++i) g_work_ram.bytes[0xEF00 + i] = u8(i);
  raise_interrupt(6, nullptr);
  EXPECT_EQ(inside.a7, 0xFFF000u);
  for (u32 i = 0; i < 256; ++i) ASSERT_EQ(g_work_ram.bytes[0xEF00 + i], u8(i)) << i;
}

TEST_F(Interrupts, HandlerRunsInServiceModeWithTheInterruptCounter) {
  g_regs.sr = 0x2000;
  current_line = 10;
  line_start_clock = 10 * 3420;
  z80_line_clock = 150;
  g_sched.frame_cycles = 1000;
  g_sched.master_clock_base = 0;
  g_sched.unwind_main = 3;
  g_sched.waiting_for_vint = 1;
  raise_interrupt(4, nullptr);
  EXPECT_EQ(g_sched.waiting_for_vint, 1u);  // only a VBlank wakes the wait
  EXPECT_EQ(inside.vblank_service, 1u);
  EXPECT_EQ(inside.unwind_is_irq, 1u);
  EXPECT_EQ(inside.master_clock_base, z80_clock_in_frame() - 1000u * 7);
  EXPECT_EQ(inside.master_clock_base, 34200u + 150u - 7000u);
  raise_interrupt(6, nullptr);
  EXPECT_EQ(g_sched.waiting_for_vint, 0u);
  EXPECT_EQ(g_sched.vblank_service, 0u);
  EXPECT_EQ(g_sched.unwind_active_is_irq, 0u);
  EXPECT_EQ(g_sched.unwind_main, 3u);  // the game fiber's pending unwind is kept
  EXPECT_EQ(g_sched.unwind_irq, 0u);   // the handler's RTE does not leak out
  EXPECT_EQ(g_sched.master_clock_base, 0u);
}

// A translated RTS that takes extra bytes off the stack sets the main unwind
// counter and then charges its cycles; that charge can end the slice. The
// native levels still to return must survive the handlers that run before the
// game fiber resumes.
u32 unwind_after_resume = 0xFFFFFFFF;
// Sentinels that the program overwrites only once it resumes after the slice ends.
u32 active_after_resume = 0xFFFFFFFF;
// Sets a pending unwind of 2 on the game fiber's counter, then lets the budget end the slice. On
// the next slice it reads back which counter is active and its value, then clears it.
void unwinding_program() {
  eh::step_with_bus(8);
  unwind_active() = 2;
  eh::step_with_bus(488);  // the budget ends the slice here
  unwind_after_resume = unwind_active();
  active_after_resume = g_sched.unwind_active_is_irq;
  unwind_active() = 0;
  steady_program();
}

// Each level restarts the program so the slice ends just after the unwind is set. The handler sees
// the irq counter active, and the game fiber resumes with unwind_main still 2 and the main counter
// selected.
TEST_F(Interrupts, PendingUnwindOfTheGameFiberSurvivesHandlers) {
  for (int level : {6, 4}) {
    eh::start(&unwinding_program);
    eh::vblank_body = &vblank_body;
    eh::hblank_body = &hblank_body;
    unwind_after_resume = active_after_resume = 0xFFFFFFFF;
    run_slice(488);
    ASSERT_EQ(g_sched.unwind_main, 2u);
    g_regs.sr = 0x2000;
    raise_interrupt(level, nullptr);
    SCOPED_TRACE(level);
    EXPECT_EQ(inside.unwind_is_irq, 1u);
    EXPECT_EQ(g_sched.unwind_active_is_irq, 0u);
    EXPECT_EQ(g_sched.unwind_main, 2u);
    run_slice(488);
    EXPECT_EQ(unwind_after_resume, 2u);
    EXPECT_EQ(active_after_resume, 0u);
  }
}

// With interleave on and the game fiber waiting, a VBlank under mask 3 is not run here. It is left
// as pending_irq_level 6 for the game fiber and the wait ends, without queueing pending_vblank.
TEST_F(Interrupts, InterleaveHandsTheVblankToAWaitingGameFiber) {
  interrupts_set_interleave(1);
  g_regs.sr = 0x2300;
  g_sched.waiting_for_vint = 1;
  raise_interrupt(6, nullptr);
  EXPECT_EQ(vblank_runs, 0);
  EXPECT_EQ(g_sched.pending_irq_level, 6u);
  EXPECT_EQ(g_sched.waiting_for_vint, 0u);
  EXPECT_EQ(g_sched.pending_vblank, 0u);
  // Cleared by hand so the handed-over level does not linger in the shared scheduler.
  g_sched.pending_irq_level = 0;
  interrupts_set_interleave(0);
}

// ---- the WaitForVint hook

int wakeups = 0;
// wake_line and acc_after_wake are taken each time wait_for_vint_hook returns in the game program.
int wake_line = -1;
u32 acc_after_wake = 0;
// These record which fiber ran the VBlank body and the interleave flag and SR it saw.
bool handler_on_game_fiber = false;
u32 handler_interleave = 0;
u16 handler_sr = 0;

// Sets a known D5, then waits for VBlank after every 8-cycle step; each return from the hook
// counts as a wake.
void waiting_program() {
  g_regs.sr = 0x2000;
  g_regs.d[5] = 0x5555;
  for (;;) {
    eh::step_with_bus(8);
    wait_for_vint_hook();
    ++wakeups;
    wake_line = int(current_line);
    acc_after_wake = g_sched.cycle_acc;
  }
}

// Adds to vblank_body a record of whether it runs on the game fiber and what interleave state and
// SR it sees.
void observing_vblank() {
  vblank_body();
  handler_on_game_fiber = fiber_current() == g_game_fiber;
  handler_interleave = g_sched.interleave_active;
  handler_sr = g_regs.sr;
  g_regs.d[5] = 0;  // discarded when the handler ends
}

// Each test drives whole ticks of gameplay_tick. TearDown turns interleave and accurate pacing off
// again, since both are shared globals.
class WaitForVint : public ::testing::Test {
 protected:
  void SetUp() override {
    eh::start(&waiting_program);
    eh::vblank_body = &observing_vblank;
    g_machine.vdp.reg[1] = 0x60;
    wakeups = 0;
    wake_line = -1;
    vblank_runs = 0;
    inside = {};
    handler_on_game_fiber = false;
    g_pacing_accurate = 0;
  }
  void TearDown() override {
    interrupts_set_interleave(0);
    g_pacing_accurate = 0;
  }
};

TEST_F(WaitForVint, SleepsUntilTheVblankHandlerRan) {
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(vblank_runs, 1);
  EXPECT_FALSE(handler_on_game_fiber);
  EXPECT_EQ(inside.vblank_service, 1u);
  EXPECT_EQ(wakeups, 1);
  EXPECT_EQ(wake_line, 225);  // the slice after the VBlank line
  EXPECT_EQ(acc_after_wake, 0u);  // fiber pacing clears cycle_acc at the wake
  EXPECT_EQ(g_sched.yield_reason, u32(kYieldWaitForVint));
  EXPECT_EQ(g_sched.waiting_for_vint, 1u);
  EXPECT_EQ(g_regs.d[5], 0x5555u);
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(wakeups, 2);
}

TEST_F(WaitForVint, AccuratePacingKeepsTheCycleCount) {
  g_pacing_accurate = 1;
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  // The first wake of the frame lifts cycle_acc to the sync threshold.
  EXPECT_EQ(acc_after_wake, kInitialSyncThreshold);
}

// With interleave, the VBlank body runs on the game fiber itself, outside service mode, with the
// SR mask at 6 and the blanking flag set. Afterwards interleave is off, no debt is owed, SR is
// back at 0x2000 and D5 is restored.
TEST_F(WaitForVint, InterleavedHandlerRunsOnTheGameFiber) {
  interrupts_set_interleave(1);
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(vblank_runs, 1);
  EXPECT_TRUE(handler_on_game_fiber);
  EXPECT_EQ(handler_interleave, 1u);
  EXPECT_EQ(inside.vblank_service, 0u);
  EXPECT_EQ(inside.in_vblank, 1);
  EXPECT_EQ(handler_sr & kSrIntMask, 0x0600);
  EXPECT_EQ(g_sched.interleave_active, 0u);
  EXPECT_EQ(g_sched.interrupt_debt, 0u);  // interleaved handlers make no debt
  EXPECT_EQ(wakeups, 1);
  EXPECT_EQ(wake_line, 225);
  EXPECT_EQ(g_regs.d[5], 0x5555u);
  EXPECT_EQ(g_regs.sr, 0x2000);
}

}  // namespace
