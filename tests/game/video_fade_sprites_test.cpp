// Palette fade steps and the sprite list: what reaches CRAM and the sprite
// table, the RAM state they keep, their charges, and agreement with their
// 68000 code. Also the sprite list's capacity guard.
#include "tests/game/video_util.h"

namespace {

constexpr u32 kBlue = 0xFF0028, kGreen = 0xFF00A8, kRed = 0xFF0128;
constexpr u32 kBlueStep = 0xFF01A8, kGreenStep = 0xFF0228, kRedStep = 0xFF02A8;
constexpr u32 kFirst = 0xFF0328, kLast = 0xFF032A, kStepsLeft = 0xFF032C;

void fade_range(u32 first, u32 last, u32 steps) {
  dh::set_ram16(kFirst, u16(first));
  dh::set_ram16(kLast, u16(last));
  dh::set_ram16(kStepsLeft, u16(steps));
}

u16 colour_word(u32 b, u32 g, u32 r) { return u16((b & 7) << 9 | (g & 7) << 5 | (r & 7) << 1); }

TEST(VideoFade, FadesALineFromBlackToItsTargetOverTheSteps) {
  vt::load(vt::code_image());
  // Line 1 (colours 16-31) from black to target colours in eight steps of
  // an eighth of the target level each.
  for (u32 i = 16; i < 32; ++i) {
    const u32 b = i & 7, g = (i * 3) & 7, r = (i * 5) & 7;
    dh::set_ram16(kBlueStep + 2 * i, u16(b * 0x20));
    dh::set_ram16(kGreenStep + 2 * i, u16(g * 0x20));
    dh::set_ram16(kRedStep + 2 * i, u16(r * 0x20));
  }
  fade_range(16, 31, 8);
  for (u32 i = 0; i < 64; ++i) vt::vdp().cram[i] = 0x0EEE;
  for (u32 step = 1; step <= 8; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    const u32 mark = vt::event_mark();
    const dh::Outcome o = dh::run(0x0016A4, &game::palette_fade_step);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native->regs.d[0], 1u);
    EXPECT_EQ(dh::ram16(kStepsLeft), 8 - step);
    const std::vector<u32> w = vt::run_words(mark);
    ASSERT_EQ(w.size(), 3u + 16u);
    EXPECT_EQ(w[0], 0x8F02u);
    EXPECT_EQ(w[1], 0xC020u);
    EXPECT_EQ(w[2], 0x0000u);
    for (u32 i = 16; i < 32; ++i) {
      // Level after this step: step x target x $20; the screen shows its
      // high byte's low three bits.
      const u32 b = (step * (i & 7) * 0x20) >> 8, g = (step * ((i * 3) & 7) * 0x20) >> 8,
                r = (step * ((i * 5) & 7) * 0x20) >> 8;
      EXPECT_EQ(vt::vdp().cram[i], colour_word(b, g, r)) << "colour " << i;
    }
    EXPECT_EQ(vt::vdp().cram[15], 0x0EEE);
    EXPECT_EQ(vt::vdp().cram[32], 0x0EEE);
  }
  for (u32 i = 16; i < 32; ++i)
    EXPECT_EQ(vt::vdp().cram[i], colour_word(i & 7, (i * 3) & 7, (i * 5) & 7)) << i;
  // The fade is over: the next call does nothing and returns 0.
  const u32 mark = vt::event_mark();
  const dh::Outcome o = dh::run(0x0016A4, &game::palette_fade_step);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native->regs.d[0], 0u);
  EXPECT_TRUE(vt::port_words(mark).empty());
  EXPECT_EQ(dh::ram16(kStepsLeft), 0);
}

