#include "runtime/engine/scheduler.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/engine_harness.h"

namespace {

// ---- budget arithmetic

void steady_program() {
  for (;;) eh::step_with_bus(8);
}

TEST(Slice, FullBudgetPerSliceAndYieldReason) {
  eh::start(&steady_program);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(eh::slice(), 488u) << i;
    EXPECT_EQ(g_sched.yield_reason, u32(kYieldBudget));
    EXPECT_EQ(g_sched.in_slice, 0u);
    EXPECT_EQ(g_sched.slice_length, 488u);
  }
  EXPECT_EQ(g_sched.cycle_acc, 3u * 488u);
}

TEST(Slice, DebtIsPaidBeforeTheGameRuns) {
  eh::start(&steady_program);
  g_sched.interrupt_debt = 600;
  g_sched.debt_kind = 6;
  EXPECT_EQ(eh::slice(), 0u);
  EXPECT_EQ(g_sched.interrupt_debt, 112u);
  EXPECT_EQ(g_sched.debt_kind, 6u);
  EXPECT_EQ(eh::slice(), 376u);
  EXPECT_EQ(g_sched.slice_length, 376u);
  EXPECT_EQ(g_sched.interrupt_debt, 0u);
  EXPECT_EQ(g_sched.debt_kind, 0u);
  EXPECT_EQ(eh::slice(), 488u);

  // A debt that is exactly one slice clears its kind on the spot.
  g_sched.interrupt_debt = 488;
  g_sched.debt_kind = 4;
  EXPECT_EQ(eh::slice(), 0u);
  EXPECT_EQ(g_sched.debt_kind, 0u);
}

u32 overshoot_first = 0;
void overshoot_program() {
  eh::step_with_bus(overshoot_first);
  steady_program();
}

TEST(Slice, OvershootIsNotCarried) {
  overshoot_first = 518;
  eh::start(&overshoot_program);
  EXPECT_EQ(eh::slice(), 518u);
  EXPECT_EQ(g_sched.slice_budget, -30);
  EXPECT_EQ(eh::slice(), 488u);
}

void waiting_program() {
  eh::step_with_bus(8);
  add_wait_cycles(100);
  steady_program();
}

TEST(Slice, WaitCyclesCountAgainstTheBudgetOnly) {
  eh::start(&waiting_program);
  // 8 + 100 waited + 48 x 8 reaches the budget; the wait is not charged to
  // cycle_acc.
  EXPECT_EQ(eh::slice(), 492u);
  EXPECT_EQ(g_sched.cycle_acc, 392u);
  // Outside a slice the wait adds to the frame but not to the slice's
  // undivided share.
  add_wait_cycles(50);
  EXPECT_EQ(g_sched.unscaled_wait_cycles, 0u);
}

// ---- cycle division (a GameSpec hook; absent in the production record)

u32 divisor_value = 1;
u32 divisor_hook() { return divisor_value; }

void ten_cycle_program() {
  for (;;) eh::step_with_bus(10);
}

TEST(Slice, CycleDivisorScalesChargedButNotWaitedCycles) {
  struct Case {
    u32 divisor;
    u32 frame_delta, acc_delta;
  };
  // Divisor 2: each 10-cycle step counts 5 against the budget, so 98 steps
  // run; a hook answering 0 counts as 1.
  const Case cases[] = {{2, 490, 980}, {0, 490, 490}, {1, 490, 490}};
  for (const Case& c : cases) {
    eh::start(&ten_cycle_program);
    eh::test_spec.cycle_divisor_hook = &divisor_hook;
    divisor_value = c.divisor;
    u32 acc = g_sched.cycle_acc;
    EXPECT_EQ(eh::slice(), c.frame_delta) << c.divisor;
    EXPECT_EQ(g_sched.cycle_acc - acc, c.acc_delta) << c.divisor;
    EXPECT_EQ(g_sched.cycle_divisor, c.divisor ? c.divisor : 1u);
  }
}

// ---- sync points: budget only from the third frame's worth of cycles on

void charge_only_program() {
  for (;;) {
    for (int i = 0; i < 100; ++i) m68k_charge(8);
    m68k_read16(0xFF0000);
  }
}

TEST(SyncPoint, EarlyPhaseRunsPastTheBudgetUntilABusAccess) {
  eh::start(&charge_only_program);
  EXPECT_EQ(eh::slice(), 800u);
  g_sched.cycle_acc = kLateBudgetCycles;
  EXPECT_EQ(eh::slice(), 488u);
}

void charge_forever_program() {
  for (;;) m68k_charge(8);
}

