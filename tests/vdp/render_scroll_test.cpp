// The renderer's plane fetch against the plain model over whole frames of
// scroll settings a game uses: full-screen and two-cell vertical scroll
// with runs of equal column values, horizontal scroll on and off the cell
// grid, the window on every side, flipped and prioritised cells, extra
// columns, every plane size and both cell heights.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "runtime/vdp/vdp_render_internal.h"
#include "tests/vdp/reference_render.h"
#include "tests/vdp/vdp_test_util.h"

using namespace vdpt;

namespace {

class VdpScrollModel : public vdpt::AtVectorLevel {
 protected:
  void TearDown() override {
    vdpt::AtVectorLevel::TearDown();
    vdp_set_extra_width(0);
  }
};

INSTANTIATE_TEST_SUITE_P(Levels, VdpScrollModel, testing::ValuesIn(vdpt::kVectorLevels));

// A horizontal scroll value: on the cell grid, on a 16-pixel column edge,
// or anywhere.
u16 hscroll_value(std::mt19937& rng) {
  switch (rng() % 3) {
    case 0:
      return u16((rng() & 0x3FF) & ~7u);
    case 1:
      return u16((rng() & 0x3FF) & ~15u);
    default:
      return u16(rng() & 0x3FF);
  }
}

TEST_P(VdpScrollModel, FramesOfScrollSettingsMatchThePlainModel) {
  std::mt19937 rng(5150 + GetParam());
  auto state = std::make_unique<VdpState>();
  auto model = std::make_unique<VdpState>();
  IndexLine fast, slow;
  int two_cell_frames = 0, merged_columns = 0, aligned_lines = 0, window_lines = 0;
  for (int frame = 0; frame < 48; ++frame) {
    vdp_reset(state.get());
    for (auto& b : state->vram) b = u8(rng());
    // Patterns with transparent pixels, so every layer shows through.
    for (u32 a = 0; a < 0x10000; ++a)
      if (rng() % 3 == 0) state->vram[a] &= u8(rng() % 2 ? 0xF0 : 0x0F);
    const bool two_cell = frame % 4 != 3;
    const bool wide = frame % 3 != 0;
    const bool interlace2 = frame % 8 == 5;
    state->reg[1] = 0x40 | (rng() % 2 ? 0x08 : 0);
    state->reg[2] = u8(rng());
    state->reg[3] = u8(rng());
    state->reg[4] = u8(rng());
    state->reg[5] = 0x7F;  // one sprite entry, below the picture
    state->vram[0xFE00] = 0;
    state->vram[0xFE01] = 0;
    state->vram[0xFE03] = 0;
    state->reg[7] = u8(rng() & 0x3F);
    state->reg[11] = u8((two_cell ? 4 : 0) | rng() % 4);
    state->reg[12] = u8((wide ? 0x81 : 0) | (interlace2 ? 0x06 : 0) | (rng() % 4 == 0 ? 0x08 : 0));
    state->reg[13] = u8(rng() & 0x3F);
    static const u8 kSizes[] = {0x00, 0x01, 0x03, 0x10, 0x11, 0x30, 0x02, 0x22};
    state->reg[16] = kSizes[rng() % 8];
    state->reg[17] = u8(rng() % 3 == 0 ? 0 : (rng() & 0x9F));
    state->reg[18] = u8(rng() % 3 == 0 ? 0 : (rng() & 0x9F));
    // VSRAM in runs, so neighbouring columns often share a plane row.
    for (int i = 0; i < 40;) {
      const u16 value = u16(rng() & 0x3FF);
      for (int run = 1 + int(rng() % 5); run > 0 && i < 40; --run, i += 2) {
        state->vsram[i] = value;
        if (i + 1 < 40) state->vsram[i + 1] = u16(value ^ (rng() % 2 ? 0 : rng() & 0x3FF));
      }
    }
    for (int i = 2; i < 40; i += 2) merged_columns += state->vsram[i] == state->vsram[i - 2];
    const u32 hs_table = (u32(state->reg[13]) * 0x400) & 0xFFFF;
    for (int line = 0; line < 256; ++line) {
      poke16(state.get(), hs_table + u32(line) * 4, hscroll_value(rng));
      poke16(state.get(), hs_table + u32(line) * 4 + 2, hscroll_value(rng));
    }
    vdpref::Options o;
    o.extra = rng() % 3 == 0 ? int(rng() % 40) : 0;
    vdp_set_extra_width(o.extra);
    two_cell_frames += two_cell;
    const int lines = interlace2 ? 480 : 240;
    for (int line = 0; line < lines; line += interlace2 ? 1 + int(rng() % 3) : 1) {
      const vdpref::LinePair p = vdpref::render_both(state.get(), model.get(), line, o, fast, slow);
      ASSERT_EQ(p.fast_width, p.model_width);
      ASSERT_TRUE(p.state_equal);
      ASSERT_TRUE(p.pixels_equal) << "frame " << frame << " line " << line << " reg11 "
                                  << int(state->reg[11]) << " reg12 " << int(state->reg[12])
                                  << " reg16 " << int(state->reg[16]) << " reg17 "
                                  << int(state->reg[17]) << " reg18 " << int(state->reg[18])
                                  << " extra " << o.extra;
      const int L = interlace2 ? line >> 1 : line;
      const u32 hs_line = hs_table + u32((state->reg[11] & 3) == 3 ? L : 0) * 4;
      aligned_lines += (peek16(state.get(), hs_line) & 7) == 0;
      window_lines += (state->reg[17] & 0x1F) || (state->reg[18] & 0x1F);
    }
  }
  vdp_set_extra_width(0);
  // The frames must really hold the cases the fetch treats apart.
  EXPECT_GE(two_cell_frames, 30);
  EXPECT_GT(merged_columns, 200);
  EXPECT_GT(aligned_lines, 500);
  EXPECT_GT(window_lines, 2000);
}

// Lines of one plane row whose cells wrap to the row's start, once or (a
// 32-cell plane under a wide line) twice, and lines of the last row in
// VRAM, where a fetch of whole eight-cell steps would run past its end.
// Both planes use the row; every line of the case's scroll is checked.
TEST_P(VdpScrollModel, PlaneRowsThatWrapOrEndVramMatchThePlainModel) {
  struct Case {
    u8 sizes;     // register 16
    u16 vscroll;  // puts lines 0-7 on the table's last row
    u16 hscroll;  // first column: (-hscroll) & (plane width - 1)
    int extra;    // extra pixels per side
  };
  const Case cases[] = {
      {0x11, 63 * 8, 0, 0},          // 64 x 64: last row $FF80, cells 0-39
      {0x11, 63 * 8, 512 - 160, 0},  // cells 20-59: steps of eight reach $10008
      {0x11, 63 * 8, 512 - 165, 0},  // the same off the cell grid
      {0x11, 63 * 8, 512 - 320, 0},  // cells 40-63 then 0-16
      {0x11, 63 * 8, 512 - 323, 24},
      {0x03, 31 * 8, 1024 - 800, 0},  // 128 x 32: last row $FF00, cells 100-127, 0-12
      {0x03, 31 * 8, 1024 - 1000, 40},
      {0x00, 0, 3, 0},          // 32 x 32: a 41-cell line wraps once
      {0x00, 0, 250, 40},       // a 51-cell line wraps twice
      {0x30, 127 * 8, 77, 40},  // 32 x 128: last row $FFC0, twice
  };
  std::mt19937 rng(33 + GetParam());
  auto state = std::make_unique<VdpState>();
  auto model = std::make_unique<VdpState>();
  IndexLine fast, slow;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "sizes " << int(c.sizes) << " hscroll " << c.hscroll << " extra " << c.extra);
    vdp_reset(state.get());
    for (auto& b : state->vram) b = u8(rng());
    for (u32 a = 0; a < 0xE000; ++a)
      if (rng() % 3 == 0) state->vram[a] &= u8(rng() % 2 ? 0xF0 : 0x0F);
    state->reg[1] = 0x40;
    state->reg[2] = 0x38;  // plane A at $E000
    state->reg[4] = 0x07;  // plane B at $E000
    state->reg[5] = 0x7F;  // one sprite entry, below the picture
    state->vram[0xFE00] = state->vram[0xFE01] = state->vram[0xFE03] = 0;
    state->reg[11] = 0;     // full-screen scroll
    state->reg[12] = 0x81;  // 320 wide
    state->reg[13] = 0x30;  // H-scroll table at $C000
    state->reg[16] = c.sizes;
    state->reg[17] = state->reg[18] = 0;  // no window
    poke16(state.get(), 0xC000, c.hscroll);
    poke16(state.get(), 0xC002, u16((c.hscroll + 3) & 0x3FF));
    state->vsram[0] = c.vscroll;
    state->vsram[1] = c.vscroll;
    vdpref::Options o;
    o.extra = c.extra;
    vdp_set_extra_width(o.extra);
    for (int line = 0; line < 224; ++line) {
      const vdpref::LinePair p = vdpref::render_both(state.get(), model.get(), line, o, fast, slow);
      ASSERT_EQ(p.fast_width, 320 + 2 * c.extra);
      ASSERT_TRUE(p.state_equal);
      ASSERT_TRUE(p.pixels_equal) << "line " << line;
    }
  }
}

}  // namespace
