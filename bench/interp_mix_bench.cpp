// 68000 instructions per second of the interpreter on a mix typical of game
// code: moves with memory operands, ALU, compares and branches, a loop
// counter, a subroutine call and a MOVEM pair.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/common/le.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "runtime/interp/m68k_interp.h"

namespace {

// Loop at $1000 (hand-assembled):
//   lea $FF1000,a0 / lea $FF2000,a1 / moveq #63,d7
//   loop: move.l (a0)+,d0 / add.l d0,d1 / move.w d1,(a1)+ / cmpi.w #$1234,d0
//         beq.s +2 / addq.w #1,d2 / lsl.l #2,d0 / andi.w #$0FF0,d0
//         move.b 4(a0),d3 / tst.b d3 / bne.s +2 / moveq #1,d4 / bsr.s sub
//         dbra d7,loop
//   movem.l d0-d3,-(a7) / movem.l (a7)+,d0-d3 / bra.w $1000 / nop
//   sub: swap d5 / add.w d4,d5 / rts
const u16 kProgram[] = {
    0x41F9, 0x00FF, 0x1000, 0x43F9, 0x00FF, 0x2000, 0x7E3F, 0x2018, 0xD280, 0x32C1,
    0x0C40, 0x1234, 0x6702, 0x5242, 0xE588, 0x0240, 0x0FF0, 0x1628, 0x0004, 0x4A03,
    0x6602, 0x7801, 0x6112, 0x51CF, 0xFFDE, 0x48E7, 0xF000, 0x4CDF, 0x000F, 0x6000,
    0xFFC4, 0x4E71, 0x4845, 0xDA44, 0x4E75,
};

void setup() {
  machine_init();
  std::memset(&g_work_ram, 0, sizeof g_work_ram);
  for (u32 i = 0; i < 0x400; ++i) g_work_ram.bytes[0x1000 + i] = u8(i * 7);
  std::memset(g_rom.bytes, 0, 0x2000);
  for (u32 i = 0; i < sizeof(kProgram) / 2; ++i) be_store16(&g_rom.bytes[0x1000 + 2 * i], kProgram[i]);
  g_rom.size = 0x100000;
  m68k_interp_flush_decode_cache();
  g_regs = M68kRegisterFile{};
  g_regs.a[7] = 0xFFFE00;
  g_regs.sr = 0x2700;
  g_regs.pc = 0x1000;
  scheduler_state_reset();
  // No slice runs here: keep sync_point (and its instruction watchdog) out of
  // the measurement.
  g_sched.sync_threshold = 0xFFFFFFFF;
}

void BM_InterpStepMix(benchmark::State& state) {
  setup();
  constexpr int kBatch = 100000;
  u64 executed = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      if (m68k_interp_step() != kInterpDone) state.SkipWithError("interpreter halted");
    }
    executed += kBatch;
    g_sched.bus_watchdog_count = 0;  // the bus watchdog counts accesses without a yield
    g_sched.cycle_acc = 0;
  }
  state.counters["insn_per_s"] = benchmark::Counter(double(executed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpStepMix)->Unit(benchmark::kMillisecond);

// The same mix inside one capsule (the floor's path): the run loop itself
// rather than one call per instruction. The capsule makes one pass of the
// 64-iteration loop and returns through its final RTS.
const u16 kCapsule[] = {
    // lea $FF1000,a0 / lea $FF2000,a1 / moveq #63,d7 / <loop as above> / rts
    0x41F9, 0x00FF, 0x1000, 0x43F9, 0x00FF, 0x2000, 0x7E3F, 0x2018, 0xD280, 0x32C1,
    0x0C40, 0x1234, 0x6702, 0x5242, 0xE588, 0x0240, 0x0FF0, 0x1628, 0x0004, 0x4A03,
    0x6602, 0x7801, 0x6112, 0x51CF, 0xFFDE, 0x48E7, 0xF000, 0x4CDF, 0x000F, 0x4E75,
    0x4E71, 0x4E71, 0x4845, 0xDA44, 0x4E75,
};

void BM_InterpCapsuleMix(benchmark::State& state) {
  setup();
  for (u32 i = 0; i < sizeof(kCapsule) / 2; ++i) be_store16(&g_rom.bytes[0x3000 + 2 * i], kCapsule[i]);
  m68k_interp_flush_decode_cache();
  u64 executed = 0;
  for (auto _ : state) {
    g_regs.a[7] = 0xFFFE00;
    be_store32(&g_work_ram.bytes[0xFE00], 0x000ABC);
    u32 exit_pc = 0;
    if (m68k_interp_run_subroutine(0x3000, &exit_pc) != kInterpDone)
      state.SkipWithError("capsule failed");
    executed += g_interp.run_insn_count;
    g_sched.bus_watchdog_count = 0;
    g_sched.cycle_acc = 0;
  }
  state.counters["insn_per_s"] = benchmark::Counter(double(executed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpCapsuleMix);

}  // namespace

BENCHMARK_MAIN();
