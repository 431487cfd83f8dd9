// Cost of the rewind ring on the persistence tests' machine: the thumbnail
// refresh done after every presented frame, and one capture (allocation and
// blob save into the store) as made every interval frames.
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

void BM_RewindThumbnail(benchmark::State& state) {
  ph::start();
  ph::tick(0);
  rewind_init("/tmp/", 0, 60, 6);  // off: only the thumbnail refresh runs
  const std::vector<u32> px = frame_pixels();
  for (auto _ : state) {
    rewind_capture(px.data(), 512, 320, 224);
    benchmark::DoNotOptimize(g_rewind.thumbnail[0]);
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

