#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "runtime/vdp/vdp_render_internal.h"
#include "tests/vdp/reference_render.h"
#include "tests/vdp/vdp_test_util.h"

using namespace vdpt;

namespace {

constexpr int kRamp = 16;     // pixel k of every row has colour k + 1
constexpr int kRowTile = 17;  // row r has colour r + 1

// Output options are process globals: every test starts from the defaults.
class VdpRender : public testing::Test {
 protected:
  void SetUp() override {
    reset_output_options();
    v = make_vdp();
    standard_layout(v.get());
    for (int c = 1; c < 16; ++c) solid_tile(v.get(), c, c);
    for (int r = 0; r < 8; ++r) {
      pattern_row(v.get(), kRamp, r, 0x12345678);
      pattern_row(v.get(), kRowTile, r, 0x11111111u * u32(r + 1));
    }
  }
  void TearDown() override { reset_output_options(); }

  void fill_plane(u32 base, int w, int h, const std::function<u16(int, int)>& f) {
    for (int cy = 0; cy < h; ++cy)
      for (int cx = 0; cx < w; ++cx) put_name(v.get(), base, w, cx, cy, f(cx, cy));
  }

  std::vector<u8> render(int line) {
    IndexLine out;
    std::memset(out, 0xEE, sizeof(out));
    const int w = vdp_render_line(v.get(), line, out);
    return std::vector<u8>(out, out + w);
  }

  std::unique_ptr<VdpState> v;
};

// Index of plane column c on a plane filled with the ramp tile, palette by
// cell column.
int ramp_index(int c) { return (c & 7) + 1 + 16 * ((c >> 3) & 3); }
// Index of plane row r on a plane filled with the row tile, palette by cell row.
int row_index(int r) { return (r & 7) + 1 + 16 * ((r >> 3) & 3); }

std::vector<u8> expected(int width, const std::function<int(int)>& f) {
  std::vector<u8> e(static_cast<size_t>(width), 0);
  for (int x = 0; x < width; ++x) e[size_t(x)] = u8(f(x));
  return e;
}

}  // namespace

TEST_F(VdpRender, DisplayOffIsBackdropAndSkipsSprites) {
  v->reg[1] = 0x00;
  v->reg[7] = 0x65;  // only bits 5-0 count
  fill_plane(kPlaneA, 64, 64, [](int, int) { return name(3); });
  put_sprite(v.get(), kSat, 0, 128, 0, 0, 1, name(4), 128);
  put_sprite(v.get(), kSat, 1, 128, 0, 0, 0, name(5), 130);
  EXPECT_EQ(render(0), std::vector<u8>(320, 0x25));
  vdp_sprite_pass(v.get(), 0);
  EXPECT_EQ(v->sprite_collision, 0);
  v->reg[1] = 0x40;
  vdp_sprite_pass(v.get(), 0);
  EXPECT_EQ(v->sprite_collision, 1);
}

TEST_F(VdpRender, LayerPriorityTable) {
  // 0 absent, 1 low priority, 2 high priority; B = colour 2, A = palette 1
  // colour 3 (19), sprite = palette 2 colour 4 (36), backdrop 58.
  struct Case {
    int s, a, b;
    u8 want;
  };
  const Case cases[] = {
      {0, 0, 0, 58}, {0, 0, 1, 2},  {0, 1, 1, 19}, {1, 1, 1, 36}, {0, 1, 2, 2},  {1, 0, 2, 2},
      {1, 2, 2, 19}, {2, 2, 2, 36}, {1, 2, 0, 19}, {2, 1, 1, 36}, {0, 2, 1, 19}, {1, 0, 1, 36},
      {2, 0, 2, 36}, {0, 2, 2, 19},
  };
  v->reg[7] = 58;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << c.a << c.b);
    put_name(v.get(), kPlaneB, 64, 0, 0, c.b ? name(2, 0, c.b == 2) : 0);
    put_name(v.get(), kPlaneA, 64, 0, 0, c.a ? name(3, 1, c.a == 2) : 0);
    put_sprite(v.get(), kSat, 0, c.s ? 128 : 0, 0, 0, 0, name(4, 2, c.s == 2), 128);
    const std::vector<u8> line = render(0);
    EXPECT_EQ(line[0], c.want);
    EXPECT_EQ(line[7], c.want);
    EXPECT_EQ(line[8], 58);
  }
}

