#include <gtest/gtest.h>

#include "tests/vdp/vdp_test_util.h"

using namespace vdpt;

TEST(Palette, CramWordsToArgb) {
  struct Case {
    u16 cram;
    u32 normal, shadow, highlight;
  };
  const Case cases[] = {
      {0x0EEE, 0xFFFFFFFF, 0xFF828282, 0xFFFFFFFF},
      {0x0000, 0xFF000000, 0xFF000000, 0xFF828282},
      {0x000E, 0xFFFF0000, 0xFF820000, 0xFFFF8282},
      {0x0E00, 0xFF0000FF, 0xFF000082, 0xFF8282FF},
      {0x00E0, 0xFF00FF00, 0xFF008200, 0xFF82FF82},
      {0x0642, 0xFF315777, 0xFF1B3147, 0xFF929DAE},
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