TEST(VideoFade, RangesAndChargesOfOneStep) {
  struct Case {
    u32 first, last, steps;
    u32 colours;  // colours written
    u32 charge;   // own charges; set_auto_increment's 80 come on top when a step runs
  };
  const Case kCases[] = {
      {0, 63, 0, 0, 194},
      {5, 5, 3, 1, 498 + 416},
      {0, 63, 1, 64, 498 + 416 * 64},
      {9, 4, 2, 0, 442},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.first << "-" << c.last << " steps " << c.steps);
    vt::load(vt::code_image());
    for (u32 i = 0; i < 64; ++i) {
      dh::set_ram16(kBlue + 2 * i, u16(0x0100 * (i & 7)));
      dh::set_ram16(kBlueStep + 2 * i, 0x0100);
      dh::set_ram16(kGreenStep + 2 * i, 0x0080);
      dh::set_ram16(kRedStep + 2 * i, 0xFF00);  // fades down
    }
    fade_range(c.first, c.last, c.steps);
    const WorkRam before = g_work_ram;
    const u32 mark = vt::event_mark();
    const dh::Outcome o = dh::run(0x0016A4, &game::palette_fade_step);
    EXPECT_EQ(o.difference, "");
    const std::vector<u32> w = vt::run_words(mark);
    if (c.steps == 0) {
      EXPECT_TRUE(w.empty());
      EXPECT_EQ(o.native->regs.d[0], 0u);
      // Nothing of the fade state changed (the stack below A7 aside).
      EXPECT_EQ(std::memcmp(before.bytes, g_work_ram.bytes, 0xF000), 0);
    } else {
      EXPECT_EQ(o.native->regs.d[0], 1u);
      EXPECT_EQ(dh::ram16(kStepsLeft), c.steps - 1);
      ASSERT_EQ(w.size(), 3u + c.colours);
      EXPECT_EQ(w[1], 0xC000u + 2 * c.first);
      for (u32 k = 0; k < c.colours; ++k) {
        const u32 i = c.first + k;
        EXPECT_EQ(dh::ram16(kBlue + 2 * i), u16(0x0100 * (i & 7) + 0x100));
        EXPECT_EQ(dh::ram16(kRed + 2 * i), 0xFF00);
        EXPECT_EQ(w[3 + k], vt::data(colour_word(((i & 7) + 1) & 7, 0, 7)));
      }
    }
    vt::load(vt::code_image());
    fade_range(c.first, c.last, c.steps);
    EXPECT_EQ(vt::charges(&game::palette_fade_step), c.charge + (c.steps ? 80 : 0));
  }
}

TEST(VideoFade, OnlyLevelBitsEightToTenReachTheScreenAndLevelsWrap) {
  vt::load(vt::code_image());
  dh::set_ram16(kBlue + 2 * 7, 0x0780);
  dh::set_ram16(kBlueStep + 2 * 7, 0x0080);  // to $0800: intensity 0
  dh::set_ram16(kGreen + 2 * 7, 0xFFC0);
  dh::set_ram16(kGreenStep + 2 * 7, 0x0140);  // wraps to $0100: intensity 1
  dh::set_ram16(kRed + 2 * 7, 0x0E00);
  fade_range(7, 7, 1);
  const dh::Outcome o = dh::run(0x0016A4, &game::palette_fade_step);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram16(kBlue + 14), 0x0800);
  EXPECT_EQ(dh::ram16(kGreen + 14), 0x0100);
  EXPECT_EQ(vt::vdp().cram[7], colour_word(0, 1, 6));
}

