// Cost of one audio frame of FM: six busy channels, 895,780 master clocks
// (888 or 889 samples) through the canonical chip, then drained.
#include <benchmark/benchmark.h>

#include "runtime/sound/fm_chip.h"
#include "runtime/sound/ym2612.h"
#include "tests/sound/ym2612_test_patch.h"

namespace {

constexpr u32 kFrameClocks = 895780;

void BM_FmFrameSixBusyChannels(benchmark::State& state) {
  fm_init();
  ymtest::busy_patch([](u8 port, u8 value) { fm_write(port, value); });
  static s16 out[4096 * 2];
  u64 frames = 0;
  for (auto _ : state) {
    fm_clock(kFrameClocks);
    frames += fm_drain(out, 4096);
    benchmark::DoNotOptimize(out[0]);
  }
  state.counters["samples_per_frame"] = double(frames) / double(state.iterations());
  state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FmFrameSixBusyChannels)->Unit(benchmark::kMicrosecond);

void BM_Ym2612SampleLadder(benchmark::State& state) {
  Ym2612 c;
  ym2612_reset(&c);
  ymtest::busy_patch(&c);
  s32 s[2];
  for (auto _ : state) {
    ym2612_generate(&c, s, kYmStageLadder);
    benchmark::DoNotOptimize(s[0]);
  }
}
BENCHMARK(BM_Ym2612SampleLadder)->Unit(benchmark::kNanosecond);

}  // namespace
