// Time to render whole frames: both planes scrolled per line, the window
// (but in BM_RenderFrameNoWindow), and 80 sprites in four bands of 20 per
// line.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>

#include "runtime/vdp/vdp.h"
#include "runtime/vdp/vdp_render_internal.h"

namespace {

void poke16(VdpState* v, u32 a, u16 w) {
  v->vram[a & 0xFFFF] = u8(w >> 8);
  v->vram[(a + 1) & 0xFFFF] = u8(w);
}

std::unique_ptr<VdpState> busy_scene(bool shadow_highlight, bool two_cell, bool window = true) {
  auto v = std::make_unique<VdpState>();
  vdp_reset(v.get());
  std::mt19937 rng(7);
  // 1,024 tiles of random pixels, about a quarter of them transparent.
  for (u32 a = 0; a < 0x8000; ++a) {
    u8 b = u8(rng());
    if ((b & 0x0F) < 4) b &= 0xF0;
    if ((b >> 4) < 4) b &= 0x0F;
    v->vram[a] = b;
  }
  v->reg[1] = 0x40;
  v->reg[2] = 0xC000 >> 10;
  v->reg[3] = 0xB000 >> 10;
  v->reg[4] = 0xE000 >> 13;
  v->reg[5] = 0xBC00 >> 9;
  v->reg[11] = two_cell ? 0x07 : 0x03;  // per-line H-scroll
  v->reg[12] = shadow_highlight ? 0x89 : 0x81;
  v->reg[13] = 0xB800 >> 10;
  v->reg[16] = 0x11;
  v->reg[17] = window ? 0x8E : 0x00;  // window from x = 224 on
  v->reg[18] = 0x00;
  for (int cy = 0; cy < 64; ++cy)
    for (int cx = 0; cx < 64; ++cx) {
      const u16 a = u16((rng() & 0x3FF) | (rng() & 0xF800));
      const u16 b = u16((rng() & 0x3FF) | (rng() & 0xF800));
      poke16(v.get(), 0xC000 + u32(cy * 64 + cx) * 2, a);
      poke16(v.get(), 0xE000 + u32(cy * 64 + cx) * 2, b);
      if (cy < 32) poke16(v.get(), 0xB000 + u32(cy * 64 + cx) * 2, u16(rng() & 0x7FF));
    }
  for (int line = 0; line < 240; ++line) {
    poke16(v.get(), 0xB800 + u32(line) * 4, u16(line * 3 + 5));
    poke16(v.get(), 0xB800 + u32(line) * 4 + 2, u16(1000 - line));
  }
  for (int i = 0; i < 40; ++i) v->vsram[i] = u16(i * 7);
  // Four bands of 20 sprites, 16 x 32 pixels each.
  for (int i = 0; i < 80; ++i) {
    const u32 e = 0xBC00 + u32(i) * 8;
    const int band = i / 20;
    poke16(v.get(), e, u16(128 + 10 + band * 52 + (i % 3)));
    v->vram[e + 2] = u8(1 << 2 | 3);
    v->vram[e + 3] = u8(i == 79 ? 0 : i + 1);
    poke16(v.get(), e + 4, u16((rng() & 0x3FF) | (rng() & 0xF800)));
    poke16(v.get(), e + 6, u16(128 + (i % 20) * 16 + 1));
  }
  return v;
}

const char* level_name() {
  switch (vdp_detail::simd_level()) {
    case vdp_detail::kSimdAvx512:
      return "avx512";
    case vdp_detail::kSimdAvx2:
      return "avx2";
    case vdp_detail::kSimdSse2:
      return "sse2";
    default:
      return "plain";
  }
}

// Ends a run held at the level asked for: the level on the line, the best
// level back, a level this CPU lacks reported.
void end_at_level(benchmark::State& state, int level) {
  state.SetLabel(level_name());
  vdp_detail::simd_set_level(vdp_detail::kSimdTop);
  if (level != state.range(0)) state.SkipWithError("level not available on this CPU");
}

// Runs a benchmark at each vector level, in microseconds.
void at_each_level(benchmark::internal::Benchmark* b) {
  for (int level : {vdp_detail::kSimdPlain, vdp_detail::kSimdSse2, vdp_detail::kSimdAvx2,
                    vdp_detail::kSimdAvx512})
    b->Arg(level);
  b->Unit(benchmark::kMicrosecond);
}

void render_frame(VdpState* v, u8* out) {
  const int h = vdp_active_height(v);
  for (int line = 0; line < h; ++line) {
    vdp_render_line(v, line, out);
    benchmark::DoNotOptimize(out[line]);
  }
}

void BM_RenderFrame(benchmark::State& state) {
  auto v = busy_scene(false, false);
  IndexLine out;
  for (auto _ : state) render_frame(v.get(), out);
  state.SetLabel(level_name());
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond);

// Without the window each plane line is one row of its plane, expanded in
// place.
void BM_RenderFrameNoWindow(benchmark::State& state) {
  auto v = busy_scene(false, false, false);
  IndexLine out;
  for (auto _ : state) render_frame(v.get(), out);
  state.SetLabel(level_name());
}
BENCHMARK(BM_RenderFrameNoWindow)->Unit(benchmark::kMicrosecond);

// The same frames with the vector kernels held at a lower level.
void render_at_level(benchmark::State& state, bool two_cell) {
  const int level = vdp_detail::simd_set_level(int(state.range(0)));
  auto v = busy_scene(false, two_cell);
  IndexLine out;
  for (auto _ : state) render_frame(v.get(), out);
  end_at_level(state, level);
}

void BM_RenderFrameAtLevel(benchmark::State& state) { render_at_level(state, false); }
BENCHMARK(BM_RenderFrameAtLevel)->Apply(at_each_level);

void BM_RenderFrameShadowHighlight(benchmark::State& state) {
  auto v = busy_scene(true, false);
  IndexLine out;
  for (auto _ : state) render_frame(v.get(), out);
}
BENCHMARK(BM_RenderFrameShadowHighlight)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameTwoCellVScroll(benchmark::State& state) {
  auto v = busy_scene(false, true);
  IndexLine out;
  for (auto _ : state) render_frame(v.get(), out);
}
BENCHMARK(BM_RenderFrameTwoCellVScroll)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameTwoCellVScrollAtLevel(benchmark::State& state) { render_at_level(state, true); }
BENCHMARK(BM_RenderFrameTwoCellVScrollAtLevel)->Apply(at_each_level);

// A game rewrites its sprite table every frame: the per-frame rebuild of
// the parsed sprite list is part of the cost.
void BM_RenderFrameNewSpriteTable(benchmark::State& state) {
  auto v = busy_scene(false, false);
  IndexLine out;
  u8 x = 0;
  for (auto _ : state) {
    v->vram[0xBC00 + 7] = ++x;
    render_frame(v.get(), out);
  }
}
BENCHMARK(BM_RenderFrameNewSpriteTable)->Unit(benchmark::kMicrosecond);

// Frames without a scanline callback evaluate sprites only.
void BM_SpritePassFrame(benchmark::State& state) {
  auto v = busy_scene(false, false);
  for (auto _ : state) {
    for (int line = 0; line < 224; ++line) vdp_sprite_pass(v.get(), line);
    benchmark::DoNotOptimize(v->sprite_overflow);
  }
}
BENCHMARK(BM_SpritePassFrame)->Unit(benchmark::kMicrosecond);

// 224 lines of 320 through the palette stage, its table made from CRAM
// words as the runner's is.
void map_frame(benchmark::State& state) {
  IndexLine in;
  ArgbLine out;
  for (int i = 0; i < kVdpLinePixels; ++i) in[i] = u8(i % 193);
  for (int i = 0; i < 64; ++i) palette_update(nullptr, i, u16(i * 0x2B5));
  g_palette.argb[kPaletteBlackBar] = kPaletteOpaqueBlack;
  for (auto _ : state) {
    for (int line = 0; line < 224; ++line) palette_map_line(in, out, 320);
    benchmark::DoNotOptimize(out[5]);
  }
}

void BM_MapFrameToArgb(benchmark::State& state) { map_frame(state); }
BENCHMARK(BM_MapFrameToArgb)->Unit(benchmark::kMicrosecond);

// Plane rows alone: 2 x 224 rows of 41 cells a frame, as a 320-pixel
// line of two scrolled planes asks for, from random names and patterns
// (so half the cells mirrored each way), at each level.
void BM_ExpandRowsAtLevel(benchmark::State& state) {
  const int level = vdp_detail::simd_set_level(int(state.range(0)));
  std::mt19937 rng(7);
  static u8 vram[0x10000];
  for (u8& b : vram) b = u8(rng());
  alignas(64) u8 out[vdp_detail::kRowTilesMax * 8 + 64];
  for (auto _ : state) {
    for (int line = 0; line < 448; ++line) {
      const u32 names = u32(line % 32) * 128 + 0xC000;
      vdp_detail::simd_expand_row(vram, vram + names, 41, u32(line & 7) * 4, 5, out);
      benchmark::DoNotOptimize(out[line & 63]);
    }
  }
  end_at_level(state, level);
}
BENCHMARK(BM_ExpandRowsAtLevel)->Apply(at_each_level);

// The same lines with the palette stage held at each level.
void BM_MapFrameToArgbAtLevel(benchmark::State& state) {
  const int level = vdp_detail::simd_set_level(int(state.range(0)));
  map_frame(state);
  end_at_level(state, level);
}
BENCHMARK(BM_MapFrameToArgbAtLevel)->Apply(at_each_level);

}  // namespace
