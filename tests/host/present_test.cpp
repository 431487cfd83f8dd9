/*
 * Tests how a finished frame is laid out on screen. present_logical_size_compute gives the logical
 * size. present_plan_frame turns PresentInputs and a source rectangle into at most three
 * source-to-destination copies. window_plan picks the window scale and size, and video_env_config
 * reads the aspect from the environment. During a frame, present_line_written records each row's
 * width; present_frame_finish then sizes and blanks the frame and clears those records. Several
 * tests change shared globals (g_settings, g_present, g_spec, g_machine.vdp) and set some of them
 * back afterwards.
 */
#include "host/present.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "game/spec.h"
#include "host/color_model.h"
#include "host/settings.h"
#include "runtime/bus/machine_record.h"

namespace {

// Inputs fixed to hud_stretch 1, 40 HUD rows and an 8-column side crop. The logical size comes
// from a 224-row, non-interlaced frame: 320 at aspect 3 gives 398x224, and 256 at aspect 0 gives
// 320x224.
PresentInputs inputs(int aspect, int active, int menu, int frame_w) {
  PresentInputs in{};
  in.aspect = aspect;
  in.active_width = active;
  in.menu = menu;
  in.hud_stretch = 1;
  in.hud_rows = 40;
  in.side_crop = 8;
  int lw = 0, lh = 0;
  present_logical_size_compute(frame_w, 224, aspect, 0, &lw, &lh);
  in.logical_w = lw;
  in.logical_h = lh;
  in.frame_w = frame_w;
  in.frame_h = 224;
  return in;
}

// Compares all four fields, so a failure can print just the mismatching x and w.
bool same(const PresentRect& a, const PresentRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Up to three copies are expected; only the first count entries are compared.
struct PlanCase {
  const char* what;
  int aspect, active, menu, frame_w;
  int count;
  PresentCopy op[3];
};

// Worked numbers: a 256 playfield loses side_crop 8 on each side, leaving 240 columns stretched to
// 320. A 16:9 320 screen gets (398-320)/2 = 39 columns of bar on each side. Each bar is one edge
// column of the frame stretched, and the right bar starts at 39+320 = 359.
TEST(Present, CopyPlansForNativeCroppedWideAndMenus) {
  const PlanCase cases[] = {
      {"native 320 game screen: 1:1", 0, 320, 0, 320, 1,
       {{{0, 0, 320, 224}, {0, 0, 320, 224}}}},
      {"native 256 playfield: columns 8-247 fill 320", 0, 256, 0, 256, 1,
       {{{8, 0, 240, 224}, {0, 0, 320, 224}}}},
      {"native 256 menu: centred with 32-column edge bars", 0, 256, 1, 256, 3,
       {{{0, 0, 1, 224}, {0, 0, 32, 224}},
        {{255, 0, 1, 224}, {288, 0, 32, 224}},
        {{0, 0, 256, 224}, {32, 0, 256, 224}}}},
      {"16:9 320 screen: 39-column bars both sides", 3, 320, 0, 320, 3,
       {{{0, 0, 1, 224}, {0, 0, 39, 224}},
        {{319, 0, 1, 224}, {359, 0, 39, 224}},
        {{0, 0, 320, 224}, {39, 0, 320, 224}}}},
      {"16:9 256 playfield: cropped whatever hud_stretch says", 3, 256, 0, 256, 1,
       {{{8, 0, 240, 224}, {0, 0, 398, 224}}}},
      {"4:3 256 playfield: whole frame stretched", 1, 256, 0, 256, 1,
       {{{0, 0, 256, 224}, {0, 0, 299, 224}}}},
      {"4:3 320 screen: fitted without bars", 1, 320, 0, 320, 1,
       {{{0, 0, 320, 224}, {0, 0, 299, 224}}}},
  };
  for (const PlanCase& c : cases) {
    PresentPlan plan{};
    // The source rectangle is always the whole frame_w x 224 frame.
    present_plan_frame(&plan, inputs(c.aspect, c.active, c.menu, c.frame_w),
                       PresentRect{0, 0, c.frame_w, 224});
    ASSERT_EQ(plan.count, c.count) << c.what;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_TRUE(same(plan.op[i].src, c.op[i].src)) << c.what << " op " << i << " src x="
                                                     << plan.op[i].src.x << " w=" << plan.op[i].src.w;
      EXPECT_TRUE(same(plan.op[i].dst, c.op[i].dst)) << c.what << " op " << i << " dst x="
                                                     << plan.op[i].dst.x << " w=" << plan.op[i].dst.w;
    }
  }
}

// The upper 224-40 = 184 rows span the full width. The HUD band takes the centre 256 of 336
// columns, starting at (336-256)/2 = 40.
TEST(Present, HudBandNeedsAWideNon320FrameAndRows) {
  // 336 columns in 256 mode: playfield stretched over the top, the centre 256
  // columns of the bottom 40 rows over the rest.
  PresentInputs in = inputs(3, 256, 0, 336);
  PresentPlan plan{};
  present_plan_frame(&plan, in, PresentRect{0, 0, 336, 224});
  ASSERT_EQ(plan.count, 2);
  // Destination rows scale by logical_h/frame_h, which is 224/224 here, so f stays 184.
  const int f = 224 * 184 / 224;
  EXPECT_TRUE(same(plan.op[0].src, PresentRect{0, 0, 336, 184}));
  EXPECT_TRUE(same(plan.op[0].dst, PresentRect{0, 0, 398, f}));
  EXPECT_TRUE(same(plan.op[1].src, PresentRect{40, 184, 256, 40}));
  EXPECT_TRUE(same(plan.op[1].dst, PresentRect{0, f, 398, 224 - f}));

  in.hud_rows = 0;  // no band: the cropped copy
  present_plan_frame(&plan, in, PresentRect{0, 0, 336, 224});
  ASSERT_EQ(plan.count, 1);
  // Without a band, 8 columns are cropped from each side: 336-16 = 320.
  EXPECT_TRUE(same(plan.op[0].src, PresentRect{8, 0, 320, 224}));
}

// A zero-width or zero-height source yields no copies at all.
TEST(Present, EmptyFrameDrawsNothing) {
  PresentPlan plan{};
  present_plan_frame(&plan, inputs(3, 320, 0, 320), PresentRect{0, 0, 0, 224});
  EXPECT_EQ(plan.count, 0);
  present_plan_frame(&plan, inputs(0, 320, 0, 320), PresentRect{0, 0, 320, 0});
  EXPECT_EQ(plan.count, 0);
}

TEST(Present, LogicalSizes) {
  struct Case {
    int frame_w, frame_h, aspect, interlace;
    int w, h;
  };
  // 448 rows without interlace halve to 224 and keep 448 with it. Widths round to the nearest
  // column: 224*4/3 = 298.67 gives 299, and 240*16/9 = 426.67 gives 427. Aspect 0 always gives
  // 320, even for a 256 frame.
  const Case cases[] = {
      {320, 224, 0, 0, 320, 224}, {256, 224, 0, 0, 320, 224}, {320, 224, 3, 0, 398, 224},
      {320, 224, 1, 0, 299, 224}, {320, 448, 0, 0, 320, 224}, {320, 448, 0, 1, 320, 448},
      {320, 480, 3, 0, 427, 240}, {320, 240, 2, 0, 384, 240},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    present_logical_size_compute(c.frame_w, c.frame_h, c.aspect, c.interlace, &w, &h);
    EXPECT_EQ(w, c.w) << c.frame_h << " aspect " << c.aspect;
    EXPECT_EQ(h, c.h) << c.frame_h << " aspect " << c.aspect;
  }
  // Aspect 0 and a zero height both yield width 0.
  EXPECT_EQ(aspect_width_for_height_id(0, 224), 0);
  EXPECT_EQ(aspect_width_for_height_id(3, 0), 0);
}

TEST(Present, WindowPlanClampsAndFitsTheDesktop) {
  // The scale is capped at 8: 320*8 = 2560 by 224*8 = 1792.
  WindowPlan p = window_plan(12, 0, true, 4000, 4000);
  EXPECT_EQ(p.scale, 8);
  EXPECT_TRUE(p.report);  // 12 -> 8 is reported even though it fits
  EXPECT_EQ(p.w, 2560);
  EXPECT_EQ(p.h, 1792);

  // Scale 4 would be 1280 wide, over the 1000-column desktop, so it drops to 3: 960x672.
  p = window_plan(4, 0, true, 1000, 700);
  EXPECT_EQ(p.scale, 3);
  EXPECT_EQ(p.w, 960);
  EXPECT_EQ(p.h, 672);

  // Aspect 3 at scale 2: 398*2 = 796 by 448.
  p = window_plan(2, 3, false, 0, 0);  // no desktop check
  EXPECT_EQ(p.w, 796);
  EXPECT_EQ(p.h, 448);
  EXPECT_FALSE(p.report);

  // Even scale 1 is larger than 200x100, so the size is clipped to the desktop and the change is
  // reported.
  p = window_plan(0, 0, true, 200, 100);  // scale 0 acts as 1; clipped to the desktop
  EXPECT_EQ(p.scale, 1);
  EXPECT_EQ(p.w, 200);
  EXPECT_EQ(p.h, 100);
  EXPECT_TRUE(p.report);
}

TEST(Present, EnvironmentSelectsWidescreenAspect) {
  // Each part starts from settings_defaults, because video_env_config writes into g_settings.
  settings_defaults();
  setenv("QUARVEL_WIDESCREEN", "on", 1);
  unsetenv("QUARVEL_ASPECT");
  g_settings.hud_rows = 500;
  video_env_config();
  EXPECT_EQ(g_settings.aspect, 3);
  EXPECT_EQ(g_widescreen_flag, 1);
  EXPECT_EQ(g_present.widescreen_columns, 9);
  // A hud_rows of 500 is brought down to 224.
  EXPECT_EQ(g_settings.hud_rows, 224);
  unsetenv("QUARVEL_WIDESCREEN");

  // Cleared by hand before the part that expects the widescreen flag to be off.
  g_widescreen_flag = 0;
  settings_defaults();
  setenv("QUARVEL_ASPECT", "4x3", 1);
  video_env_config();
  EXPECT_EQ(g_settings.aspect, 1);
  EXPECT_EQ(g_widescreen_flag, 0);
  setenv("QUARVEL_ASPECT", "32:9", 1);
  settings_defaults();
  video_env_config();
  EXPECT_EQ(g_present.widescreen_columns, 16);
  unsetenv("QUARVEL_ASPECT");
}

int g_fake_menu = 0;
// The predicate's answer is whatever g_fake_menu holds at the moment it is called.
int fake_menu_screen() { return g_fake_menu; }

TEST(Present, MenuPredicateIsAskedWhenTheFrameIsPresented) {
  GameSpec spec = kGameSpec;
  spec.menu_screen_active = fake_menu_screen;
  g_spec = &spec;
  // The tick starts on a menu screen and leaves it: the presented frame is
  // no longer a menu, and the other way round.
  for (int before : {1, 0}) {
    g_fake_menu = before;
    // The sync happens while the menu value is still the old one. The check then shows that
    // present_inputs_now calls the predicate again instead of reusing what was synced.
    video_options_sync();
    g_fake_menu = !before;
    EXPECT_EQ(present_inputs_now().menu, !before) << before;
  }
  // With no predicate, menu is 0 whatever g_fake_menu says.
  spec.menu_screen_active = nullptr;
  g_fake_menu = 1;
  EXPECT_EQ(present_inputs_now().menu, 0);
  // Restored so later tests see the stock spec again.
  g_spec = &kGameSpec;
}

// The plan follows the frame being shown: a frame drawn 32 cells wide is
// laid out as one, although the VDP switched to 40 cells after its last
// line, and the other way round.
TEST(Present, ActiveWidthIsTheShownFrames) {
  std::vector<u32> fb(std::size_t(kFbStride) * kFbRows);
  for (const auto& c : {std::pair<int, u8>{256, 0x81}, std::pair<int, u8>{320, 0x00}}) {
    // Every row is recorded at one width, and the frame is finished before the register changes.
    for (int y = 0; y < 224; ++y) present_line_written(y, c.first);
    int w = 0, h = 0;
    ASSERT_EQ(present_frame_finish(fb.data(), kFbStride, kFbRows, &w, &h), 1);
    // The register changes only after the frame is finished; active_width must still follow the
    // recorded line widths.
    g_machine.vdp.reg[12] = c.second;
    EXPECT_EQ(present_inputs_now().active_width, c.first) << c.first;
  }
  // Reset so later tests do not inherit the changed register.
  g_machine.vdp.reg[12] = 0;
}

// Entries go up to index 511. Index 1 sets only red, so the low three bits are the red level. 73 =
// 1+8+64 gives level 1 in each channel (0x31 raw), and 292 = 4+32+256 gives level 4 in each.
TEST(ColorModel, ListedEntries) {
  ColorModel t;
  color_model_build(&t, kColorRaw, -1);
  EXPECT_EQ(t.entry[73], 0xFF313131u);
  EXPECT_EQ(t.entry[511], 0xFFFFFFFFu);
  EXPECT_EQ(t.entry[1], 0xFF310000u);  // the low index bits are red
  color_model_build(&t, kColorLinear, -1);
  EXPECT_EQ(t.entry[73], 0xFF1F1F1Fu);
  EXPECT_EQ(t.entry[292], 0xFF939393u);
  EXPECT_EQ(t.entry[0], 0xFF000000u);
  EXPECT_EQ(t.entry[511], 0xFFFFFFFFu);
  struct Display {
    int kind;
    u32 black, white;
  };
  const Display displays[] = {{kColorCrt, 0xFF191919u, 0xFFF9F9F9u},
                              {kColorTrinitron, 0xFF121212u, 0xFFFFFFFFu},
                              {kColorComposite, 0xFF272727u, 0xFFF6F6F6u}};
  for (const Display& d : displays) {
    color_model_build(&t, d.kind, -1);
    EXPECT_EQ(t.entry[0], d.black) << d.kind;
    EXPECT_EQ(t.entry[511], d.white) << d.kind;
  }
}

TEST(ColorModel, NamesNearestLevelsAndApply) {
  int kind = -1;
  EXPECT_TRUE(color_model_parse("trinitron", &kind));
  EXPECT_EQ(kind, kColorTrinitron);
  // Names match case-sensitively, and a null name is rejected.
  EXPECT_FALSE(color_model_parse("CRT", &kind));
  EXPECT_FALSE(color_model_parse(nullptr, &kind));
  EXPECT_EQ(dac_level_nearest(64), 1);   // 49 is nearer than 87
  EXPECT_EQ(dac_level_nearest(68), 1);   // exactly halfway between 49 and 87: the lower
  EXPECT_EQ(dac_level_nearest(69), 2);
  EXPECT_EQ(dac_level_nearest(255), 7);

  ColorModel t;
  // With width 2, height 2 and stride 4, only indices 0, 1, 4 and 5 are written. 0x40 = 64 snaps
  // to level 1, that is 0x31. Every output pixel gets alpha 0xFF.
  color_model_build(&t, kColorRaw, -1);
  // Two rows, stride 4: the pixel between levels snaps; alpha is dropped;
  // pixels beyond the width are left alone.
  u32 src[8] = {0x00404040u, 0xFFFF0000u, 0x12345678u, 0, 0xFF000000u, 0x00FFFFFFu, 0, 0};
  u32 dst[8] = {0, 0, 0, 0xDEADBEEFu, 0, 0, 0, 0xDEADBEEFu};
  color_model_apply(&t, src, dst, 2, 2, 4);
  EXPECT_EQ(dst[0], 0xFF313131u);
  EXPECT_EQ(dst[1], 0xFFFF0000u);
  EXPECT_EQ(dst[2], 0u);
  EXPECT_EQ(dst[3], 0xDEADBEEFu);
  EXPECT_EQ(dst[4], 0xFF000000u);
  EXPECT_EQ(dst[5], 0xFFFFFFFFu);
}

TEST(ColorModel, MatrixHelpers) {
  const Chromaticity srgb = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};
  Mat3 m = rgb_to_xyz_matrix(srgb);
  // The well-known sRGB to XYZ middle row (luminance weights).
  EXPECT_NEAR(m.m[1][0], 0.2126, 1e-3);
  EXPECT_NEAR(m.m[1][1], 0.7152, 1e-3);
  EXPECT_NEAR(m.m[1][2], 0.0722, 1e-3);
  Mat3 id = color_model_matrix(srgb, srgb);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(id.m[i][j], i == j ? 1.0 : 0.0, 1e-9);
  // Same white on both sides: the adaptation is the identity.
  Mat3 b = bradford_adapt(0.3127, 0.329, 0.3127, 0.329);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(b.m[i][j], i == j ? 1.0 : 0.0, 1e-9);
  EXPECT_EQ(srgb_encode8(0.0), 0);
  EXPECT_EQ(srgb_encode8(1.0), 255);
  // Values above 1.0 clamp to 255.
  EXPECT_EQ(srgb_encode8(2.0), 255);
}

