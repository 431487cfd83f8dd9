// Cost of the DRC bridge per second of 48 kHz stereo audio. "core_pct" is the
// share of one core that one second of real-time audio takes (the goal is
// well under 1 %).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "runtime/sound/audio_output.h"
#include "runtime/sound/resampler.h"

namespace {

std::vector<s16> tone_block(int frames, double hz, double* phase) {
  std::vector<s16> v(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const s16 s = static_cast<s16>(std::lrint(12000.0 * std::sin(2.0 * M_PI * *phase)));
    v[2 * i] = s;
    v[2 * i + 1] = static_cast<s16>(-s);
    *phase += hz / kAudioInternalRate;
    if (*phase >= 1.0) *phase -= 1.0;
  }
  return v;
}

void set_core_share(benchmark::State& state) {
  // One iteration is one second of audio: CPU seconds per iteration x 100.
  state.counters["core_pct"] =
      benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The steady state: 59.94 pushes of 3,732 frames and 46.875 pulls of 1,024
// frames a second, the bridge running normally near its target depth.
void BM_BridgeSecondOfAudio(benchmark::State& state) {
  DrcBridge b;
  const DrcBridgeConfig c = audio_bridge_config(kAudioInternalRate, 48000);
  if (rab_init(&b, &c) != 0) {
    state.SkipWithError("rab_init failed");
    return;
  }
  double phase = 0.0;
  const std::vector<s16> block = tone_block(3732, 440.0, &phase);
  std::vector<s16> out(1024 * 2);
  // Prime past the preroll and let the depth settle.
  double t_push = 0.0, t_pull = 0.0;
  auto run_for = [&](double seconds) {
    const double end = t_pull + seconds;
    while (t_pull < end) {
      if (t_push <= t_pull) {
        rab_push(&b, block.data(), 3732);
        t_push += 1.0 / 59.94;
      } else {
        rab_pull(&b, out.data(), 1024);
        t_pull += 1024.0 / 48000.0;
      }
    }
  };
  run_for(40.0);
  for (auto _ : state) {
    run_for(1.0);
    benchmark::DoNotOptimize(out.data());
  }
  set_core_share(state);
  state.counters["conceal_events"] = static_cast<double>(b.conceal_events);
  rab_free(&b);
}
BENCHMARK(BM_BridgeSecondOfAudio)->Unit(benchmark::kMicrosecond);

// Pull alone, the device thread's share: 48,000 interpolated stereo frames,
// with the ring refilled (untimed) whenever it falls under 60 ms.
void BM_PullSecondOfAudio(benchmark::State& state) {
  DrcBridge b;
  const DrcBridgeConfig c = audio_bridge_config(kAudioInternalRate, 48000);
  if (rab_init(&b, &c) != 0) {
    state.SkipWithError("rab_init failed");
    return;
  }
  double phase = 0.0;
  const std::vector<s16> block = tone_block(3732, 440.0, &phase);
  while (rab_depth_ms(&b) < 210.0) rab_push(&b, block.data(), 3732);
  std::vector<s16> out(1000 * 2);
  for (auto _ : state) {
    for (int i = 0; i < 48; ++i) {
      if (rab_depth_ms(&b) < 60.0) {
        state.PauseTiming();
        while (rab_depth_ms(&b) < 60.0) rab_push(&b, block.data(), 3732);
        state.ResumeTiming();
      }
      rab_pull(&b, out.data(), 1000);
    }
    benchmark::DoNotOptimize(out.data());
  }
  set_core_share(state);
  state.counters["conceal_events"] = static_cast<double>(b.conceal_events);
  rab_free(&b);
}
BENCHMARK(BM_PullSecondOfAudio)->Unit(benchmark::kMicrosecond);

// A dry ring for a whole second: the concealment loop, with its period search.
void BM_ConcealSecondOfAudio(benchmark::State& state) {
  DrcBridge b;
  const DrcBridgeConfig c = audio_bridge_config(kAudioInternalRate, 48000);
  if (rab_init(&b, &c) != 0) {
    state.SkipWithError("rab_init failed");
    return;
  }
  double phase = 0.0;
  std::vector<s16> out(1000 * 2);
  for (auto _ : state) {
    state.PauseTiming();
    rab_reset(&b);
    const std::vector<s16> in = tone_block(45000, 440.0, &phase);
    rab_push(&b, in.data(), 45000);
    rab_pull(&b, out.data(), 1000);
    // Leave only the filter span behind the reader: the next pull conceals.
    b.read_pos = static_cast<double>(b.written) - 10.0;
    state.ResumeTiming();
    for (int i = 0; i < 48; ++i) rab_pull(&b, out.data(), 1000);
    benchmark::DoNotOptimize(out.data());
  }
  set_core_share(state);
  state.counters["conceal_events"] = static_cast<double>(b.conceal_events);
  rab_free(&b);
}
BENCHMARK(BM_ConcealSecondOfAudio)->Unit(benchmark::kMicrosecond);

}  // namespace
