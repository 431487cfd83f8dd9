// The continue and level-select screens: answers, the continues text, the
// pointer, the level chosen and its clamp, agreement with the 68000 code.
#include <gtest/gtest.h>

#include "game/flow/routines.h"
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
