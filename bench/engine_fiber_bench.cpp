// Cost of a fiber switch round trip: thread -> game fiber -> thread.
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include "runtime/engine/fiber.h"

namespace {

FiberRecord* g_thread_record = nullptr;

void bounce(void*) {
  for (;;) fiber_switch(g_thread_record);
}

void BM_FiberSwitchRoundTrip(benchmark::State& state) {
  g_thread_record = fiber_convert_thread();
  FiberRecord* f = fiber_create(64 * 1024, 0, &bounce, nullptr);
  for (auto _ : state) fiber_switch(f);
  state.SetItemsProcessed(state.iterations());
  fiber_destroy(f);
}
BENCHMARK(BM_FiberSwitchRoundTrip);

// The same with MXCSR's sticky flags set on the thread side, as any inexact
// float operation on the host thread leaves them: the switch must not take
// them for a different floating-point setting.
void BM_FiberSwitchRoundTripFlagsSet(benchmark::State& state) {
  g_thread_record = fiber_convert_thread();
  FiberRecord* f = fiber_create(64 * 1024, 0, &bounce, nullptr);
  const u32 saved = _mm_getcsr();
  volatile double third = 1.0;
  third = third / 3.0;  // inexact: sets the precision flag
  _mm_setcsr(_mm_getcsr() | 0x3F);
  for (auto _ : state) fiber_switch(f);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel((_mm_getcsr() & 0x3F) == 0x3F ? "flags kept" : "flags lost");
  _mm_setcsr(saved);
  fiber_destroy(f);
}
BENCHMARK(BM_FiberSwitchRoundTripFlagsSet);

void BM_FiberSnapshotSaveLoad(benchmark::State& state) {
  g_thread_record = fiber_convert_thread();
  FiberRecord* f = fiber_create(64 * 1024, 0, &bounce, nullptr);
  fiber_switch(f);
  static u8 buf[64 * 1024];
  for (auto _ : state) {
    size_t n = fiber_snapshot_save(f, buf, sizeof buf);
    benchmark::DoNotOptimize(fiber_snapshot_load(f, buf, n));
  }
  fiber_destroy(f);
}
BENCHMARK(BM_FiberSnapshotSaveLoad);

}  // namespace

// The bare context swap beneath fiber_switch, for comparison.
extern "C" void qvl_fiber_swap(FiberContext* save, const FiberContext* load);
namespace {
FiberContext g_main_ctx, g_side_ctx;
alignas(16) u8 g_side_stack[16 * 1024];
void side_loop() {
  for (;;) qvl_fiber_swap(&g_side_ctx, &g_main_ctx);
}
extern "C" void qvl_fiber_start();
void BM_BareContextSwapRoundTrip(benchmark::State& state) {
  g_side_ctx = FiberContext{};
  g_side_ctx.rip = reinterpret_cast<u64>(&qvl_fiber_start);
  g_side_ctx.rsp = reinterpret_cast<u64>(g_side_stack + sizeof g_side_stack);
  g_side_ctx.r12 = reinterpret_cast<u64>(&side_loop);
  u32 csr;
  u16 cw;
  asm volatile("stmxcsr %0\n\tfnstcw %1" : "=m"(csr), "=m"(cw));
  g_side_ctx.mxcsr = csr;
  g_side_ctx.x87_cw = cw;
  for (auto _ : state) qvl_fiber_swap(&g_main_ctx, &g_side_ctx);
}
BENCHMARK(BM_BareContextSwapRoundTrip);
}  // namespace
