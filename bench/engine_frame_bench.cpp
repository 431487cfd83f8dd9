// Cost of an empty emulated frame: 262 slices in which the game does one
// instruction and one bus access before its budget runs out, the VDP line
// timing, interrupt checks and the sprite pass, with the Z80 held in reset.
#include <benchmark/benchmark.h>

#include "runtime/engine/frame.h"
#include "tests/engine/engine_harness.h"

namespace {

void idle_program() {
  g_regs.sr = 0x2700;
  for (;;) eh::step_with_bus(488);
}

void BM_RunFrameEmpty(benchmark::State& state) {
  eh::start(&idle_program);
  g_machine.bus.reset_off = 0;
  for (auto _ : state) run_frame(nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * 262);
  state.SetLabel("items = slices");
}
BENCHMARK(BM_RunFrameEmpty);

void BM_GameplayTickEmpty(benchmark::State& state) {
  eh::start(&idle_program);
  g_machine.bus.reset_off = 0;
  for (auto _ : state) benchmark::DoNotOptimize(gameplay_tick(nullptr, nullptr, nullptr));
}
BENCHMARK(BM_GameplayTickEmpty);

}  // namespace
