// Cost of the rewind ring on the persistence tests' machine: what every
// presented frame costs, the thumbnail made from a frame (at a capture or a
// slot save), and one capture (blob save into the store and thumbnail) as
// made every interval frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "persist/rewind.h"
#include "tests/persist/persist_harness.h"

namespace {

std::vector<u32> frame_pixels() {
  std::vector<u32> px(512 * 224);
  for (size_t i = 0; i < px.size(); ++i) px[i] = u32(i * 2654435761u);
  return px;
}

void BM_RewindPresentedFrame(benchmark::State& state) {
  ph::start();
  ph::tick(0);
  rewind_init("/tmp/", 0, 60, 6);  // off: nothing is captured
  const std::vector<u32> px = frame_pixels();
  for (auto _ : state) {
    rewind_capture(px.data(), 512, 320, 224);
    benchmark::DoNotOptimize(g_rewind.thumb_source);
  }
  rewind_shutdown();
}
BENCHMARK(BM_RewindPresentedFrame)->Unit(benchmark::kMicrosecond);

void BM_RewindThumbnail(benchmark::State& state) {
  ph::start();
  ph::tick(0);
  rewind_init("/tmp/", 0, 60, 6);
  const std::vector<u32> px = frame_pixels();
  for (auto _ : state) {
    rewind_capture(px.data(), 512, 320, 224);
    benchmark::DoNotOptimize(rewind_thumbnail()[0]);
  }
  rewind_shutdown();
}
BENCHMARK(BM_RewindThumbnail)->Unit(benchmark::kMicrosecond);

void BM_RewindCapture(benchmark::State& state) {
  ph::start();
  for (u32 i = 0; i < 10; ++i) ph::tick(i);
  rewind_init("/tmp/", 1, 60, 1);  // interval 1: every call captures
  const std::vector<u32> px = frame_pixels();
  for (auto _ : state) rewind_capture(px.data(), 512, 320, 224);
  state.counters["filled"] = g_rewind.filled;
  rewind_shutdown();
}
BENCHMARK(BM_RewindCapture)->Unit(benchmark::kMicrosecond);

}  // namespace

