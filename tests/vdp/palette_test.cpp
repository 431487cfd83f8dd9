#include <gtest/gtest.h>

#include <cstring>

#include "runtime/vdp/vdp_render_internal.h"
#include "tests/vdp/vdp_test_util.h"

using namespace vdpt;

TEST(Palette, CramWordsToArgb) {
  struct Case {
    u16 cram;
    u32 normal, shadow, highlight;
  };
  const Case cases[] = {
      {0x0EEE, 0xFFFFFFFF, 0xFF828282, 0xFFFFFFFF}, {0x0000, 0xFF000000, 0xFF000000, 0xFF828282},
      {0x000E, 0xFFFF0000, 0xFF820000, 0xFFFF8282}, {0x0E00, 0xFF0000FF, 0xFF000082, 0xFF8282FF},
      {0x00E0, 0xFF00FF00, 0xFF008200, 0xFF82FF82}, {0x0642, 0xFF315777, 0xFF1B3147, 0xFF929DAE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cram);
    palette_update(nullptr, 17, c.cram);
    EXPECT_EQ(g_palette.argb[17], c.normal);
    EXPECT_EQ(g_palette.argb[17 + 64], c.shadow);
    EXPECT_EQ(g_palette.argb[17 + 128], c.highlight);
  }
}

TEST(Palette, IndexOutsideCramIsIgnored) {
  PaletteTable before = g_palette;
  palette_update(nullptr, 64, 0x0EEE);
  palette_update(nullptr, -1, 0x0EEE);
  palette_update(nullptr, 200, 0x0EEE);
  EXPECT_EQ(std::memcmp(&before, &g_palette, sizeof(before)), 0);
}

TEST(Palette, CramPortStoreReachesTheTable) {
  auto v = make_vdp();
  v->cram_changed = palette_update;
  command(v.get(), kCramWrite, 0x007E);
  vdp_data_write(v.get(), 0xF00E);  // stored as $000E
  EXPECT_EQ(g_palette.argb[63], 0xFFFF0000u);
  EXPECT_EQ(g_palette.argb[127], 0xFF820000u);
}

TEST(Palette, MapLineThroughTable) {
  palette_update(nullptr, 1, 0x0EEE);
  palette_update(nullptr, 2, 0x000E);
  g_palette.argb[kPaletteBlackBar] = kPaletteOpaqueBlack;
  const u8 in[5] = {1, 2, 65, 130, kPaletteBlackBar};
  u32 out[6] = {0, 0, 0, 0, 0, 0x12345678};
  palette_map_line(in, out, 5);
  EXPECT_EQ(out[0], 0xFFFFFFFFu);
  EXPECT_EQ(out[1], 0xFFFF0000u);
  EXPECT_EQ(out[2], 0xFF828282u);
  EXPECT_EQ(out[3], 0xFFFF8282u);
  EXPECT_EQ(out[4], 0xFF000000u);
  EXPECT_EQ(out[5], 0x12345678u);  // beyond the width: untouched
}

// The palette stage at each vector level this CPU offers (a level it lacks
// is reported as skipped).
class PaletteLevel : public vdpt::AtVectorLevel {};

INSTANTIATE_TEST_SUITE_P(Levels, PaletteLevel, testing::ValuesIn(vdpt::kVectorLevels));

// The palette stage against g_palette as it stands: every index value,
// every width from 0 to a whole line (the vector steps and the tail after
// them), input and output at odd offsets, and nothing written past the
// width.
static void expect_table_lookup() {
  alignas(64) u8 in[kVdpLinePixels + 8];
  alignas(64) u32 out[kVdpLinePixels + 16];
  u32 seed = 99;
  for (u8& b : in) {
    seed = seed * 1103515245u + 12345u;
    b = u8(seed >> 16);
  }
  for (int i = 0; i < 256; ++i) in[i] = u8(i);
  for (int width = 0; width <= kVdpLinePixels; width += (width < 72 ? 1 : 37)) {
    for (int off = 0; off < 2; ++off) {
      SCOPED_TRACE(testing::Message() << "width " << width << " offset " << off);
      for (u32& o : out) o = 0x12345678u;
      palette_map_line(in + off, out + off, width);
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(out[off + x], g_palette.argb[in[off + x]]) << "pixel " << x;
      for (int x = width; x < kVdpLinePixels + 16 - off; ++x) ASSERT_EQ(out[off + x], 0x12345678u);
      if (off) {
        ASSERT_EQ(out[0], 0x12345678u);
      }
    }
  }
  // A width past a whole line maps a whole line only.
  for (u32& o : out) o = 0x12345678u;
  palette_map_line(in, out, kVdpLinePixels + 5);
  EXPECT_EQ(out[kVdpLinePixels - 1], g_palette.argb[in[kVdpLinePixels - 1]]);
  EXPECT_EQ(out[kVdpLinePixels], 0x12345678u);
}

