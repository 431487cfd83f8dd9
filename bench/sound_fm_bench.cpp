// Cost of one audio frame of FM: six busy channels, 895,780 master clocks
// (888 or 889 samples) through the canonical chip, then drained.
#include <benchmark/benchmark.h>

#include "runtime/sound/audio_chips.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/fm_chip.h"
#include "runtime/sound/sound_applier.h"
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

// A whole applied frame: six busy channels and the PSG, with 400 timed
// writes spread over the frame (volume and frequency changes, key events).
void BM_ApplierFrame400Writes(benchmark::State& state) {
  audio_queue_reset();
  audio_chips_init();
  ymtest::busy_patch([](u8 port, u8 value) { audio_queue_push(0, port, value); });
  static s16 fm[4096 * 2], psg[16384];
  u64 fm_count = 0, psg_count = 0;
  u32 n = 0;
  for (auto _ : state) {
    for (u32 i = 0; i < 100; ++i) {
      const u32 stamp = i * 8950;
      audio_queue_push(stamp, 0, u8(0x40 + (i % 3)));
      audio_queue_push(stamp, 1, u8((i + n) & 0x3F));
      audio_queue_push(stamp + 17, 4, u8(0x90 | (i & 15)));
      audio_queue_push(stamp + 40, 4, u8(0x80 | (i & 15)));
    }
    apply_sound_writes(kAudioFrameClocks, fm, 4096, &fm_count, psg, 16384, &psg_count);
    benchmark::DoNotOptimize(fm[0]);
    ++n;
  }
  state.counters["fm_frames"] = double(fm_count);
  state.counters["psg_samples"] = double(psg_count);
}
BENCHMARK(BM_ApplierFrame400Writes)->Unit(benchmark::kMicrosecond);

}  // namespace