TEST(SyncPoint, ExactlyAtTheThresholdTestsTheBudget) {
  struct Case {
    u32 start_below_threshold;
    u32 expected_slice;
  };
  // The 61st charge of 8 lands exactly on the threshold with the budget
  // spent; one cycle less and the test comes a charge later.
  const Case cases[] = {{488, 488}, {487, 488}, {489, 496}};
  for (const Case& c : cases) {
    eh::start(&charge_forever_program);
    g_sched.sync_threshold = 300000;
    g_sched.cycle_acc = 300000 - c.start_below_threshold;
    EXPECT_EQ(eh::slice(), c.expected_slice) << c.start_below_threshold;
  }
}

// ---- the charge gate: budget tests owed by charges and accesses

// Every charge and access in the late phase owes a budget test that only
// runs when the record is read; each case here reads the record at a yield
// that comes without a test of its own and compares it with what a test at
// every charge would have left.
struct Record {
  u32 frame_cycles, slice_start;
  s32 slice_budget;
  u32 unscaled_wait_cycles, yield_reason;
};
Record record() {
  const SchedulerState& s = g_sched;
  return {s.frame_cycles, s.slice_start, s.slice_budget, s.unscaled_wait_cycles, s.yield_reason};
}
void expect_record(const Record& got, const Record& want) {
  EXPECT_EQ(got.frame_cycles, want.frame_cycles);
  EXPECT_EQ(got.slice_start, want.slice_start);
  EXPECT_EQ(got.slice_budget, want.slice_budget);
  EXPECT_EQ(got.unscaled_wait_cycles, want.unscaled_wait_cycles);
  EXPECT_EQ(got.yield_reason, want.yield_reason);
}

void spin_program() {
  for (;;) {
    m68k_charge(4);
    m68k_read16(0xFF0010);
  }
}

TEST(ChargeGate, SpinYieldFindsTheOwedTestsMade) {
  eh::start(&spin_program);
  g_sched.cycle_acc = kLateBudgetCycles;
  // The 257th read of one address yields before its own test: 257 charges
  // of 4, each with its test owed.
  run_slice(100000);
  expect_record(record(), {1028, 1028, 100000 - 1028, 0, kYieldSpinRead});
  EXPECT_EQ(g_budget_test_insn, g_insn_count);
  // The next slice starts from there and ends on its budget.
  EXPECT_EQ(eh::slice(), 488u);
  EXPECT_EQ(g_sched.yield_reason, u32(kYieldBudget));
}

bool g_read_after_wait = false;
void wait_then_poll_program() {
  for (int i = 0; i < 10; ++i) m68k_charge(8);
  add_wait_cycles(100);
  if (g_read_after_wait) m68k_read16(0xFF0000);  // tests at once: nothing owed covers it
  m68k_read8(0xA01FFD);  // the sound driver's mailbox: yields before its test
  for (;;) m68k_charge(8);
}

TEST(ChargeGate, WaitedCyclesComeAfterTheOwedTests) {
  struct Case {
    bool read_after_wait;
    Record want;
  };
  // Tests at the ten charges (80 cycles), then the wait counted as waited;
  // a read after it tests the budget with the wait in it.
  const Case cases[] = {
      {false, {180, 80, 488 - 80, 100, kYieldZ80Poll}},
      {true, {180, 180, 488 - 180, 0, kYieldZ80Poll}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read_after_wait);
    g_read_after_wait = c.read_after_wait;
    eh::start(&wait_then_poll_program);
    g_sched.cycle_acc = kLateBudgetCycles;
    run_slice(488);
    expect_record(record(), c.want);
    EXPECT_EQ(eh::slice(), 488u);
    EXPECT_EQ(g_sched.yield_reason, u32(kYieldBudget));
  }
}

// The gate a slice starts with, seen by the game's first step, against the
// one charge_gate_refresh derives from the same record.
eh::GateSeen g_gate_seen;
void gate_probe_program() {
  for (;;) {
    g_gate_seen = eh::see_gate();
    game_fiber_yield("probe", kYieldNone);
  }
}

