// The continue and level-select screens: answers, the continues text, the
// pointer, the level chosen and its clamp, agreement with the 68000 code.
#include <gtest/gtest.h>

#include "game/flow/routines.h"
#include "game/kit/gen.h"
#include "runtime/bus/machine_record.h"
#include "tests/game/support/flow_fixture.h"

namespace {

constexpr u32 kContinuesLeft = 0xFF6044;
constexpr u32 kLives0 = 0xFF8802;
constexpr u32 kScore0 = 0xFF883E;
constexpr u32 kContinueMark = 0xFF99B2;

FixtureImage continue_image() {
  FixtureImage img = ff::image();
  img.put_text(0x0B3F78, "2F");
  img.put_text(0x0B3F7B, "1F");
  img.put_text(0x0B3F7E, "0F");
  for (u32 text : {0x0B3F60u, 0x0B3F6Bu, 0x0B3F81u, 0x0B3F58u}) img.put_text(text, "F");
  return img;
}

TEST(FlowContinue, AnswersAndWhatTheyLeave) {
  struct Case {
    const char* name;
    s32 continues;
    s32 value;  // MenuValue on entry
    std::initializer_list<std::pair<u16, u16>> pad;
    u32 frames;
    bool first;  // continue (else give up)
    s32 continues_after, lives_after;
    const char* shown;  // continues text at (13, 1)
  };
  const Case kCases[] = {
      {"start on the first answer", 2, 0, {{3, ff::kStart}}, 3, true, 1, 2, "2"},
      {"right then start", 1, 0, {{2, ff::kRight}, {3, 0}, {4, ff::kStart}}, 4, false, -1, -1, "1"},
      {"right twice wraps back", 1, 0, {{2, ff::kRight}, {3, 0}, {4, ff::kRight}, {5, ff::kStart}}, 5,
       true, 0, 2, "1"},
      {"none left: the second answer is forced", 0, 0, {{2, ff::kStart}}, 2, false, -1, -1, "0"},
      {"none left: left and start in one change", 0, 0, {{2, ff::kStart | ff::kLeft}}, 2, true, -1, 2,
       "0"},
      {"start and left from the first: one more pass", 2, 0, {{2, ff::kStart | ff::kLeft}}, 3, false, -1,
       -1, "2"},
      {"a value of 3 becomes the first", 2, 3, {{1, ff::kStart}}, 1, true, 1, 2, "2"},
      {"a value of -2 becomes the second", 2, -2, {{1, ff::kStart}}, 1, false, -1, -1, "2"},
      {"C does not end it", 2, 0, {{1, ff::kC}, {2, 0}, {9, ff::kStart}}, 9, true, 1, 2, "2"},
      {"up and down change nothing shown", 2, 0, {{1, ff::kUp}, {2, ff::kDown}, {6, ff::kStart}}, 6, true,
       1, 2, "2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ff::load(continue_image());
    dh::set_ram32(kContinuesLeft, u32(c.continues));
    dh::set_ram32(ff::kMenuValue, u32(c.value));
    dh::set_ram32(kLives0, 0xFFFFFFFF);
    dh::set_ram32(kScore0, 777);
    dh::set_ram32(kContinueMark, 5);
    ff::pad_script(c.pad);
    const dh::Outcome o = dh::run(0x00A76E, &game::continue_screen);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(dh::ram32(ff::kFrames), c.frames);
    EXPECT_EQ(s32(dh::ram32(kContinuesLeft)), c.continues_after);
    EXPECT_EQ(s32(dh::ram32(kLives0)), c.lives_after);
    EXPECT_EQ(dh::ram32(kScore0), c.first ? 0u : 777u);
    EXPECT_EQ(dh::ram32(kContinueMark), c.first ? 0u : 5u);
    EXPECT_EQ(dh::ram32(ff::kScreenExitCode), 1u);
    EXPECT_EQ(dh::ram32(ff::kMenuValue), c.first ? 0u : 1u);
    EXPECT_EQ(ff::row_text(0xE000, 13, 1, 1, 1100), c.shown);
    EXPECT_EQ(dh::ram32(ff::kFrameHook), 0u);
    EXPECT_EQ(dh::ram32(ff::kInputHook), 0x00E870u);
    EXPECT_EQ(dh::ram32(ff::kMusicTicks), c.frames);
    EXPECT_EQ(dh::ram32(0xFF9D1E), 0x034E4Eu);
    EXPECT_EQ(dh::ram8(ff::kModeShadow), 0x00u);
    EXPECT_EQ(dh::ram32(ff::kFontTileBase), 1100u);
    EXPECT_EQ(dh::ram32(0xFF73A4), 4u);
  }
}

// The pointer of the last pass in the sprite table: three sprites at
// (100 + 50 v, 164 + bob) and their links 1, 2, 3.
TEST(FlowContinue, PointerSpritesFollowTheAnswer) {
  for (u32 v : {0u, 1u}) {
    SCOPED_TRACE(v);
    ff::load(continue_image());
    dh::set_ram32(kContinuesLeft, 2);
    dh::set_ram32(ff::kMenuValue, v);
    ff::pad_script({{1, ff::kStart}});
    const dh::Outcome o = dh::run(0x00A76E, &game::continue_screen);
    EXPECT_EQ(o.difference, "");
    const u32 x = 100 + 50 * v, y = 164;
    const u16 expected[3][4] = {{u16(y + 128), 0x0F01, 0xC3E8, u16(x + 128)},
                                {u16(y + 128), 0x0302, 0xC3F8, u16(x + 32 + 128)},
                                {u16(y + 32 + 128), 0x0C03, 0xC3FD, u16(x + 8 + 128)}};
    for (u32 s = 0; s < 3; ++s)
      for (u32 w = 0; w < 4; ++w)
        EXPECT_EQ(ff::vram16(0xBC00 + 8 * s + 2 * w), expected[s][w]) << "sprite " << s << " word " << w;
  }
}

}  // namespace

QVL_FIXTURE_BLOB(flow_select_stubs);

namespace {

constexpr u32 kLevelSelectValue = 0xFF5F2A;
constexpr u32 kLevelSelectRefresh = 0xFF602C;
constexpr u32 kLevelNumber = 0xFF9D12;
constexpr u32 kLevelResult = 0xFF601C;

FixtureImage select_image() {
  FixtureImage img = ff::image({{fixture_flow_select_stubs, fixture_flow_select_stubs_size}});
  for (u32 text : {0x0B4051u, 0x0B40C8u, 0x0B40CFu}) img.put8(text, 0);
  img.put_text(0x0B40D8, "  ");  // two spaces, then the terminating zero
  img.put8(0x0B40DA, 0);
  for (u32 text : {0x0B405Eu, 0x0B40A6u}) img.put_text(text, "F");
  return img;
}

// The stand-in hook ($00E8C4): Up +1, Down -1, Right +10, A asks for the
// heading, Start ends the screen. One pad event per pass of the loop.
TEST(FlowLevelSelect, ChosenLevelBecomesTheNext) {
  struct Case {
    const char* name;
    u32 level;
    std::initializer_list<std::pair<u16, u16>> pad;
    u32 next_level_number;  // LevelNumber on return (the next level - 1)
    const char* shown;      // the number at (19, 10)
  };
  const Case kCases[] = {
      {"ended at once", 7, {{1, ff::kStart}}, 6, "7"},
      {"up twice", 7, {{2, ff::kUp}, {3, 0}, {4, ff::kUp}, {5, 0}, {6, ff::kStart}}, 8, "9"},
      {"down below 1 holds at 1", 1, {{2, ff::kDown}, {3, 0}, {4, ff::kDown}, {6, ff::kStart}}, 0, "1"},
      {"above 12 holds at 12", 9, {{2, ff::kRight}, {4, ff::kStart}}, 11, "12"},
      // Down and Start in one change: the hook lowers the value after the
      // pass's test; the level is still the one shown.
      {"down with start at 1", 1, {{2, ff::kDown | ff::kStart}}, 0, "1"},
      // Right adds 10 with Start in the same change: 12 + 10 is never shown
      // nor chosen.
      {"right with start at 12", 12, {{2, ff::kRight | ff::kStart}}, 11, "12"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ff::load(select_image(), {0x002A70});
    dh::set_ram32(kLevelNumber, c.level);
    dh::set_ram32(0xFF8822, 1);
    dh::set_ram32(0xFF88B2, 1);
    ff::pad_script(c.pad);
    const u32 sp = g_regs.a[7];
    const dh::Outcome o = dh::run(0x00AE3A, &game::level_select_screen);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(dh::ram32(kLevelNumber), c.next_level_number);
    EXPECT_EQ(dh::ram32(kLevelResult), 1u);
    EXPECT_EQ(dh::ram32(0xFF8822), 0u);
    EXPECT_EQ(dh::ram32(0xFF88B2), 0u);
    EXPECT_EQ(dh::ram32(ff::kInputHook), 0x00E8C4u);
    EXPECT_EQ(ff::row_text(0xC000, 19, 10, u32(std::string(c.shown).size()), 0x560), c.shown);
    EXPECT_EQ(dh::ram8(ff::kModeShadow), 0x00u);
    EXPECT_EQ(dh::ram32(sp - 4), dh::kReturnAddress);
    // Both name tables filled: 41 x 29 cells, tile 0 on A, $4000 on B.
    EXPECT_EQ(ff::cell(0xE000, 40, 28), 0x4000u);
    EXPECT_EQ(ff::cell(0xE000, 41, 28), 0u);
  }
}

TEST(FlowLevelSelect, RefreshPrintsTheHeadingBeforeTheNumber) {
  ff::load(select_image(), {0x002A70});
  dh::set_ram32(kLevelNumber, 4);
  ff::pad_script({{2, ff::kA}, {5, ff::kStart}});
  const dh::Outcome o = dh::run(0x00AE3A, &game::level_select_screen);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram32(kLevelSelectRefresh), 0u);
  EXPECT_EQ(ff::row_text(0xC000, 18, 10, 2, 0x560), " 4");
}

}  // namespace
