// Cost of the rollback blob and the state digests on the test machine of the
// persistence tests after a few frames: the game fiber suspended at its
// frame wait, a real stack, both sound chips and the queue in use. The blob
// size is reported as a counter.
#include <benchmark/benchmark.h>

#include <vector>

#include "persist/rollback.h"
#include "persist/state_digest.h"
#include "tests/persist/persist_harness.h"

namespace {

void prepare() {
  ph::start();
  for (u32 i = 0; i < 10; ++i) ph::tick(i);
  // A few pending writes, as between ticks of a game that queues sound.
  for (u32 i = 0; i < 16; ++i) audio_queue_push(i * 100, 4, u8(0x90 | (i & 15)));
}

void BM_RbStateSize(benchmark::State& state) {
  prepare();
  for (auto _ : state) benchmark::DoNotOptimize(rb_state_size());
  state.counters["blob_bytes"] = double(rb_state_size());
}
BENCHMARK(BM_RbStateSize);

void BM_RbStateSave(benchmark::State& state) {
  prepare();
  std::vector<u8> blob(rb_state_size());
  for (auto _ : state) benchmark::DoNotOptimize(rb_state_save(blob.data(), blob.size()));
  state.counters["blob_bytes"] = double(blob.size());
  state.SetBytesProcessed(state.iterations() * int64_t(blob.size()));
}
BENCHMARK(BM_RbStateSave)->Unit(benchmark::kMicrosecond);

void BM_RbStateLoad(benchmark::State& state) {
  prepare();
  std::vector<u8> blob(rb_state_size());
  blob.resize(rb_state_save(blob.data(), blob.size()));
  for (auto _ : state) benchmark::DoNotOptimize(rb_state_load(blob.data(), blob.size()));
  state.counters["blob_bytes"] = double(blob.size());
  state.SetBytesProcessed(state.iterations() * int64_t(blob.size()));
}
BENCHMARK(BM_RbStateLoad)->Unit(benchmark::kMicrosecond);

void BM_RbStateDigest(benchmark::State& state) {
  prepare();
  StateDigest d;
  for (auto _ : state) {
    rb_state_digest(&d);
    benchmark::DoNotOptimize(d.combined);
  }
}
BENCHMARK(BM_RbStateDigest)->Unit(benchmark::kMicrosecond);

void BM_MachineStateDigest(benchmark::State& state) {
  prepare();
  MachineStateDigest m;
  for (auto _ : state) benchmark::DoNotOptimize(machine_state_digest(&m));
}
BENCHMARK(BM_MachineStateDigest)->Unit(benchmark::kMicrosecond);

}  // namespace