// Any table, including one no CRAM word could give.
TEST_P(PaletteLevel, MapLineIsTheTableLookup) {
  for (int i = 0; i < 256; ++i) g_palette.argb[i] = 0xFF000000u ^ (u32(i) * 0x9E3779B1u);
  expect_table_lookup();
}

// Tables built from CRAM words, which the vector lookups serve from the
// byte planes while the table is the one the planes were made for; a table
// entry written directly afterwards must still be honoured.
TEST_P(PaletteLevel, MapLineFromCramColours) {
  struct Case {
    const char* name;
    u32 seed;
    int overwritten;  // index written directly after the CRAM words, or -1
  };
  const Case cases[] = {
      {"random colours", 5, -1},
      {"all components at every value", 0, -1},
      {"colour entry overwritten", 11, 37},
      {"highlight entry overwritten", 12, 130},
      {"black bar overwritten", 13, kPaletteBlackBar},
      {"unused index written", 14, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(g_palette.argb, 0, sizeof g_palette.argb);
    u32 seed = c.seed;
    for (int i = 0; i < 64; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Seed 0: colour i has red i & 7, green i >> 3 and blue (i + 3) & 7.
      const u16 word =
          c.seed ? u16(seed >> 16) : u16((i & 7) << 1 | (i >> 3) << 5 | ((i + 3) & 7) << 9);
      palette_update(nullptr, i, word);
    }
    g_palette.argb[kPaletteBlackBar] = kPaletteOpaqueBlack;
    if (c.overwritten < 0) {
      ASSERT_EQ(std::memcmp(g_palette.argb, g_palette_planes.argb, sizeof g_palette.argb), 0)
          << "the planes no longer describe the table";
    } else {
      g_palette.argb[c.overwritten] = 0x80402010u;
    }
    expect_table_lookup();
  }
}

// Each byte of an output pixel comes from its own plane and brightness
// row: one colour per case, seen at each brightness and at the black bar
// and past it, in every position of a 64-pixel step.
TEST_P(PaletteLevel, EachComponentAndBrightnessInItsPlace) {
  struct Case {
    int index;
    u16 cram;
  };
  const Case cases[] = {
      {0, 0x0002},  {1, 0x0020},  {15, 0x0200}, {16, 0x0E00}, {31, 0x00E0},
      {32, 0x000E}, {47, 0x0C6A}, {48, 0x0246}, {63, 0x0ECA},
  };
  std::memset(g_palette.argb, 0, sizeof g_palette.argb);
  for (int i = 0; i < 64; ++i) palette_update(nullptr, i, 0);
  g_palette.argb[kPaletteBlackBar] = kPaletteOpaqueBlack;
  for (const Case& c : cases) palette_update(nullptr, c.index, c.cram);
  alignas(64) u8 in[kVdpLinePixels];
  alignas(64) u32 out[kVdpLinePixels];
  for (const Case& c : cases) {
    for (int shift = 0; shift < 64; shift += 9) {
      SCOPED_TRACE(testing::Message() << "colour " << c.index << " at " << shift);
      const u8 kinds[5] = {u8(c.index), u8(c.index + 64), u8(c.index + 128), kPaletteBlackBar,
                           u8(c.index + 193 > 255 ? 255 : c.index + 193)};
      for (int x = 0; x < kVdpLinePixels; ++x) in[x] = kinds[(x + shift) % 5];
      palette_map_line(in, out, 320);
      for (int x = 0; x < 320; ++x) ASSERT_EQ(out[x], g_palette.argb[in[x]]) << "pixel " << x;
    }
  }
}
