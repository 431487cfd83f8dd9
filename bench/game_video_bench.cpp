// Native video-library routines and the text printer per call, outside a
// slice (no yields): the VDP set-up with its fill, font transfer and
// palettes, a 20-character print, a full sprite list with its flush, a
// 64-colour fade step and tile uploads. Each reports the 68000 cycles it
// charges (DMA waits included), so the native cost can be set against the
// console time it stands for.
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>

#include "bench/game_bench_support.h"
#include "game/kit/gen.h"
#include "game/system/routines.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/scheduler.h"

namespace {

using game_bench::call;
using game_bench::report;
using game_bench::setup;

void BM_SetupVdp(benchmark::State& state) {
  setup();
  u32 cycles = 0;
  for (auto _ : state) cycles = call(&game::setup_vdp, {});
  report(state, cycles);
}

void BM_PrintText20(benchmark::State& state) {
  setup();
  call(&game::setup_vdp, {});
  const char* text = "\xC0\xC1\xC2 0123456789 \xE0\xE1\xE2+-!";
  for (u32 i = 0; text[i]; ++i) g_work_ram.bytes[0x9000 + i] = u8(text[i]);
  g_work_ram.bytes[0x73AC + 2] = 0x05;  // FontTileBase $500
  u32 cycles = 0;
  for (auto _ : state) cycles = call(&game::print_text, {0xC000, 0xFF9000, 0, 2, 3});
  report(state, cycles);
}

void BM_SpriteList80AndFlush(benchmark::State& state) {
  setup();
  call(&game::setup_vdp, {});
  u32 cycles = 0;
  for (auto _ : state) {
    cycles = 0;
    for (u32 k = 0; k < 80; ++k) cycles += call(&game::sprite_list_add, {k, k, 5, k, k + 1});
    cycles += call(&game::sprite_list_flush, {});
  }
  report(state, cycles);
}

void BM_FadeStep64(benchmark::State& state) {
  setup();
  call(&game::setup_vdp, {});
  g_work_ram.bytes[0x032B] = 63;  // FadeLastColour
  for (u32 i = 0; i < 64; ++i) g_work_ram.bytes[0x01A8 + 2 * i] = 1;
  u32 cycles = 0;
  for (auto _ : state) {
    g_work_ram.bytes[0x032D] = 1;  // one step left
    cycles = call(&game::palette_fade_step, {});
  }
  report(state, cycles);
}

void BM_PutTileMap10x10(benchmark::State& state) {
  setup();
  call(&game::setup_vdp, {});
  u32 cycles = 0;
  for (auto _ : state) cycles = call(&game::put_tile_map, {0xC000, 0xFF8000, 0x2000, 4, 4, 10, 10});
  report(state, cycles);
}

void BM_LoadTilesCpu128(benchmark::State& state) {
  setup();
  call(&game::setup_vdp, {});
  u32 cycles = 0;
  for (auto _ : state) cycles = call(&game::load_tiles, {0xFF8000, 0x100, 128, 0});
  report(state, cycles);
}

}  // namespace

BENCHMARK(BM_SetupVdp);
BENCHMARK(BM_PrintText20);
BENCHMARK(BM_SpriteList80AndFlush);
BENCHMARK(BM_FadeStep64);
BENCHMARK(BM_PutTileMap10x10);
BENCHMARK(BM_LoadTilesCpu128);
