// The picture screens: what each draws and loads, the wait of 751 frames,
// Start (not C) ending it, the songs and hooks, agreement with the 68000
// code.
#include <gtest/gtest.h>

#include "game/flow/routines.h"
#include "runtime/bus/machine_record.h"
#include "tests/game/support/flow_fixture.h"

namespace {

struct Screen {
  const char* name;
  u32 entry;
  NativeRoutine native;
  u32 picture_x, picture_w, picture_h, first_tile_word;
  u32 palette, palette_line;
  u32 caption, caption_row;
  u32 song;           // 0: none
  u32 ticks_address;  // the FrameHook's call count, 0 when the hook is not set
};

const Screen kScreens[] = {
    {"pre-game", 0x00AD30, &game::pregame_screen, 6, 21, 14, 0x2010, 0x06BC58, 1, 0x0B3FFD, 17, 0, 0},
    {"game over", 0x00AAEE, &game::game_over_screen, 3, 34, 28, 0x0010, 0x064538, 0, 0x0B3F85, 2,
     0x035687, ff::kMusicTicks},
    {"ending", 0x00AC20, &game::ending_screen, 6, 19, 14, 0x0010, 0x0623D8, 0, 0x0B3F96, 18, 0x02782C,
     ff::kMusicFrameHooks},
};

// The image with recognisable palettes and a two-digit caption.
FixtureImage screen_image(const Screen& s) {
  FixtureImage img = ff::image();
  for (u32 i = 0; i < 16; ++i) {
    img.put16(s.palette + 2 * i, u16(0x0222 + 2 * i));
    img.put16(0x059B18 + 2 * i, u16(0x0444 + 2 * i));
  }
  img.put_text(s.caption, "42F");
  return img;
}

void load_screen(const Screen& s) {
  ff::load(screen_image(s));
  dh::set_ram32(ff::kFrameHook, 0x00E862);  // the title's hook, still installed
  dh::set_ram32(ff::kScreenExitCode, 1);    // a Start left over from the title
}

TEST(FlowPictures, NoInputEndsAfter751Passes) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(s.name);
    load_screen(s);
    const dh::Outcome o = dh::run(s.entry, s.native);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(dh::ram32(ff::kFrames), 751u);
    EXPECT_EQ(dh::ram32(ff::kScreenExitCode), 0u);
    EXPECT_EQ(dh::ram32(ff::kInputHook), 0x00E870u);
    EXPECT_EQ(dh::ram32(ff::kFontTileBase), 0x560u);
    EXPECT_EQ(dh::ram32(ff::kTextPalette), 3u);
    EXPECT_EQ(dh::ram32(ff::kBlankCalls), 2u);
    EXPECT_EQ(dh::ram32(ff::kClearCalls), 2u);
    // The picture: consecutive tile words from the first, row by row.
    EXPECT_EQ(ff::cell(0xC000, s.picture_x, 0), s.first_tile_word);
    EXPECT_EQ(ff::cell(0xC000, s.picture_x + s.picture_w - 1, s.picture_h - 1),
              s.first_tile_word + s.picture_w * s.picture_h - 1);
    EXPECT_EQ(ff::cell(0xC000, s.picture_x + s.picture_w, 0), 0u);
    // The caption on plane B from column 2, with the font palette line 3.
    EXPECT_EQ(ff::row_text(0xE000, 2, s.caption_row, 2, 0x560), "42");
    EXPECT_EQ(ff::cell(0xE000, 2, s.caption_row) & 0xE000, 0xE000);
    // The picture's palette and the font's.
    EXPECT_EQ(g_machine.vdp.cram[16 * s.palette_line + 1], 0x0224);
    EXPECT_EQ(g_machine.vdp.cram[48 + 2], 0x0448);
    // Songs and hooks: the pre-game screen leaves the title's hook alone,
    // the others tick their song every frame and remove the hook at the end.
    if (s.song) {
      EXPECT_EQ(dh::ram32(0xFF9D1E), s.song);
      EXPECT_EQ(dh::ram32(0xFF9D22), 1u);
      EXPECT_EQ(dh::ram32(ff::kFrameHook), 0u);
      EXPECT_EQ(dh::ram32(s.ticks_address), 751u);
    } else {
      EXPECT_EQ(dh::ram32(ff::kFrameHook), 0x00E862u);
      EXPECT_EQ(dh::ram32(ff::kMusicFrameHooks), 751u);
    }
    if (s.entry != 0x00AAEE) {
      EXPECT_EQ(dh::ram8(ff::kModeShadow), 0x81u);  // mode untouched
    }
  }
}

TEST(FlowPictures, StartEndsTheScreenAndButtonCDoesNot) {
  struct Case {
    std::initializer_list<std::pair<u16, u16>> pad;
    u32 frames, code;
  };
  const Case kCases[] = {
      {{{10, ff::kStart}}, 10, 1},
      {{{5, ff::kC}, {8, 0}, {20, ff::kStart}}, 20, 1},
      {{{5, ff::kC}}, 751, 5},
      // Start held while C is pressed: the hook sets 1, then 5.
      {{{3, ff::kStart}, {4, ff::kStart | ff::kC}, {30, ff::kStart}}, 3, 1},
      {{{1, ff::kUp}, {2, ff::kLeft}, {751, ff::kStart}}, 751, 1},
  };
  for (const Screen& s : kScreens) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << s.name << " " << c.frames);
      load_screen(s);
      ff::pad_script(c.pad);
      const dh::Outcome o = dh::run(s.entry, s.native);
      EXPECT_EQ(o.difference, "");
      EXPECT_EQ(dh::ram32(ff::kFrames), c.frames);
      EXPECT_EQ(dh::ram32(ff::kScreenExitCode), c.code);
    }
  }
}

TEST(FlowPictures, GameOverDrawsIn40CellsWithPlaneBShifted) {
  const Screen& s = kScreens[1];
  load_screen(s);
  dh::set_ram8(ff::kModeShadow, 0x00);
  g_machine.vdp.reg[12] = 0x00;
  ff::pad_script({{2, ff::kStart}});
  const dh::Outcome o = dh::run(s.entry, s.native);
  EXPECT_EQ(o.difference, "");
  // Plane B's scroll entry 0 holds -4; the routine ends in the 32-cell mode.
  EXPECT_EQ(ff::vram16(0xB802), 0xFFFCu);
  EXPECT_EQ(dh::ram8(ff::kModeShadow), 0x00u);
  EXPECT_EQ(g_machine.vdp.reg[12], 0x00u);
  EXPECT_EQ(dh::ram32(ff::kMusicTicks), 2u);
}

}  // namespace
