// Small builders for VDP test fixtures: registers, patterns, name tables and
// sprite entries placed straight into a VdpState.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "runtime/vdp/vdp.h"
#include "runtime/vdp/vdp_render_internal.h"

namespace vdpt {

// A test run once at each vector level (kVectorLevels); a level this CPU
// lacks is reported as skipped. The best level is put back afterwards.
class AtVectorLevel : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (vdp_detail::simd_set_level(GetParam()) != GetParam())
      GTEST_SKIP() << "vector level " << GetParam() << " not available on this CPU";
  }
  void TearDown() override { vdp_detail::simd_set_level(vdp_detail::kSimdTop); }
};
constexpr int kVectorLevels[] = {vdp_detail::kSimdPlain, vdp_detail::kSimdSse2,
                                 vdp_detail::kSimdAvx2, vdp_detail::kSimdAvx512};

// The renderer's output options back to their defaults.
inline void reset_output_options() {
  vdp_set_extra_width(0);
  vdp_set_min_width(0);
  vdp_set_black_bars(0);
  vdp_set_plane_b_diag(0);
  vdp_set_sprite_limit_off(0);
}

inline std::unique_ptr<VdpState> make_vdp() {
  auto v = std::make_unique<VdpState>();
  vdp_reset(v.get());
  return v;
}

inline void set_reg(VdpState* v, int index, u8 value) {
  vdp_control_write(v, u16(0x8000 | index << 8 | value));
}

// Two-word address command with access code CD5-CD0.
inline void command(VdpState* v, u8 code, u16 address) {
  vdp_control_write(v, u16((code & 3) << 14 | (address & 0x3FFF)));
  vdp_control_write(v, u16((code >> 2) << 4 | address >> 14));
}

constexpr u8 kVramWrite = 1, kCramWrite = 3, kVsramWrite = 5;
constexpr u8 kVramRead = 0, kCramRead = 8, kVsramRead = 4;

inline void poke16(VdpState* v, u32 address, u16 word) {
  v->vram[address & 0xFFFF] = u8(word >> 8);
  v->vram[(address + 1) & 0xFFFF] = u8(word);
}
inline u16 peek16(const VdpState* v, u32 address) {
  return u16(v->vram[address & 0xFFFF] << 8 | v->vram[(address + 1) & 0xFFFF]);
}

// Pattern row `row` of `tile` from eight colour nibbles written as a
// number, left pixel in the top nibble: 0x12345678.
inline void pattern_row(VdpState* v, int tile, int row, u32 pixels, int pattern_bytes = 32) {
  const u32 a = u32(tile) * u32(pattern_bytes) + u32(row) * 4;
  for (int k = 0; k < 4; ++k) v->vram[(a + k) & 0xFFFF] = u8(pixels >> (24 - 8 * k));
}

// Every pixel of the tile has colour c.
inline void solid_tile(VdpState* v, int tile, int c, int pattern_bytes = 32) {
  for (int r = 0; r < pattern_bytes / 4; ++r) pattern_row(v, tile, r, 0x11111111u * u32(c), pattern_bytes);
}

inline u16 name(int tile, int palette = 0, bool priority = false, bool hflip = false,
                bool vflip = false) {
  return u16((priority ? 0x8000 : 0) | palette << 13 | (vflip ? 0x1000 : 0) |
             (hflip ? 0x0800 : 0) | (tile & 0x7FF));
}

inline void put_name(VdpState* v, u32 base, int width_cells, int cx, int cy, u16 word) {
  poke16(v, base + u32(cy * width_cells + cx) * 2, word);
}

// Sprite entry `index` of the table at `sat`: y and x in table coordinates.
inline void put_sprite(VdpState* v, u32 sat, int index, int y, int hs, int vs, int link,
                       u16 attr, int x) {
  const u32 a = sat + u32(index) * 8;
  poke16(v, a, u16(y & 0x3FF));
  v->vram[(a + 2) & 0xFFFF] = u8(hs << 2 | vs);
  v->vram[(a + 3) & 0xFFFF] = u8(link & 0x7F);
  poke16(v, a + 4, attr);
  poke16(v, a + 6, u16(x & 0x3FF));
}

// The layout the tests share: plane A $C000, plane B $E000, window $B000,
// H-scroll $B800, sprites $BC00, 64 x 64 planes, display on.
constexpr u32 kPlaneA = 0xC000, kPlaneB = 0xE000, kWindow = 0xB000, kHScroll = 0xB800,
              kSat = 0xBC00;

inline void standard_layout(VdpState* v, bool wide = true) {
  v->reg[1] = 0x40;
  v->reg[2] = kPlaneA >> 10;
  v->reg[3] = kWindow >> 10;
  v->reg[4] = kPlaneB >> 13;
  v->reg[5] = kSat >> 9;
  v->reg[12] = wide ? 0x81 : 0x00;
  v->reg[13] = kHScroll >> 10;
  v->reg[16] = 0x11;
}

inline void set_hscroll(VdpState* v, int entry, u16 a, u16 b) {
  poke16(v, kHScroll + u32(entry) * 4, a);
  poke16(v, kHScroll + u32(entry) * 4 + 2, b);
}

}  // namespace vdpt
