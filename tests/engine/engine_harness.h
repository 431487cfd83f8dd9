// Test harness of the engine tests: a fresh machine and game fiber per test,
// a test GameSpec, and a small dispatch table whose reset routine runs the
// test's own program and whose handlers end in an RTE-style unwind.
#pragma once
#include <cstring>

#include "game/spec.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/interrupts.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"

namespace eh {

using Program = void (*)();

inline GameSpec test_spec;
inline Program program = nullptr;       // body of the reset routine at $000200
inline Program vblank_body = nullptr;   // body of the handler at $00033C
inline Program hblank_body = nullptr;   // body of the handler at $00032E

// What a translated RTE does: SR and PC from the stack, 20 cycles, and one
// native level to unwind.
inline void rte() {
  g_regs.sr = m68k_read16(g_regs.a[7]);
  g_regs.a[7] += 2;
  g_regs.pc = m68k_read32(g_regs.a[7]);
  g_regs.a[7] += 4;
  m68k_charge(20);
  unwind_active() = 1;
}

inline void reset_routine() {
  if (program) program();
}
inline void vblank_routine() {
  if (vblank_body) vblank_body();
  rte();
}
inline void hblank_routine() {
  if (hblank_body) hblank_body();
  rte();
}

inline const DispatchEntry base_table[] = {
    {0x000200, 0, &reset_routine},
    {0x00032E, 0, &hblank_routine},
    {0x00033C, 0, &vblank_routine},
    {0, 0, nullptr},
};

// One instruction of n cycles followed by a word read of work RAM: the
// budget test of a bus access.
inline void step_with_bus(u32 n) {
  m68k_charge(n);
  m68k_read16(0xFF0000);
}

// The gate as the game finds it, and the one charge_gate_refresh derives
// from the same record (left in place).
struct GateSeen {
  u32 gate, deferred, refreshed_gate, refreshed_deferred;
};
inline GateSeen see_gate() {
  GateSeen g{g_charge_gate, g_access_tests_deferred, 0, 0};
  charge_gate_refresh();
  g.refreshed_gate = g_charge_gate;
  g.refreshed_deferred = g_access_tests_deferred;
  return g;
}

// Clears the machine and the engine and creates a new, not yet entered game
// fiber that runs `body` as its reset routine.
inline void start(Program body, const DispatchEntry* table = nullptr, u32 count = 0) {
  machine_init();
  std::memset(&g_work_ram, 0, sizeof g_work_ram);
  g_regs = M68kRegisterFile{};
  if (g_game_fiber) {
    fiber_destroy(g_game_fiber);
    g_game_fiber = nullptr;
  }
  dispatch_frames_set_head(nullptr);
  scheduler_state_reset();
  if (!g_scheduler_fiber) g_scheduler_fiber = fiber_convert_thread();
  test_spec = kGameSpec;
  g_spec = &test_spec;
  dispatch_install_table(table ? table : base_table, table ? count : 3);
  program = body;
  vblank_body = nullptr;
  hblank_body = nullptr;
  interrupts_set_interleave(0);
  game_fiber_create(0);
}

// Runs one slice and returns the 68000 cycles it added to frame_cycles.
inline u32 slice(u32 cycles = kSliceCycles) {
  u32 before = g_sched.frame_cycles;
  run_slice(cycles);
  return g_sched.frame_cycles - before;
}

}  // namespace eh
