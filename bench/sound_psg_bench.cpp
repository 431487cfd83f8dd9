// Cost of one audio frame of PSG: three tones and white noise, 895,780 master
// clocks (3,732 samples) through the chip, then drained; and a silent one.
#include <benchmark/benchmark.h>

#include "runtime/sound/psg.h"

namespace {

constexpr u32 kFrameClocks = 895780;

// Runs whole frames of the chip after the given register writes.
void run_frames(benchmark::State& state, const u8* writes, size_t count) {
  psg_reset();
  for (size_t i = 0; i < count; ++i) psg_write(writes[i]);
  static s16 out[16384];
  u64 samples = 0;
  for (auto _ : state) {
    psg_clock(kFrameClocks);
    psg_drop_remainder();
    samples += psg_drain(out, 16384);
    benchmark::DoNotOptimize(out[0]);
  }
  state.counters["samples_per_frame"] = double(samples) / double(state.iterations());
}

void BM_PsgFrame(benchmark::State& state) {
  const u8 writes[] = {0x8E, 0x0F, 0x90, 0xA5, 0x1A, 0xB2, 0xC9, 0x07, 0xD4, 0xE4, 0xF3};
  run_frames(state, writes, sizeof writes);
}
BENCHMARK(BM_PsgFrame)->Unit(benchmark::kMicrosecond);

// The same frame with every channel silent and the filter at rest, as in most
// of a game's frames: only the counters move.
void BM_PsgFrameSilent(benchmark::State& state) {
  const u8 writes[] = {0x8E, 0x0F, 0x9F, 0xA5, 0x1A, 0xBF, 0xC9, 0x07, 0xDF, 0xE4, 0xFF};
  run_frames(state, writes, sizeof writes);
}
BENCHMARK(BM_PsgFrameSilent)->Unit(benchmark::kMicrosecond);

}  // namespace