TEST_F(VdpRender, HorizontalScrollModes) {
  struct Case {
    u8 reg11;
    int line;
    int entry;  // H-scroll entry the line must use
  };
  const Case cases[] = {
      {0, 13, 0}, {2, 13, 8}, {2, 7, 0}, {3, 13, 13}, {1, 13, 13}, {2, 223, 216},
  };
  fill_plane(kPlaneA, 64, 64, [](int cx, int) { return name(kRamp, cx & 3); });
  fill_plane(kPlaneB, 64, 64, [](int cx, int) { return name(kRamp, cx & 3); });
  // Plane A is opaque everywhere, so look at B through a transparent A
  // in a second pass.
  for (int e = 0; e < 224; ++e) set_hscroll(v.get(), e, u16(0xFC00 | (e * 3)), u16(500 + e));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.reg11) << " line " << c.line);
    v->reg[11] = c.reg11;
    const int hs_a = c.entry * 3;
    EXPECT_EQ(render(c.line), expected(320, [&](int x) { return ramp_index((x - hs_a) & 511); }));
  }
  fill_plane(kPlaneA, 64, 64, [](int, int) { return 0; });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "B " << int(c.reg11) << " line " << c.line);
    v->reg[11] = c.reg11;
    const int hs_b = 500 + c.entry;
    EXPECT_EQ(render(c.line), expected(320, [&](int x) { return ramp_index((x - hs_b) & 511); }));
  }
}

TEST_F(VdpRender, FullScreenVerticalScroll) {
  fill_plane(kPlaneA, 64, 64, [](int, int cy) { return name(kRowTile, cy & 3); });
  v->vsram[0] = 21;
  EXPECT_EQ(render(3), std::vector<u8>(320, u8(row_index(24))));
  v->vsram[0] = 0x3FF;  // row (5 + 1023) & 511
  EXPECT_EQ(render(5), std::vector<u8>(320, u8(row_index((5 + 0x3FF) & 511))));
}

TEST_F(VdpRender, TwoCellVerticalScroll) {
  v->reg[11] = 0x04;
  for (int i = 0; i < 40; ++i) v->vsram[i] = u16(i * 5);
  set_hscroll(v.get(), 0, 3, 3);  // cell edges fall inside the 16-pixel strips
  fill_plane(kPlaneA, 64, 64, [](int, int cy) { return name(kRowTile, cy & 3); });
  EXPECT_EQ(render(2), expected(320, [](int x) { return row_index(2 + (2 * (x >> 4)) * 5); }));
  fill_plane(kPlaneA, 64, 64, [](int, int) { return 0; });
  fill_plane(kPlaneB, 64, 64, [](int, int cy) { return name(kRowTile, cy & 3); });
  EXPECT_EQ(render(2),
            expected(320, [](int x) { return row_index(2 + (2 * (x >> 4) + 1) * 5); }));
  // 32-cell mode uses the first 16 column pairs.
  v->reg[12] = 0x00;
  EXPECT_EQ(render(2),
            expected(256, [](int x) { return row_index(2 + (2 * (x >> 4) + 1) * 5); }));
}

