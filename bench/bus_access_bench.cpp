// Accesses per second through the bus entry points, outside a slice (no
// yields): ROM and work-RAM reads and writes, a VDP data-port write and a
// status read, and the sound-port path.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/bus/bus.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/scheduler.h"
#include "runtime/sound/audio_queue.h"

namespace {

// Accesses per timed iteration; the watchdog is cleared once per batch, and the reported item
// count is iterations times this.
constexpr int kBatch = 256;

// The static flag makes the body run once per process, so later benchmarks reuse the ROM pattern
// and machine state that earlier ones left behind. The first 64 KiB of ROM get u8(i * 7), a
// varying pattern: byte 0x25 holds 259 truncated to 3.
void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  for (u32 i = 0; i < 0x10000; ++i) g_rom.bytes[i] = u8(i * 7);
  scheduler_state_reset();
  machine_init();
}

// The watchdog would end the run after ten million accesses without a
// slice; the benchmark is not a hang, so each batch clears it.
inline void batch_done() { g_sched.bus_watchdog_count = 0; }

void BM_RomRead16(benchmark::State& state) {
  setup();
  u32 sum = 0;
  for (auto _ : state) {
    // Reads 0x1000 through 0x11FE, all inside the ROM range filled by setup.
    for (int i = 0; i < kBatch; ++i) sum += m68k_read16(0x1000 + u32(i) * 2);
    batch_done();
  }
  // Consuming the sum keeps the compiler from dropping the reads.
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RomRead16);

void BM_RamRead16(benchmark::State& state) {
  setup();
  u32 sum = 0;
  for (auto _ : state) {
    // Reads 0xFF0000 through 0xFF01FE in work RAM.
    for (int i = 0; i < kBatch; ++i) sum += m68k_read16(0xFF0000 + u32(i) * 2);
    batch_done();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RamRead16);

void BM_RamRead32(benchmark::State& state) {
  setup();
  u32 sum = 0;
  for (auto _ : state) {
    // Longword reads cover 0xFF0000 through 0xFF03FC, 1 KiB.
    for (int i = 0; i < kBatch; ++i) sum += m68k_read32(0xFF0000 + u32(i) * 4);
    batch_done();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RamRead32);

void BM_RamWrite16(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    // Writes go to 0xFF8000 through 0xFF81FE, away from the area the read benchmarks use.
    for (int i = 0; i < kBatch; ++i) m68k_write16(0xFF8000 + u32(i) * 2, u16(i));
    batch_done();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RamWrite16);

void BM_RamWrite8(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) m68k_write8(0xFF8000 + u32(i), u8(i));
    batch_done();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RamWrite8);

void BM_VdpDataWrite16(benchmark::State& state) {
  setup();
  // Two control-port writes are made once, outside timing, so every data-port write in the loop
  // meets the same port set-up.
  m68k_write16(0xC00004, 0x8F02);
  m68k_write32(0xC00004, 0x40000000);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) m68k_write16(0xC00000, u16(i));
    batch_done();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_VdpDataWrite16);

void BM_VdpStatusRead16(benchmark::State& state) {
  setup();
  u32 sum = 0;
  for (auto _ : state) {
    // i & 1 alternates the reads between 0xC00004 and 0xC00006.
    for (int i = 0; i < kBatch; ++i) sum += m68k_read16(0xC00004 + u32(i & 1) * 2);
    batch_done();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_VdpStatusRead16);

void BM_PsgWrite8(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    // Each byte write to 0xC00011 enters the sound path; the queue is emptied after every batch so
    // it does not keep growing, and that reset is timed too.
    for (int i = 0; i < kBatch; ++i) m68k_write8(0xC00011, u8(i));
    batch_done();
    audio_queue_reset();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PsgWrite8);

}  // namespace