TEST(ChargeGate, ASliceStartsWithTheGateTheRecordGives) {
  struct Case {
    const char* name;
    u32 cycle_acc, threshold, slice, divisor, vblank_service;
    bool observer;
  };
  const u32 late = kLateBudgetCycles;
  const Case cases[] = {
      {"late in the frame: the end of the budget", late + 1000, late, 488, 1, 0, false},
      {"at the start of the late phase", late, late, 488, 1, 0, false},
      {"past the threshold, before the late phase", late - 10, late - 100, 488, 1, 0, false},
      {"below the threshold", 1000, 5000, 488, 1, 0, false},
      {"a cycle divisor", late + 1000, late, 488, 2, 0, false},
      {"in a handler", late + 1000, late, 488, 1, 1, false},
      {"a charge observer", late + 1000, late, 488, 1, 0, true},
      {"near the wrap of the accumulator", 0xFFFEFF00u, late, 488, 1, 0, false},
      {"the budget reaching past the wrap", 0xFFFEFFF0u, late, 0x20000, 1, 0, false},
      {"a long slice", late, late, 100000, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eh::start(&gate_probe_program);
    g_sched.cycle_acc = c.cycle_acc;
    g_sched.sync_threshold = c.threshold;
    g_sched.vblank_service = c.vblank_service;
    eh::test_spec.cycle_divisor_hook = nullptr;
    if (c.divisor > 1) eh::test_spec.cycle_divisor_hook = [] { return u32(2); };
    g_charge_observer = c.observer ? +[] {} : nullptr;
    g_gate_seen = {1, 1, 0, 0};
    run_slice(c.slice);
    g_charge_observer = nullptr;
    g_sched.vblank_service = 0;
    EXPECT_EQ(g_gate_seen.gate, g_gate_seen.refreshed_gate);
    EXPECT_EQ(g_gate_seen.deferred, g_gate_seen.refreshed_deferred);
  }
  eh::test_spec.cycle_divisor_hook = nullptr;
}

// The game goes on after a charge whose budget test ended a slice without
// deriving the gate again (the next slice's start set it): it must find the
// gate that slice's record gives.
u32 g_probe_charge = 8;
int g_probe_resumes = 0;
void charge_yield_probe_program() {
  for (;;) {
    const u64 yields = g_game_fiber_yields;
    m68k_charge(g_probe_charge);
    if (g_game_fiber_yields != yields) {
      ++g_probe_resumes;
      g_gate_seen = eh::see_gate();
    }
  }
}

TEST(ChargeGate, AChargeThatEndedTheSliceGoesOnWithTheNextSlicesGate) {
  struct Case {
    const char* name;
    u32 cycle_acc, charge, next_slice, divisor;
    bool observer;
  };
  const u32 late = kLateBudgetCycles;
  const Case cases[] = {
      {"late in the frame", late + 1000, 8, 488, 1, false},
      {"a charge far past the budget", late + 1000, 300, 488, 1, false},
      {"a short next slice", late + 1000, 8, 3, 1, false},
      {"a cycle divisor from the next slice on", late + 1000, 8, 488, 2, false},
      {"an observer from the next slice on", late + 1000, 8, 488, 1, true},
      {"the late phase starting in the slice", late - 100, 8, 488, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eh::start(&charge_yield_probe_program);
    g_sched.cycle_acc = c.cycle_acc;
    g_sched.sync_threshold = late;
    g_probe_charge = c.charge;
    eh::test_spec.cycle_divisor_hook = nullptr;
    run_slice(488);
    ASSERT_EQ(g_sched.yield_reason, u32(kYieldBudget));
    if (c.divisor > 1) eh::test_spec.cycle_divisor_hook = [] { return u32(2); };
    g_charge_observer = c.observer ? +[] {} : nullptr;
    g_gate_seen = {1, 1, 0, 0};
    g_probe_resumes = 0;
    run_slice(c.next_slice);
    g_charge_observer = nullptr;
    EXPECT_EQ(g_probe_resumes, 1);
    EXPECT_EQ(g_gate_seen.gate, g_gate_seen.refreshed_gate);
    EXPECT_EQ(g_gate_seen.deferred, g_gate_seen.refreshed_deferred);
  }
  eh::test_spec.cycle_divisor_hook = nullptr;
}

void wrap_program() {
  for (int i = 0; i < 11; ++i) m68k_charge(8);
  m68k_charge(16);  // steps over the end of the budget and the wrap at once
  m68k_read8(0xA01FFD);
  for (;;) {
    m68k_charge(8);
    m68k_read16(0xFF0000);
  }
}

TEST(ChargeGate, ChargeOverTheWrapOfTheAccumulator) {
  eh::start(&wrap_program);
  g_sched.cycle_acc = 0xFFFFFFA0u;
  // The budget ends 92 cycles on, inside the charge that wraps cycle_acc to
  // 8: the eleven charges before it test (4 cycles left), the wrapping one
  // no longer does (below the threshold), so the slice goes on.
  run_slice(92);
  expect_record(record(), {104, 88, 4, 0, kYieldZ80Poll});
  EXPECT_EQ(g_sched.cycle_acc, 8u);
  // Below the threshold only the accesses test: the slice ends at the read
  // that finds it spent.
  EXPECT_EQ(eh::slice(), 488u);
}

// ---- the game fiber's entry

void returning_program() { eh::step_with_bus(4); }

TEST(GameFiber, ReturningResetRoutineParksWithReason7) {
  eh::start(&returning_program);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 4; ++i) {
    run_slice(488);
    EXPECT_EQ(g_sched.yield_reason, u32(kYieldParked));
    EXPECT_EQ(g_sched.game_fiber_alive, 1u);
  }
  std::string err = testing::internal::GetCapturedStderr();
  const std::string line = "[GAME] DRAVO entry point returned unexpectedly!\n";
  ASSERT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(err.find(line), err.rfind(line));
}

u32 seen_a7 = 0, seen_sr = 0;
void register_program() {
  seen_a7 = g_regs.a[7];
  seen_sr = g_regs.sr;
  steady_program();
}

TEST(GameFiber, ColdStartTakesTheResetStackPointerFromTheRom) {
  eh::start(&register_program);
  g_rom.bytes[0] = 0x00;
  g_rom.bytes[1] = 0xFF;
  g_rom.bytes[2] = 0xFE;
  g_rom.bytes[3] = 0x00;
  run_slice(488);
  EXPECT_EQ(seen_a7, 0x00FFFE00u);
  EXPECT_EQ(seen_sr, 0x2700u);
  std::memset(g_rom.bytes, 0, 4);
}

TEST(GameFiber, NoSliceWhileParkedWaitingOrDead) {
  eh::start(&steady_program);
  EXPECT_EQ(eh::slice(), 488u);
  g_sched.waiting_for_vint = 1;
  EXPECT_EQ(eh::slice(), 0u);
  g_sched.waiting_for_vint = 0;
  g_sched.parked = 1;
  EXPECT_EQ(eh::slice(), 0u);
  EXPECT_EQ(game_parked(), 1);
  EXPECT_EQ(set_park_hook(0), 0);
  EXPECT_EQ(eh::slice(), 488u);
  g_sched.game_fiber_alive = 0;
  EXPECT_EQ(eh::slice(), 0u);
}

void poll_program() {
  for (;;) {
    m68k_charge(10);
    irq_poll_yield();
  }
}

TEST(GameFiber, IrqPollEndsEverySlice) {
  eh::start(&poll_program);
  EXPECT_EQ(eh::slice(), 10u);
  EXPECT_EQ(g_sched.yield_reason, u32(kYieldIrqPoll));
  EXPECT_EQ(eh::slice(), 10u);
}

// ---- stack guard

__attribute__((noinline)) void descend(int levels) {
  volatile u8 frame[64 * 1024];
  frame[0] = u8(levels);
  frame[sizeof frame - 1] = frame[0];
  eh::step_with_bus(488);  // a budget yield at every level
  if (levels > 0) descend(levels - 1);
  frame[1] = frame[0];  // keeps the frame alive: no sibling call
}

void descend_program() {
  descend(int(kStackGuardLimit / (64 * 1024)) + 64);
  steady_program();
}

void shallow_program() {
  descend(56);  // about 3.5 MiB
  steady_program();
}

TEST(StackGuard, OneLinePerNewMegabyte) {
  eh::start(&shallow_program);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 70; ++i) run_slice(488);
  std::string err = testing::internal::GetCapturedStderr();
  int lines = 0;
  for (size_t p = err.find("[STACK] reason=cycle-budget used="); p != std::string::npos;
       p = err.find("[STACK] reason=cycle-budget used=", p + 1))
    ++lines;
  EXPECT_EQ(lines, 3) << err;
}

