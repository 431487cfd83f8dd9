// Native system-library routines per call, outside a slice (no yields): the
// 32-bit arithmetic helpers, a memory fill, number to text, a pad read and a
// whole VBlank handler run. Each call also reports the 68000 cycles it
// charges, so the native cost can be set against the console time it stands
// for.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/game_bench_support.h"
#include "game/kit/gen.h"
#include "game/system/routines.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/scheduler.h"
#include "runtime/sound/audio_queue.h"

namespace {

using game_bench::call;
using game_bench::quiet_watchdogs;
using game_bench::report;
using game_bench::setup;

void run(benchmark::State& state, NativeRoutine routine, std::initializer_list<u32> args) {
  setup();
  u32 cycles = 0;
  for (auto _ : state) cycles = call(routine, args);
  report(state, cycles);
}

void BM_Mul32(benchmark::State& s) { run(s, &game::mul32, {0x12345678, 0x9ABC}); }
void BM_Udiv32Short(benchmark::State& s) { run(s, &game::udiv32, {0xFFFFFFFF, 10}); }
void BM_Udiv32Long(benchmark::State& s) { run(s, &game::udiv32, {0xFFFFFFFF, 0x12345}); }
void BM_Sdiv32(benchmark::State& s) { run(s, &game::sdiv32, {u32(-1000000), 7}); }
void BM_Umod32(benchmark::State& s) { run(s, &game::umod32, {123456789, 1000}); }
void BM_MemsetFast4K(benchmark::State& s) {
  run(s, &game::game_memset_fast, {0xFF8001, 0x5A, 4096});
  s.SetBytesProcessed(s.iterations() * 4096);
}
void BM_NumberToText(benchmark::State& s) { run(s, &game::number_to_text, {u32(-1234567), 0xFF8100, 8}); }
void BM_ReadPad(benchmark::State& s) { run(s, &game::read_three_button_pad, {0}); }

void BM_VblankHandler(benchmark::State& state) {
  setup();
  g_work_ram.bytes[0x0348] = 1;  // both ports polled
  g_work_ram.bytes[0x0349] = 1;
  u32 cycles = 0;
  for (auto _ : state) {
    g_regs.a[7] = 0xFFFF00;
    quiet_watchdogs();
    const u32 before = g_sched.frame_cycles;
    call_with_frame(&game::vblank_handler);
    unwind_active() = 0;
    cycles = g_sched.frame_cycles - before;
  }
  state.counters["m68k_cycles"] = cycles;
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Mul32);
BENCHMARK(BM_Udiv32Short);
BENCHMARK(BM_Udiv32Long);
BENCHMARK(BM_Sdiv32);
BENCHMARK(BM_Umod32);
BENCHMARK(BM_MemsetFast4K);
BENCHMARK(BM_NumberToText);
BENCHMARK(BM_ReadPad);
BENCHMARK(BM_VblankHandler);

}  // namespace