TEST_F(VdpRender, WindowSides) {
  fill_plane(kPlaneA, 64, 64, [](int, int) { return name(3); });
  fill_plane(kWindow, 64, 32, [](int, int) { return name(5, 2); });
  struct Case {
    u8 r17, r18;
    int line;
    int from, to;  // window pixels
  };
  const Case cases[] = {
      {0x85, 0x00, 10, 80, 320}, {0x05, 0x00, 10, 0, 80},  {0x00, 0x03, 23, 0, 320},
      {0x00, 0x03, 24, 0, 0},    {0x00, 0x83, 24, 0, 320}, {0x00, 0x83, 23, 0, 0},
      {0x9F, 0x00, 0, 0, 0},     {0x1F, 0x00, 0, 0, 320},  {0x85, 0x83, 100, 0, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.r17) << " " << int(c.r18) << std::dec
                                    << " line " << c.line);
    v->reg[17] = c.r17;
    v->reg[18] = c.r18;
    EXPECT_EQ(render(c.line),
              expected(320, [&](int x) { return x >= c.from && x < c.to ? 37 : 3; }));
  }
}

TEST_F(VdpRender, WindowRowStrideFollowsTheMode) {
  v->reg[18] = 0x1F;  // window on every line
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide);
    const int ww = wide ? 64 : 32;
    std::memset(v->vram + kWindow, 0, 0x1000);
    v->reg[12] = wide ? 0x81 : 0x00;
    put_name(v.get(), kWindow, ww, 1, 1, name(6, 1));
    const std::vector<u8> line = render(9);
    EXPECT_EQ(line, expected(wide ? 320 : 256, [](int x) { return x >= 8 && x < 16 ? 22 : 0; }));
  }
}

TEST_F(VdpRender, ExtraColumnsAreNeverWindow) {
  vdp_set_extra_width(16);
  v->reg[17] = 0x1F;
  fill_plane(kPlaneA, 64, 64, [](int, int) { return name(3); });
  fill_plane(kWindow, 64, 32, [](int, int) { return name(5, 2); });
  EXPECT_EQ(vdp_output_width(v.get()), 352);
  EXPECT_EQ(render(0), expected(352, [](int i) { return i >= 16 && i < 336 ? 37 : 3; }));
}

