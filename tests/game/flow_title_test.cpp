// The title and options menu: starting a game, the options page and its
// three options, back to the title with C, the texts and modes left behind,
// agreement with the 68000 code.
#include <gtest/gtest.h>

#include "game/flow/routines.h"
#include "runtime/bus/machine_record.h"
#include "tests/game/support/flow_fixture.h"

namespace {

constexpr u32 kMusic = 0xFF5F02, kSfx = 0xFF9112, kLayout = 0xFF6020;

FixtureImage title_image() {
  FixtureImage img = ff::image();
  for (u32 t : {0x0B3EF5u, 0x0B3F01u, 0x0B3F08u, 0x0B3F11u, 0x0B3F18u, 0x0B3F25u, 0x0B3F2Fu, 0x0B3F38u})
    img.put_text(t, "F");
  img.put_text(0x0B3F53, "1F");
  img.put_text(0x0B3F58, "0F");
  img.put_text(0x0B3F5D, "5F");
  img.put_text(0x0B3F82, "8F");
  return img;
}

void load_title() {
  ff::load(title_image());
  dh::set_ram32(kMusic, 1);
  dh::set_ram32(kSfx, 1);
}

TEST(FlowTitle, StartOnTheFirstItemStartsTheGame) {
  load_title();
  ff::pad_script({{3, ff::kStart}});
  const dh::Outcome o = dh::run(0x009F8A, &game::title_menu_screen);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram32(ff::kFrames), 3u);
  EXPECT_EQ(dh::ram32(ff::kScreenExitCode), 2u);
  EXPECT_EQ(dh::ram32(ff::kMenuCursor), 0u);
  EXPECT_EQ(dh::ram32(ff::kBlankCalls), 2u);
  EXPECT_EQ(dh::ram32(ff::kClearCalls), 2u);
  EXPECT_EQ(dh::ram8(ff::kModeShadow), 0x00u);
  EXPECT_EQ(dh::ram32(ff::kFrameHook), 0x00E862u);
  EXPECT_EQ(dh::ram32(ff::kInputHook), 0x00E870u);
  EXPECT_EQ(dh::ram32(0xFF9D1E), 0x026260u);
  EXPECT_EQ(dh::ram32(0xFF9D22), 1u);
  EXPECT_EQ(dh::ram32(ff::kFontTileBase), 0x560u);
  EXPECT_EQ(dh::ram32(ff::kTextPalette), 3u);
  EXPECT_EQ(ff::cell(0xC000, 0, 0), 0x2010u);
  EXPECT_EQ(ff::cell(0xC000, 39, 27), 0x2010u + 1119);
  EXPECT_EQ(dh::ram32(0xFF73A4), 4u);
  // The cursor figure of the last frame: item 0 at x 44, y 126 + bob 0.
  EXPECT_EQ(ff::vram16(0xBC00), 126u + 128);
  EXPECT_EQ(ff::vram16(0xBC06), 44u + 128);
  EXPECT_EQ(ff::vram16(0xBC04), 0xC470u);
}

TEST(FlowTitle, OptionsPageSwitchesEachOptionAndCReturns) {
  load_title();
  ff::pad_script({{2, ff::kDown},   {3, 0},          {4, ff::kStart}, {5, 0},  {6, ff::kRight},
                  {7, 0},           {8, ff::kDown},  {9, 0},          {10, ff::kLeft},
                  {11, 0},          {12, ff::kDown}, {13, 0},         {14, ff::kRight},
                  {15, 0},          {16, ff::kC},    {17, 0},         {18, ff::kStart}});
  const dh::Outcome o = dh::run(0x009F8A, &game::title_menu_screen);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram32(ff::kFrames), 18u);
  EXPECT_EQ(dh::ram32(kMusic), 0u);
  EXPECT_EQ(dh::ram32(kSfx), 0u);
  EXPECT_EQ(dh::ram32(kLayout), 1u);
  EXPECT_EQ(dh::ram32(ff::kScreenExitCode), 2u);
  EXPECT_EQ(dh::ram32(0xFF9D1E), 0x026260u);  // the song was not restarted
  EXPECT_EQ(dh::ram8(ff::kModeShadow), 0x00u);
}

TEST(FlowTitle, OptionsPageShowsTheValues) {
  struct Case {
    u32 music, sfx, layout;
    const char *music_text, *sfx_text, *row14, *row16;
  };
  const Case kCases[] = {{1, 1, 0, "1", "1", "5", "8"}, {0, 1, 1, "0", "1", "8", "5"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.layout);
    load_title();
    dh::set_ram32(kMusic, c.music);
    dh::set_ram32(kSfx, c.sfx);
    dh::set_ram32(kLayout, c.layout);
    // Options, one frame there, then the run is left at the options page by
    // C and Start on the title.
    ff::pad_script({{1, ff::kDown}, {2, ff::kDown | ff::kStart}, {3, 0}, {5, ff::kC}, {6, 0},
                    {7, ff::kStart}});
    dh::set_ram32(ff::kMenuCursor, 0);
    const dh::Outcome o = dh::run(0x009F8A, &game::title_menu_screen);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(dh::ram32(kMusic), c.music);
    EXPECT_EQ(dh::ram32(kSfx), c.sfx);
    EXPECT_EQ(dh::ram32(kLayout), c.layout);
  }
}

}  // namespace
