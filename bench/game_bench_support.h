// Shared set-up of the generated-routine benchmarks: a fresh machine, and a
// call made the way a JSR makes it (arguments pushed last first, a return
// address) outside any slice, returning the 68000 cycles the routine charged.
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>

#include "game/kit/gen.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/scheduler.h"

namespace game_bench {

inline void setup() {
  scheduler_state_reset();
  machine_init();
  std::memset(&g_work_ram, 0, sizeof g_work_ram);
  g_regs = M68kRegisterFile{};
  dispatch_frames_set_head(nullptr);
  dispatch_install_table(nullptr, 0);
}

// The watchdogs count instructions and accesses between slices; a
// benchmark is not a hang, so every call starts them afresh.
inline void quiet_watchdogs() {
  g_insn_count = 0;
  g_slice_start_insn = 0;
  g_sched.cycle_acc = 0;
  g_sched.bus_watchdog_count = 0;
}

inline u32 call(NativeRoutine routine, std::initializer_list<u32> args) {
  g_regs.a[7] = 0xFFFE00;
  const u32* p = args.end();
  while (p != args.begin()) gen::push32(*--p);
  gen::push32(0x000800);
  quiet_watchdogs();
  const u32 before = g_sched.frame_cycles;
  call_with_frame(routine);
  return g_sched.frame_cycles - before;
}

inline void report(benchmark::State& state, u32 cycles) {
  state.counters["m68k_cycles"] = cycles;
  state.SetItemsProcessed(state.iterations());
}

}  // namespace game_bench