TEST(VideoFade, ColoursBeyondSixtyThreeAreNeitherSteppedNorWritten) {
  struct Case {
    u32 first, last;
    u32 colours;  // colours written
  };
  const Case kCases[] = {{64, 70, 0}, {62, 200, 2}, {0, 0xFFFF, 64}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.first << "-" << c.last);
    vt::load(vt::code_image());
    for (u32 a = kBlue; a < kFirst; a += 2) dh::set_ram16(a, 0x0100);
    fade_range(c.first, c.last, 1);
    const WorkRam before = g_work_ram;
    const u32 mark = vt::event_mark();
    vt::charges(&game::palette_fade_step);
    EXPECT_EQ(vt::port_words(mark).size(), 3u + c.colours);
    // Each level array holds 64 colours; what lies past the last one (the
    // next array, the range words, the rest of RAM) is not stepped.
    for (u32 i = 0; i < 64; ++i) {
      const bool stepped = i >= c.first && i <= c.last;
      ASSERT_EQ(dh::ram16(kBlue + 2 * i), stepped ? 0x0200 : 0x0100) << i;
      ASSERT_EQ(dh::ram16(kGreen + 2 * i), stepped ? 0x0200 : 0x0100) << i;
      ASSERT_EQ(dh::ram16(kRed + 2 * i), stepped ? 0x0200 : 0x0100) << i;
    }
    EXPECT_EQ(std::memcmp(before.bytes + (kBlueStep & 0xFFFF),
                          g_work_ram.bytes + (kBlueStep & 0xFFFF), kStepsLeft - kBlueStep),
              0);
    EXPECT_EQ(std::memcmp(before.bytes + 0x0330, g_work_ram.bytes + 0x0330, 0xF000 - 0x0330), 0);
    EXPECT_EQ(dh::ram16(kStepsLeft), 0);
  }
}

// ---- Sprite list ------------------------------------------------------------

constexpr u32 kList = 0xFF035A, kNext = 0xFF05DA, kCount = 0xFF0330;

TEST(VideoSprites, AddStoresTheEntryFromItsArguments) {
  vt::load(vt::code_image());
  dh::set_ram32(kNext, kList + 8);
  dh::set_ram16(kCount, 1);
  // x -16, y 0, size $105, tile $8123, link $1FF; the link's high word is
  // not all zero, which only the word-sized mask leaves in D1.
  const dh::Outcome o =
      vt::both(0x001C6C, &game::sprite_list_add, {0xFFFFFFF0, 0, 0x105, 0xABCD8123, 0x00A701FF});
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram16(kList + 8), 128);
  EXPECT_EQ(dh::ram16(kList + 10), 0x05FF);
  EXPECT_EQ(dh::ram16(kList + 12), 0x8123);
  EXPECT_EQ(dh::ram16(kList + 14), 112);
  EXPECT_EQ(dh::ram32(kNext), kList + 16);
  EXPECT_EQ(dh::ram16(kCount), 2);
  EXPECT_EQ(o.native->regs.d[2], 0x33333333u);
  EXPECT_EQ(o.native->regs.d[3], 0x44444444u);
  EXPECT_EQ(o.native->regs.a[1], 0xABCD8123u);
  EXPECT_EQ(o.native->regs.d[0], 0x00000500u);
  EXPECT_EQ(o.native->regs.d[1], 0x00A705FFu);
  // x and y are read as words (12 each) and the link is masked with
  // ANDI.W (8); the four MOVEA.L abs.L,A0 take 20 each.
  EXPECT_EQ(vt::call(&game::sprite_list_add, {1, 2, 3, 4, 5}), 448u);
  EXPECT_EQ(o.native_cycles, 448u);
  EXPECT_EQ(o.path_cycles, s64(o.native_cycles));
}

TEST(VideoSprites, ResetThenFlushUploadsOneBlankEntry) {
  vt::load(vt::code_image());
  dh::set_ram32(kList, 0x11223344);
  dh::set_ram32(kList + 4, 0x55667788);
  dh::set_ram32(kNext, 0xFF0400);
  for (u32 a = 0xBC00; a < 0xBC20; ++a) vt::vdp().vram[a] = 0x77;
  dh::Outcome o = dh::run(0x001B50, &game::sprite_list_reset);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.path_cycles, s64(o.native_cycles));
  EXPECT_EQ(dh::ram32(kList), 0u);
  EXPECT_EQ(dh::ram32(kList + 4), 0u);
  EXPECT_EQ(dh::ram16(kCount), 1);
  EXPECT_EQ(dh::ram32(kNext), 0xFF0400u);  // not the reset's business
  const u32 mark = vt::event_mark();
  o = dh::run(0x001DC8, &game::sprite_list_flush);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.path_cycles, s64(o.native_cycles));
  EXPECT_EQ(vt::run_words(mark), (std::vector<u32>{0x8F02, 0x7C00, 0x0002, vt::data(0), vt::data(0),
                                                   vt::data(0), vt::data(0)}));
  for (u32 a = 0xBC00; a < 0xBC08; ++a) EXPECT_EQ(vt::vdp().vram[a], 0);
  EXPECT_EQ(vt::vdp().vram[0xBC08], 0x77);
  EXPECT_EQ(dh::ram16(kCount), 0);
  EXPECT_EQ(dh::ram32(kNext), kList);
  vt::load(vt::code_image());
  EXPECT_EQ(vt::charges(&game::sprite_list_reset), 116u);
  EXPECT_EQ(vt::charges(&game::sprite_list_flush), 240u + 250u + 80u);
}

