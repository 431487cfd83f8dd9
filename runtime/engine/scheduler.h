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
// Called by a game fiber parked for good each time a slice resumes it.
void parked_slice_resumed();

// The charge of one 68000 instruction of n cycles, as generated code and the
// interpreter make it.
inline void m68k_charge(u32 n) {
  g_insn_count += 1;
  g_sched.frame_cycles += n;
  g_sched.cycle_acc += n;
  if (g_sched.cycle_acc >= g_sched.sync_threshold) sync_point();
}

// Scheduler record and engine counters back to their start-up values (the
// fibers are kept).
void scheduler_state_reset();
