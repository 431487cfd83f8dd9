// Cost of one audio frame of FM: six busy channels, 895,780 master clocks
// (888 or 889 samples) through the canonical chip, then drained; and the
// YM2612 model beside its frozen reference copy (the model as it was before
// its sample loop was reworked), per frame of samples.
//
// With --count the program instead replays one write stream once through
// one of the two models and prints how many operator-samples it made, for
// bench/sound_fm_cost, which runs it under callgrind and divides:
//   bench_sound_fm --count model|reference busy|<write dump> [frames]
// A write dump is the text QUARVEL_AUDIO_WRITEDUMP makes the runner write.
//
// With --time it replays a write dump through the canonical chip the way the
// applier does (clocked up to each write, drained once a frame), a number of
// times, and prints the best wall-clock time per frame and per sample:
//   bench_sound_fm --time <write dump> [repeats (20)] [frames (all)]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/sound/audio_chips.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/fm_chip.h"
#include "runtime/sound/sound_applier.h"
#include "runtime/sound/ym2612.h"
#include "tests/sound/ym2612_test_patch.h"
#include "tests/support/ym2612_reference.h"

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
  state.counters["frames_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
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

// One frame of samples (889) of the busy patch through the model and
// through the reference copy, side by side.
void BM_Ym2612FrameModel(benchmark::State& state) {
  static Ym2612 c;
  ym2612_reset(&c);
  ymtest::busy_patch(&c);
  static s32 s[2 * 889];
  for (auto _ : state) {
    ym2612_generate_frames(&c, 889, s, kYmStageLadder);
    benchmark::DoNotOptimize(s[0]);
  }
  state.counters["operator_samples_per_s"] =
      benchmark::Counter(double(state.iterations()) * 889 * 24, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Ym2612FrameModel)->Unit(benchmark::kMicrosecond);

void BM_Ym2612FrameReference(benchmark::State& state) {
  static ymref::Ym2612 c;
  ymref::ym2612_reset(&c);
  ymtest::busy_patch([](u8 port, u8 value) { ymref::ym2612_write(&c, port, value); });
  static s32 s[2 * 889];
  for (auto _ : state) {
    ymref::ym2612_generate_frames(&c, 889, s, kYmStageLadder);
    benchmark::DoNotOptimize(s[0]);
  }
  state.counters["operator_samples_per_s"] =
      benchmark::Counter(double(state.iterations()) * 889 * 24, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Ym2612FrameReference)->Unit(benchmark::kMicrosecond);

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

// --count: one timed write of the stream.
struct StreamWrite {
  u64 frame;
  u32 stamp;
  u8 port, value;
};

// The FM lines of a write dump ("f=<frame> ... FM  p<port> $<value> mc=<stamp> ...").
bool load_dump(const char* path, std::vector<StreamWrite>* out) {
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    unsigned long frame = 0, stamp = 0;
    unsigned port = 0, value = 0, scan = 0;
    if (std::sscanf(line, "f=%lu sl=%u FM  p%u $%x mc=%lu", &frame, &scan, &port, &value, &stamp) ==
        5) {
      out->push_back({u64(frame), u32(stamp), u8(port), u8(value)});
    }
  }
  std::fclose(f);
  return true;
}

// Replays the stream frame by frame the way the canonical chip is clocked
// (a sample per 1,008 master clocks, the remainder carried), through one
// model; kept out of line so that callgrind can count it alone.
template <typename Chip, typename Write, typename Generate>
u64 replay(Chip* c, const std::vector<StreamWrite>& writes, u64 frames, Write write,
           Generate generate) {
  static s32 buf[2 * 1024];
  u64 samples = 0;
  u32 remainder = 0;
  size_t next = 0;
  const u64 first = writes.empty() ? 0 : writes[0].frame;
  for (u64 f = 0; f < frames; ++f) {
    u32 at = 0;
    auto run_to = [&](u32 stamp) {
      if (stamp > kAudioFrameClocks) stamp = kAudioFrameClocks;
      if (stamp < at) stamp = at;
      const u32 total = remainder + (stamp - at);
      const u32 n = total / kYmMasterClocksPerSample;
      remainder = total % kYmMasterClocksPerSample;
      at = stamp;
      if (n) generate(c, n, buf);
      samples += n;
    };
    while (next < writes.size() && writes[next].frame - first == f) {
      run_to(writes[next].stamp);
      write(c, writes[next].port, writes[next].value);
      ++next;
    }
    run_to(kAudioFrameClocks);
  }
  return samples;
}

__attribute__((noinline)) u64 count_model(const std::vector<StreamWrite>& writes, u64 frames,
                                          bool busy) {
  static Ym2612 c;
  ym2612_reset(&c);
  if (busy) ymtest::busy_patch(&c);
  return replay(
      &c, writes, frames, [](Ym2612* chip, u8 p, u8 v) { ym2612_write(chip, p, v); },
      [](Ym2612* chip, u32 n, s32* out) { ym2612_generate_frames(chip, n, out, kYmStageLadder); });
}

__attribute__((noinline)) u64 count_reference(const std::vector<StreamWrite>& writes, u64 frames,
                                              bool busy) {
  static ymref::Ym2612 c;
  ymref::ym2612_reset(&c);
  if (busy) ymtest::busy_patch([](u8 port, u8 value) { ymref::ym2612_write(&c, port, value); });
  return replay(
      &c, writes, frames, [](ymref::Ym2612* chip, u8 p, u8 v) { ymref::ym2612_write(chip, p, v); },
      [](ymref::Ym2612* chip, u32 n, s32* out) {
        ymref::ym2612_generate_frames(chip, n, out, kYmStageLadder);
      });
}

int count_main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: bench_sound_fm --count model|reference busy|<write dump> [frames]\n");
    return 2;
  }
  const bool model = std::strcmp(argv[2], "model") == 0;
  const bool busy = std::strcmp(argv[3], "busy") == 0;
  std::vector<StreamWrite> writes;
  if (!busy && !load_dump(argv[3], &writes)) {
    std::fprintf(stderr, "[bench] cannot read %s\n", argv[3]);
    return 1;
  }
  u64 frames = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 0;
  if (frames == 0) frames = writes.empty() ? 60 : writes.back().frame - writes.front().frame + 1;
  const u64 samples =
      model ? count_model(writes, frames, busy) : count_reference(writes, frames, busy);
  std::printf("frames=%llu writes=%zu samples=%llu operator_samples=%llu\n",
              (unsigned long long)frames, writes.size(), (unsigned long long)samples,
              (unsigned long long)(samples * 24));
  return 0;
}

