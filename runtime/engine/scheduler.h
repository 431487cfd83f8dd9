// Slice scheduler: the scheduler fiber resumes the game fiber for one
// scanline's budget of 68000 cycles; the game fiber yields back at bus
// accesses, sync points and the busy-wait detectors. Also the game fiber's
// entry, runtime start-up and shutdown, and the two watchdogs.
#pragma once
#include <cstddef>

#include "runtime/common/types.h"
#include "runtime/engine/fiber.h"
#include "runtime/engine/scheduler_state.h"

constexpr u32 kSliceCycles = 488;
constexpr u32 kLinesPerFrame = 262;
constexpr u32 kInitialSyncThreshold = 224 * kSliceCycles;          // 109,312
constexpr u32 kLateBudgetCycles = 2 * kLinesPerFrame * kSliceCycles;  // 255,712
constexpr u64 kInstructionWatchdogLimit = 20000000;
// Near the wrap of cycle_acc: far more than any one charge, and from here on
// every charge takes the gate.
constexpr u32 kChargeWrapZone = 0xFFFF0000u;
constexpr size_t kStackGuardLimit = 0x1C00000;   // 28 MiB
constexpr size_t kStackLogStep = 0x100000;       // one "[STACK]" line per MiB
constexpr size_t kGameFiberStackSize = 0x2000000;  // 32 MiB

// Instructions run by generated code and the interpreter (+1 each).
extern u64 g_insn_count;
// insn_count at the start and at the end of the last slice.
extern u64 g_slice_start_insn;
extern FiberRecord* g_scheduler_fiber;
extern FiberRecord* g_game_fiber;

inline u64 insn_count() { return g_insn_count; }

void runtime_init(const u8* rom, size_t length);
void runtime_shutdown();
int game_fiber_create(u32 resume_address);
void game_fiber_entry(void* user);

void run_slice(u32 cycles);
void budget_check();
void sync_point();
void add_wait_cycles(u32 cycles);
void irq_poll_yield();
void stack_guard(const char* reason, const void* local);
void instruction_watchdog();
int game_parked();
int set_park_hook(int armed);

// Yields the game fiber to the scheduler with the given reason (stack guard
// first). Used by the yield points here and by the bus access layer's
// busy-wait detectors.
void game_fiber_yield(const char* reason, u32 yield_reason);
// Game-fiber yields so far, counted by game_fiber_yield (whether it switched
// or not): a caller that sees it move knows the slice ended in between.
extern u64 g_game_fiber_yields;
// Non-zero while the scheduler carries out a slice of the suspended game
// fiber's wait loop itself (runtime/bus/status_wait.h): a yield then only
// records its reason and returns, and the loop stops there.
extern u32 g_yields_stay;
// Called by a game fiber parked for good each time a slice resumes it.
void parked_slice_resumed();

// The charge gate: the cycle_acc value from which a charge has more to do
// than count. Below sync_threshold that is the threshold itself. Past it,
// sync_point would run at every charge, but what it does only shows at a few
// of them: the instruction watchdog at its limit (every charge adds at least
// one cycle), the budget test where the slice budget runs out (in a slice
// with no cycle divisor the budget tests between two yields add up to one),
// the start of the late budget test. The gate is the nearest of these; it
// is derived from the scheduler record and is no part of it:
// charge_gate_refresh derives it where a slice or a handler starts, and
// again wherever the record changes otherwise than by a charge before
// anything else can charge (between slices, only a slice's or a handler's
// start comes before the next charge).
extern u32 g_charge_gate;
// insn_count at the last budget test; charges made since then in the late
// phase of a slice owe it the tests they skipped (budget_catch_up).
extern u64 g_budget_test_insn;
// Non-zero where the budget test of a bus access may wait for the catch-up
// like the charges' own tests: in the late phase of a slice without a cycle
// divisor, with budget left and no waited cycles since the last test. There
// every charge tests the budget, so an access tests it at the cycle count of
// a test already owed, and it cannot find the budget spent (the charge that
// spends it stops at the gate). Derived by charge_gate_refresh.
extern u32 g_access_tests_deferred;
void charge_gate_refresh();
void charge_gate_reached();
// A debugging aid that sees every charge once it is made (before its sync
// test): while set, no charge takes the one-compare path. Null normally.
extern void (*g_charge_observer)();
// Whether a slice of n cycles starting now (in_slice 1, the slice's own
// instruction count and waited cycles at 0, its budget n) has the end of its
// budget for its gate, with the accesses' tests waiting for the charges':
// late in the frame's count, outside handlers, without a cycle divisor or an
// observer, the instruction watchdog and the wrap of cycle_acc farther.
// There charge_gate_refresh would set the gate to cycle_acc + n and defer
// the accesses' tests.
inline bool slice_gate_is_budget_end(u32 n) {
  const SchedulerState& s = g_sched;
  const u32 acc = s.cycle_acc;
  return !g_charge_observer && s.vblank_service == 0 && s.cycle_divisor <= 1 &&
         acc >= s.sync_threshold && acc >= kLateBudgetCycles && acc < kChargeWrapZone && n != 0 &&
         u64(acc) + n <= 0xFFFFFFFFull && n < kInstructionWatchdogLimit;
}
// Brings slice_start, slice_budget and unscaled_wait_cycles to where the
// budget tests of the charges since the last test would have left them.
// Runs wherever they are read or changed between two tests.
void budget_catch_up();

// The charge of one 68000 instruction of n cycles, as generated code and the
// interpreter make it. The common case is one compare; the sync test
// (cycle_acc >= sync_threshold) and its sync_point happen in
// charge_gate_reached whenever they can change anything.
inline void m68k_charge(u32 n) {
  g_insn_count += 1;
  g_sched.frame_cycles += n;
  g_sched.cycle_acc += n;
  if (g_sched.cycle_acc >= g_charge_gate || n == 0) [[unlikely]]
    charge_gate_reached();
}

// A run of charges with nothing between them that a charge's tests could
// see (register work only): when the run's cycles all together stay below
// the gate, none of its charges would reach it, and the run may be made at
// once afterwards by m68k_charge_run with the same result. A debugging
// observer holds the gate at 0, so then nothing fits.
inline bool m68k_charges_fit(u32 cycles) {
  return u64(g_sched.cycle_acc) + cycles < u64(g_charge_gate);
}
// The charges of `instructions` instructions of `cycles` cycles in all, only
// their counts: where none of their sync tests would do anything, as for a
// run that m68k_charges_fit let through, or in handler mode (vblank_service
// set) with the instruction watchdog out of reach (the caller then refreshes
// the charge gate afterwards).
inline void m68k_charge_run(u32 instructions, u32 cycles) {
  g_insn_count += instructions;
  g_sched.frame_cycles += cycles;
  g_sched.cycle_acc += cycles;
}

// Scheduler record and engine counters back to their start-up values (the
// fibers are kept).
void scheduler_state_reset();
