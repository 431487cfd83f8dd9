// Port and DMA costs: data-port word writes, a 68000 DMA of a tile block and
// a VRAM fill, as the game's video library issues them.
#include <benchmark/benchmark.h>

#include <memory>

#include "runtime/vdp/vdp.h"

namespace {

// Gives the DMA a source word for any address: the address times 0x9E37, cut to 16 bits, so no
// source buffer is needed. Address 1 gives 0x9E37; address 2 gives 0x3C6E once the carry out of
// bit 15 is dropped.
u16 source_word(void*, u32 address) { return u16(address * 0x9E37u); }

// Every benchmark here builds its chip this way: reset, DMA reads routed to source_word, then the
// two register writes. The unique_ptr owns the state for the benchmark's run.
std::unique_ptr<VdpState> make_vdp() {
  auto v = std::make_unique<VdpState>();
  vdp_reset(v.get());
  v->dma_read = source_word;
  vdp_control_write(v.get(), 0x8154);  // display, DMA enable
  vdp_control_write(v.get(), 0x8C81);  // 40-cell
  return v;
}

void BM_DataPortWords(benchmark::State& state) {
  auto v = make_vdp();
  u16 w = 0;
  for (auto _ : state) {
    // The two control words are sent again each pass, so every pass's 1,024 data writes follow the
    // same command.
    vdp_control_write(v.get(), 0x4000);
    vdp_control_write(v.get(), 0x0000);
    for (int i = 0; i < 1024; ++i) vdp_data_write(v.get(), w++);
    benchmark::DoNotOptimize(v->vram[0]);
  }
  // Counted in data-port words, so the reported rate is words per second.
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_DataPortWords);

void BM_Dma68kTileBlock(benchmark::State& state) {
  auto v = make_vdp();
  for (auto _ : state) {
    // The whole register set and the two-word command are sent each pass, so each pass repeats the
    // same transfer.
    vdp_control_write(v.get(), 0x9300);  // 1,024 words
    vdp_control_write(v.get(), 0x9404);
    vdp_control_write(v.get(), 0x9500);
    vdp_control_write(v.get(), 0x9600);
    vdp_control_write(v.get(), 0x9710);
    vdp_control_write(v.get(), 0x4000);
    vdp_control_write(v.get(), 0x0080);
    // The stall value is taken each pass and kept live, so the transfer's result cannot be
    // optimised away.
    benchmark::DoNotOptimize(vdp_dma_stall_take());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Dma68kTileBlock);

void BM_VramFill(benchmark::State& state) {
  auto v = make_vdp();
  for (auto _ : state) {
    vdp_control_write(v.get(), 0x8F01);
    vdp_control_write(v.get(), 0x93FF);  // 8,191 bytes after the first word
    vdp_control_write(v.get(), 0x941F);
    vdp_control_write(v.get(), 0x9780);
    vdp_control_write(v.get(), 0x4000);
    vdp_control_write(v.get(), 0x0080);
    vdp_data_write(v.get(), 0x1100);
    vdp_control_write(v.get(), 0x8F02);
    benchmark::DoNotOptimize(v->vram[100]);
  }
  // Counted as 8,192 items per pass, so the rate reads as fill bytes per second.
  state.SetItemsProcessed(state.iterations() * 8192);
}
BENCHMARK(BM_VramFill);

}  // namespace