// One replay of the stream through the canonical chip, frame by frame as
// apply_sound_writes clocks it; returns the frames it drained.
u64 replay_canonical(const std::vector<StreamWrite>& writes, u64 frames) {
  static s16 out[4096 * 2];
  fm_init();
  u64 drained = 0;
  size_t next = 0;
  const u64 first = writes.empty() ? 0 : writes[0].frame;
  for (u64 f = 0; f < frames; ++f) {
    u32 at = 0;
    for (; next < writes.size() && writes[next].frame - first == f; ++next) {
      const u32 stamp =
          writes[next].stamp < kAudioFrameClocks ? writes[next].stamp : kAudioFrameClocks;
      if (stamp > at) {
        fm_clock(stamp - at);
        at = stamp;
      }
      fm_write(writes[next].port, writes[next].value);
    }
    fm_clock(kAudioFrameClocks - at);
    drained += fm_drain(out, 4096);
  }
  return drained;
}

int time_main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_sound_fm --time <write dump> [repeats] [frames]\n");
    return 2;
  }
  std::vector<StreamWrite> writes;
  if (!load_dump(argv[2], &writes) || writes.empty()) {
    std::fprintf(stderr, "[bench] cannot read %s\n", argv[2]);
    return 1;
  }
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 20;
  u64 frames = writes.back().frame - writes.front().frame + 1;
  if (argc > 4 && std::strtoull(argv[4], nullptr, 10) > 0)
    frames = std::min<u64>(frames, std::strtoull(argv[4], nullptr, 10));
  double best = 1e30;
  u64 samples = 0;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    samples = replay_canonical(writes, frames);
    const auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    if (s < best) best = s;
  }
  std::printf("frames=%llu samples=%llu best=%.1f ms: %.2f us a frame, %.2f ns a sample\n",
              (unsigned long long)frames, (unsigned long long)samples, best * 1e3,
              best * 1e6 / double(frames), best * 1e9 / double(samples));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--count") == 0) return count_main(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--time") == 0) return time_main(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