// Table bases that run past the end of VRAM wrap to its start.
TEST_F(VdpRender, NameTableAddressesWrapAt64K) {
  struct Case {
    const char* what;
    u8 r2, r3, r4, r16, r12, r17;
    int line;
    u16 vs_a, vs_b;
    u32 names;  // where the line's name row lands after wrapping
    int cells, width;
    u8 want;
  };
  const Case cases[] = {
      {"plane B reg 4 = 7, 128 x 128", 0x00, 0x00, 0x07, 0x33, 0x81, 0x00, 0, 0, 320, 0x0800, 40, 320, 22},
      {"plane A reg 2 = $38, 128 x 128", 0x38, 0x00, 0x00, 0x33, 0x81, 0x00, 0, 320, 0, 0x0800, 40, 320, 22},
      {"window $3E, 40-cell", 0x00, 0x3E, 0x00, 0x11, 0x81, 0x1F, 130, 0, 0, 0x0000, 40, 320, 22},
      {"window $3F, 40-cell", 0x00, 0x3F, 0x00, 0x11, 0x81, 0x1F, 130, 0, 0, 0x0000, 40, 320, 22},
      {"window $3F, 32-cell", 0x00, 0x3F, 0x00, 0x11, 0x00, 0x1F, 130, 0, 0, 0x0000, 32, 256, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto w = make_vdp();
    w->reg[1] = 0x40;
    w->reg[2] = c.r2;
    w->reg[3] = c.r3;
    w->reg[4] = c.r4;
    w->reg[16] = c.r16;
    w->reg[12] = c.r12;
    w->reg[17] = c.r17;
    w->reg[13] = 0x2E;
    w->vsram[0] = c.vs_a;
    w->vsram[1] = c.vs_b;
    // Tile 0 must stay blank where it is not the name row itself.
    solid_tile(w.get(), 6, 6);
    for (int cx = 0; cx < c.cells; ++cx) poke16(w.get(), c.names + u32(cx) * 2, name(6, 1));
    IndexLine out;
    ASSERT_EQ(vdp_render_line(w.get(), c.line, out), c.width);
    EXPECT_EQ(std::vector<u8>(out, out + c.width), std::vector<u8>(size_t(c.width), c.want));
  }
}

TEST_F(VdpRender, InvalidPlaneSizeCodeIsThirtyTwoCells) {
  fill_plane(kPlaneA, 32, 64, [](int cx, int) { return name(kRamp, cx & 3); });
  set_hscroll(v.get(), 0, 256 + 3, 0);
  for (u8 code : {u8(0x00), u8(0x02), u8(0x20)}) {
    SCOPED_TRACE(int(code));
    v->reg[16] = code;
    EXPECT_EQ(render(0), expected(320, [](int x) { return ramp_index((x - 3) & 255); }));
  }
}

TEST_F(VdpRender, FlippedTiles) {
  for (int r = 0; r < 8; ++r) pattern_row(v.get(), 20, r, r == 0 ? 0x12345678 : 0x00000009);
  put_name(v.get(), kPlaneA, 64, 0, 0, name(20));
  put_name(v.get(), kPlaneA, 64, 1, 0, name(20, 0, false, true));
  put_name(v.get(), kPlaneA, 64, 2, 0, name(20, 0, false, false, true));
  put_name(v.get(), kPlaneA, 64, 3, 0, name(20, 0, false, true, true));
  std::vector<u8> line0 = render(0), line7 = render(7);
  const std::vector<u8> head0 = {1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 6, 5, 4, 3, 2, 1,
                                 0, 0, 0, 0, 0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<u8> head7 = {0, 0, 0, 0, 0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0,
                                 1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(std::vector<u8>(line0.begin(), line0.begin() + 32), head0);
  EXPECT_EQ(std::vector<u8>(line7.begin(), line7.begin() + 32), head7);
}

TEST_F(VdpRender, InterlaceModeTwo) {
  v->reg[12] = 0x87;
  v->reg[11] = 0x03;
  // 64-byte patterns of 16 rows: tile 2 has row r in colour (r % 15) + 1,
  // tile 3 is the ramp.
  for (int r = 0; r < 16; ++r) {
    pattern_row(v.get(), 2, r, 0x11111111u * u32(r % 15 + 1), 64);
    pattern_row(v.get(), 3, r, 0x12345678, 64);
  }
  for (int e = 0; e < 240; ++e) set_hscroll(v.get(), e, u16(e * 2 + 1), 0);
  fill_plane(kPlaneA, 64, 64, [](int, int cy) { return name(2, cy & 3); });
  // Output line 21: rows use line + VS in 16-line cells (cell row 1, fine 5).
  EXPECT_EQ(render(21), std::vector<u8>(320, u8(16 + 6)));
  v->vsram[0] = 16;
  EXPECT_EQ(render(21), std::vector<u8>(320, u8(32 + 6)));
  v->vsram[0] = 0;
  // Output lines 2i and 2i + 1 both use H-scroll entry i. Tile $403 is tile 3:
  // only index bits 9-0 reach the 16-bit pattern address.
  fill_plane(kPlaneA, 64, 64, [](int cx, int) { return name(cx & 1 ? 0x403 : 3, cx & 3); });
  for (int line : {20, 21}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(render(line), expected(320, [](int x) { return ramp_index((x - 21) & 511); }));
  }
  // Sprites count from Y = 256 in output lines and are 16 lines per cell.
  fill_plane(kPlaneA, 64, 64, [](int, int) { return 0; });
  put_sprite(v.get(), kSat, 0, 256 + 21, 0, 0, 0, name(2, 1), 128 + 40);
  EXPECT_EQ(render(20)[40], 0);
  EXPECT_EQ(render(21)[40], 16 + 1);
  EXPECT_EQ(render(35)[40], 16 + 15);  // row 14
  EXPECT_EQ(render(36)[40], 16 + 1);   // row 15
  EXPECT_EQ(render(37)[40], 0);
}

TEST_F(VdpRender, OutputGeometryAndBars) {
  v->reg[7] = 9;
  fill_plane(kPlaneA, 64, 64, [](int, int) { return name(3); });
  vdp_set_extra_width(16);
  EXPECT_EQ(vdp_set_min_width(400), 400);
  EXPECT_EQ(vdp_output_width(v.get()), 400);
  EXPECT_EQ(vdp_active_width(v.get()), 320);
  EXPECT_EQ(render(0), expected(400, [](int i) { return i < 24 || i >= 376 ? 9 : 3; }));
  EXPECT_EQ(vdp_set_black_bars(5), 1);
  EXPECT_EQ(render(0), expected(400, [](int i) { return i < 24 || i >= 376 ? 192 : 3; }));
  v->reg[1] = 0;  // display off: bars stay, the span is backdrop
  EXPECT_EQ(render(0), expected(400, [](int i) { return i < 24 || i >= 376 ? 192 : 9; }));
  // Extra width is limited so the line never exceeds 512 pixels.
  vdp_set_extra_width(1000);
  EXPECT_EQ(vdp_output_width(v.get()), 512);
  v->reg[12] = 0;
  EXPECT_EQ(vdp_output_width(v.get()), 512);
  EXPECT_EQ(vdp_active_width(v.get()), 256);
  vdp_set_extra_width(-40);
  EXPECT_EQ(vdp_output_width(v.get()), 400);
  EXPECT_EQ(vdp_set_min_width(900), 512);
  EXPECT_EQ(vdp_set_min_width(-3), 0);
  EXPECT_EQ(vdp_output_width(v.get()), 256);
}

TEST_F(VdpRender, PlaneBDiagnosticMarksLeftEdge) {
  vdp_set_plane_b_diag(1);
  v->reg[11] = 0x03;
  set_hscroll(v.get(), 0, 0, 100);  // B uses entry 0 on every line
  set_hscroll(v.get(), 5, 0, 7);
  fill_plane(kPlaneA, 64, 64, [](int, int) { return name(3); });
  EXPECT_EQ(render(5), expected(320, [](int x) { return x == 100 ? 3 + 64 : 3; }));
}

// The fast renderer against the plain model, over random machine states:
// random VRAM, every register byte, raw VSRAM words and output options;
// once for each vector level this CPU offers.
class VdpRenderModel : public vdpt::AtVectorLevel {};

INSTANTIATE_TEST_SUITE_P(Levels, VdpRenderModel, testing::ValuesIn(vdpt::kVectorLevels));

TEST_P(VdpRenderModel, RandomStatesMatchThePlainModel) {
  std::mt19937 rng(20261214 + GetParam());
  auto state = std::make_unique<VdpState>();
  auto model = std::make_unique<VdpState>();
  IndexLine fast, slow;
  int lines_checked = 0, overflow_lines = 0, collision_lines = 0;
  for (int round = 0; round < 160; ++round) {
    vdp_reset(state.get());
    for (auto& b : state->vram) b = u8(rng());
    for (auto& w : state->vsram) w = u16(rng());
    for (auto& r : state->reg) r = u8(rng());
    state->reg[1] |= (rng() % 8) ? 0x40 : 0;
    if (rng() % 2) state->reg[12] &= ~0x06;  // interlace mode 2 in a quarter of rounds
    // Make busy sprite lines: a chain through the table with Y in view.
    if (rng() % 3) {
      const u32 sat = (u32(state->reg[5]) * 0x200) & 0xFFFF;
      const int n = int(rng() % 100);
      for (int i = 0; i < n; ++i) {
        const u32 e = sat + u32(i) * 8;
        const int y = 128 + int(rng() % 250) + ((state->reg[12] & 6) == 6 ? 128 : 0);
        state->vram[e & 0xFFFF] = u8(y >> 8);
        state->vram[(e + 1) & 0xFFFF] = u8(y);
        state->vram[(e + 3) & 0xFFFF] = u8(rng() % 16 ? i + 1 : rng());
        state->vram[(e + 6) & 0xFFFF] = u8(rng() % 2);
        if (rng() % 16 == 0) state->vram[(e + 7) & 0xFFFF] = 0;  // X = 0 or 256
      }
    }
    vdpref::Options o;
    if (rng() % 3 == 0) o.extra = int(rng() % 140) - 10;
    if (rng() % 4 == 0) o.min_width = int(rng() % 520);
    o.black_bars = int(rng() % 2);
    o.plane_b_diag = rng() % 6 == 0;
    o.limit_off = rng() % 5 == 0;
    vdp_set_extra_width(o.extra);
    o.min_width = vdp_set_min_width(o.min_width);
    vdp_set_black_bars(o.black_bars);
    vdp_set_plane_b_diag(o.plane_b_diag);
    vdp_set_sprite_limit_off(o.limit_off);
    for (int k = 0; k < 12; ++k) {
      const int line = int(rng() % 512);
      state->sprite_overflow = state->sprite_collision = 0;
      const vdpref::LinePair p = vdpref::render_both(state.get(), model.get(), line, o, fast, slow);
      ASSERT_EQ(p.fast_width, p.model_width);
      ASSERT_TRUE(p.pixels_equal) << "round " << round << " line " << line;
      ASSERT_TRUE(p.state_equal) << "round " << round << " line " << line;
      overflow_lines += state->sprite_overflow;
      collision_lines += state->sprite_collision;
      ++lines_checked;
    }
  }
  vdp_set_extra_width(0);
  vdp_set_min_width(0);
  vdp_set_black_bars(0);
  vdp_set_plane_b_diag(0);
  vdp_set_sprite_limit_off(0);
  // The states must really exercise the sprite limits and collisions.
  EXPECT_GT(overflow_lines, 20);
  EXPECT_GT(collision_lines, 100);
  EXPECT_EQ(lines_checked, 160 * 12);
}

// What a line takes from the registers is kept from line to line. Any
// register changed between two lines (through the control port or straight
// in the record), an output option set, a record replaced whole or reset
// must show on the next line exactly as the plain model draws it.
class VdpRenderBetweenLines : public testing::Test {
 protected:
  void SetUp() override {
    reset_output_options();
    v = make_vdp();
    model = make_vdp();
    std::mt19937 rng(3301);
    // Half the pixels transparent, so the backdrop shows too.
    for (auto& b : v->vram) b = u8(rng() & rng());
    for (auto& w : v->vsram) w = u16(rng() & 0x3FF);
    standard_layout(v.get());
    v->reg[7] = 21;
    v->reg[17] = 0x8A;  // window right of x = 160
    // Two sprite tables ($BC00 and $B400), each a column of 32-line
    // sprites down the whole picture, at different places.
    for (int i = 0; i < 8; ++i) {
      put_sprite(v.get(), kSat, i, 128 + 32 * i, 3, 3, i < 7 ? i + 1 : 0, name(5 + i), 128 + 100);
      put_sprite(v.get(), 0xB400, i, 128 + 32 * i, 1, 3, i < 7 ? i + 1 : 0, name(9 + i), 128 + 230);
    }
  }
  void TearDown() override { reset_output_options(); }
  // Renders `line` (which primes whatever is kept), applies `change`, and
  // checks the same line against the model; returns whether the change
  // altered the line at all.
  bool check_change(int line, const std::function<void()>& change, const vdpref::Options& o) {
    IndexLine before, fast, slow;
    const int w0 = vdp_render_line(v.get(), line, before);
    change();
    const vdpref::LinePair p = vdpref::render_both(v.get(), model.get(), line, o, fast, slow);
    EXPECT_EQ(p.fast_width, p.model_width);
    EXPECT_TRUE(p.pixels_equal);
    return w0 != p.fast_width || std::memcmp(before, fast, size_t(w0)) != 0;
  }
  std::unique_ptr<VdpState> v, model;
};

TEST_F(VdpRenderBetweenLines, EveryRegisterChangeShowsOnTheNextLine) {
  // The bits flipped in each register; registers the picture depends on
  // must change the line.
  struct Case {
    int reg;
    u8 flip;
    bool shows;
  };
  const Case cases[] = {
      {0, 0x10, false},  {1, 0x40, true},   {2, 0x08, true},   {3, 0x04, true},   {4, 0x01, true},
      {5, 0x04, true},   {6, 0xFF, false},  {7, 0x09, true},   {8, 0xFF, false},  {9, 0xFF, false},
      {10, 0x3F, false}, {11, 0x03, true},  {11, 0x04, true},  {12, 0x01, true},  {12, 0x06, true},
      {12, 0x08, true},  {13, 0x01, true},  {14, 0xFF, false}, {15, 0x7F, false}, {16, 0x01, true},
      {16, 0x10, true},  {17, 0x80, true},  {17, 0x03, true},  {18, 0x85, true},  {19, 0xFF, false},
      {20, 0xFF, false}, {21, 0xFF, false}, {22, 0xFF, false}, {23, 0xFF, false},
  };
  for (const bool port : {false, true}) {
    int line = 40;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "register " << c.reg << " ^ " << int(c.flip)
                                      << (port ? " by the port" : " in the record"));
      const u8 value = u8(v->reg[c.reg] ^ c.flip);
      const bool changed = check_change(line,
                                        [&] {
                                          if (port && c.reg < 24) {
                                            set_reg(v.get(), c.reg, value);
                                          } else {
                                            v->reg[c.reg] = value;
                                          }
                                        },
                                        {});
      if (c.shows) {
        EXPECT_TRUE(changed);
      }
      // And back, on the next line.
      check_change(line + 1, [&] { v->reg[c.reg] = u8(value ^ c.flip); }, {});
      line += 3;
    }
  }
}

TEST_F(VdpRenderBetweenLines, OutputOptionsShowOnTheNextLine) {
  vdpref::Options o;
  EXPECT_TRUE(check_change(
      10, [&] { vdp_set_extra_width(o.extra = 24); }, o));
  EXPECT_TRUE(check_change(
      11, [&] { o.min_width = vdp_set_min_width(420); }, o));
  EXPECT_TRUE(check_change(
      12, [&] { vdp_set_black_bars(o.black_bars = 1); }, o));
  v->reg[11] = 0x03;
  EXPECT_TRUE(check_change(
      13, [&] { vdp_set_plane_b_diag(o.plane_b_diag = 1); }, o));
  EXPECT_TRUE(check_change(
      14, [&] { vdp_set_extra_width(o.extra = 0); }, o));
}

TEST_F(VdpRenderBetweenLines, ReplacedOrResetRecordShowsOnTheNextLine) {
  // Another machine state loaded byte for byte: other registers and tables.
  auto other = make_vdp();
  std::mt19937 rng(3302);
  for (auto& b : other->vram) b = u8(rng() & rng());
  standard_layout(other.get(), false);
  other->reg[2] = 0x20;
  other->reg[11] = 0x07;
  other->reg[16] = 0x13;
  other->reg[18] = 0x83;
  EXPECT_TRUE(check_change(60, [&] { std::memcpy(v.get(), other.get(), sizeof(VdpState)); }, {}));
  EXPECT_TRUE(check_change(61, [&] { vdp_reset(v.get()); }, {}));
  EXPECT_TRUE(check_change(62, [&] { std::memcpy(v.get(), other.get(), sizeof(VdpState)); }, {}));
}