TEST(VideoSprites, EmptyFlushTouchesNothing) {
  vt::load(vt::code_image());
  dh::set_ram32(kNext, 0xFF0500);
  const u32 mark = vt::event_mark();
  const dh::Outcome o = dh::run(0x001DC8, &game::sprite_list_flush);
  EXPECT_EQ(o.difference, "");
  EXPECT_TRUE(vt::port_words(mark).empty());
  EXPECT_EQ(o.path_cycles, s64(o.native_cycles));
  EXPECT_EQ(dh::ram32(kNext), 0xFF0500u);
  EXPECT_EQ(vt::charges(&game::sprite_list_flush), 42u);
}

TEST(VideoSprites, AddsThenFlushUploadInListOrder) {
  vt::load(vt::code_image());
  dh::set_ram32(kNext, kList);
  dh::set_ram16(kCount, 0);
  for (u32 a = 0xBC00; a < 0xBC20; ++a) vt::vdp().vram[a] = 0x77;
  vt::call(&game::sprite_list_add, {10, 20, 0x0F, 0x2345, 1});
  vt::call(&game::sprite_list_add, {300, 200, 0x05, 0x8001, 0});
  const u32 mark = vt::event_mark();
  const dh::Outcome o = dh::run(0x001DC8, &game::sprite_list_flush);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(vt::run_words(mark),
            (std::vector<u32>{0x8F02, 0x7C00, 0x0002, vt::data(148), vt::data(0x0F01),
                              vt::data(0x2345), vt::data(138), vt::data(328), vt::data(0x0500),
                              vt::data(0x8001), vt::data(428)}));
  EXPECT_EQ(vt::vram16(0xBC00), 148);
  EXPECT_EQ(vt::vram16(0xBC0E), 428);
  EXPECT_EQ(vt::vdp().vram[0xBC10], 0x77);
  EXPECT_EQ(dh::ram16(kCount), 0);
  EXPECT_EQ(dh::ram32(kNext), kList);
  EXPECT_EQ(vt::vdp().reg[15], 2);
}

// The flush's loop is a DBF on D0's low word: it ends with that word at
// $FFFF and the high word as it was, and each entry costs 250.
TEST(VideoSprites, FlushLoopCountsDownTheLowWordOnly) {
  vt::load(vt::code_image());
  dh::set_ram32(kNext, kList);
  dh::set_ram16(kCount, 3);
  const dh::Outcome o = dh::run(0x001DC8, &game::sprite_list_flush);
  EXPECT_EQ(o.difference, "");
  // The high word is set_auto_increment's argument, 2 as a long.
  EXPECT_EQ(o.native->regs.d[0], 0x0000FFFFu);
  EXPECT_EQ(o.native_cycles, 240u + 3 * 250u + 80u);
  EXPECT_EQ(o.path_cycles, s64(o.native_cycles));
}