using StackGuardDeathTest = ::testing::Test;
TEST_F(StackGuardDeathTest, RunawayStackExitsWithStatus2) {
  EXPECT_EXIT(
      {
        eh::start(&descend_program);
        for (int i = 0; i < 1000; ++i) run_slice(488);
      },
      ::testing::ExitedWithCode(2), "game fiber stack runaway: [0-9]+ bytes used at cycle-budget");
}

// ---- instruction watchdog: a handler that never returns

void endless_handler() {
  for (;;) m68k_charge(4);
}

using WatchdogDeathTest = ::testing::Test;
TEST_F(WatchdogDeathTest, InstructionWatchdogExitsWithStatus2) {
  EXPECT_EXIT(
      {
        eh::start(&steady_program);
        eh::vblank_body = &endless_handler;
        g_sched.cycle_acc = g_sched.sync_threshold;
        g_regs.sr = 0x2000;
        raise_interrupt(6, nullptr);
      },
      ::testing::ExitedWithCode(2),
      "OWN-DIAG\\] cpuPC=.*instruction watchdog: 20000000 native insns without yielding");
}

TEST(Watchdog, QuietBelowTheLimit) {
  eh::start(&steady_program);
  g_insn_count = g_slice_start_insn + kInstructionWatchdogLimit - 1;
  instruction_watchdog();  // returns: one instruction short
  SUCCEED();
}

}  // namespace