// A frame's size comes from the lines it wrote, and whatever an earlier
// frame left inside that size is covered: right of a narrower line and in
// rows no line reached, opaque black.
TEST(PresentFrameFinish, TheFrameIsMadeOfItsOwnLines) {
  // Each band writes rows first..last at one width, with a per-row green value so stale pixels
  // stand out.
  struct Band {
    int first, last, width;
  };
  struct Case {
    const char* what;
    std::vector<Band> bands;
    int w, h;
  };
  const Case cases[] = {
      {"all 32 cells after a 40-cell frame", {{0, 223, 256}}, 256, 224},
      {"all 40 cells", {{0, 223, 320}}, 320, 224},
      {"32 cells, then 40 from line 100", {{0, 99, 256}, {100, 223, 320}}, 320, 224},
      {"40 cells, then 32 from line 100", {{0, 99, 320}, {100, 223, 256}}, 320, 224},
      {"224 rows after a 240-row frame", {{0, 223, 320}}, 320, 224},
      {"30 rows tall", {{0, 239, 256}}, 256, 240},
      {"interlaced", {{0, 447, 320}}, 320, 448},
      {"a row left out", {{0, 9, 320}, {11, 223, 320}}, 320, 224},
  };
  std::vector<u32> fb(std::size_t(kFbStride) * kFbRows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier frame's pixels everywhere.
    std::fill(fb.begin(), fb.end(), 0xFF123456u);
    std::vector<int> width(kFbRows, 0);
    for (const Band& b : c.bands)
      for (int y = b.first; y <= b.last; ++y) {
        for (int x = 0; x < b.width; ++x) fb[std::size_t(y) * kFbStride + x] = 0xFF00AA00u + u32(y);
        present_line_written(y, b.width);
        width[y] = b.width;
      }
    int w = -1, h = -1;
    // Width comes from the widest recorded line and height from the last recorded row plus one. A
    // skipped row still counts inside the height and is blanked.
    ASSERT_EQ(present_frame_finish(fb.data(), kFbStride, kFbRows, &w, &h), 1);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Pixels right of a row's own width, and rows never written, must be opaque black.
        const u32 want = x < width[y] ? 0xFF00AA00u + u32(y) : 0xFF000000u;
        ASSERT_EQ(fb[std::size_t(y) * kFbStride + x], want) << "x " << x << " y " << y;
      }
    // Outside the frame nothing is touched.
    if (h < kFbRows) {
      // These are the first pixels past the bottom and the right edge, which must still hold the
      // stale fill.
      EXPECT_EQ(fb[std::size_t(h) * kFbStride], 0xFF123456u);
    }
    EXPECT_EQ(fb[std::size_t(0) * kFbStride + w], 0xFF123456u);
  }
  // A pass that wrote no line (a replay without a picture) changes nothing;
  // the notes of one frame do not carry into the next.
  std::fill(fb.begin(), fb.end(), 0xFF123456u);
  int w = 7, h = 9;
  // With nothing recorded, present_frame_finish returns 0 and leaves both the outputs and the
  // buffer as they were.
  EXPECT_EQ(present_frame_finish(fb.data(), kFbStride, kFbRows, &w, &h), 0);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 9);
  EXPECT_EQ(fb[0], 0xFF123456u);
  present_line_written(0, 256);
  // Row -1, row kFbRows and width 0 are all ignored, so only row 0 at 256 counts, giving 256x1.
  present_line_written(-1, 320);
  present_line_written(kFbRows, 320);
  present_line_written(1, 0);
  ASSERT_EQ(present_frame_finish(fb.data(), kFbStride, kFbRows, &w, &h), 1);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 1);
}

}  // namespace