TEST(VideoSprites, AddBeyondTheEightiethEntryWritesNothing) {
  vt::load(vt::code_image());
  dh::set_ram32(kNext, kList);
  dh::set_ram16(kCount, 0);
  for (u32 k = 0; k < 80; ++k) vt::call(&game::sprite_list_add, {k, k + 1, 5, 0x100 + k, k + 1});
  EXPECT_EQ(dh::ram16(kCount), 80);
  EXPECT_EQ(dh::ram32(kNext), kNext);  // just past the last entry
  EXPECT_EQ(dh::ram16(kList + 8 * 79 + 4), 0x100 + 79);
  // The 81st and 82nd adds leave all of RAM outside the stack as it was:
  // the write pointer, the count and whatever follows the list.
  dh::set_ram32(kNext + 4, 0xCAFEF00D);
  const WorkRam before = g_work_ram;
  const u32 sp = g_regs.a[7];
  EXPECT_EQ(vt::call(&game::sprite_list_add, {1, 2, 3, 4, 5}), 156u);
  vt::call(&game::sprite_list_add, {6, 7, 8, 9, 10});
  EXPECT_EQ(std::memcmp(before.bytes, g_work_ram.bytes, (sp - 64) & 0xFFFF), 0);
  EXPECT_EQ(dh::ram16(kCount), 80);
  EXPECT_EQ(dh::ram32(kNext), kNext);
  EXPECT_EQ(dh::ram32(kNext + 4), 0xCAFEF00Du);
  EXPECT_EQ(g_regs.d[2], 0x33333333u);
  EXPECT_EQ(g_regs.d[3], 0x44444444u);
  // The flush uploads exactly the 80 entries.
  for (u32 a = 0xBE80; a < 0xBE90; ++a) vt::vdp().vram[a] = 0x77;
  vt::charges(&game::sprite_list_flush);
  EXPECT_EQ(vt::vram16(0xBC00 + 8 * 79 + 4), 0x100 + 79);
  EXPECT_EQ(vt::vdp().vram[0xBE80], 0x77);
}

TEST(VideoSprites, AfterAResetTheEightiethAddStillFillsTheLastEntry) {
  vt::load(vt::code_image());
  dh::set_ram32(kNext, kList);
  vt::charges(&game::sprite_list_reset);
  // The first add overwrites the blank entry, so 80 adds fill the 80
  // entries while the count, which started at 1, stays at its cap of 80.
  for (u32 k = 0; k < 80; ++k) vt::call(&game::sprite_list_add, {k, k, 0, 0x200 + k, 0});
  EXPECT_EQ(dh::ram16(kCount), 80);
  EXPECT_EQ(dh::ram32(kNext), kNext);
  for (u32 k = 0; k < 80; ++k) ASSERT_EQ(dh::ram16(kList + 8 * k + 4), 0x200 + k) << k;
  // Further adds change nothing outside the stack.
  dh::set_ram32(kNext + 4, 0xCAFEF00D);
  const WorkRam before = g_work_ram;
  const u32 sp = g_regs.a[7];
  for (u32 k = 0; k < 5; ++k) vt::call(&game::sprite_list_add, {k, k, 0, 0x300 + k, 0});
  EXPECT_EQ(std::memcmp(before.bytes, g_work_ram.bytes, (sp - 64) & 0xFFFF), 0);
  // The flush uploads the 80 entries, the last one included, and no more.
  for (u32 a = 0xBC00; a < 0xBE90; ++a) vt::vdp().vram[a] = 0x77;
  vt::charges(&game::sprite_list_flush);
  EXPECT_EQ(vt::vram16(0xBC00 + 8 * 79 + 4), 0x200 + 79);
  EXPECT_EQ(vt::vram16(0xBC00 + 8 * 79 + 6), 128 + 79);
  EXPECT_EQ(vt::vdp().vram[0xBE80], 0x77);
  EXPECT_EQ(dh::ram16(kCount), 0);
}

TEST(VideoSprites, AddWithThePointerOutsideTheListWritesNothing) {
  vt::load(vt::code_image());
  dh::set_ram32(kNext, 0xFF8000);
  dh::set_ram16(kCount, 3);
  vt::call(&game::sprite_list_add, {1, 2, 3, 4, 5});
  EXPECT_EQ(dh::ram32(0xFF8000), 0u);
  EXPECT_EQ(dh::ram32(kNext), 0xFF8000u);
  EXPECT_EQ(dh::ram16(kCount), 3);
}

}  // namespace
