// VDP set-up and the register shadow routines: their port words, what they
// leave in VDP memory and the shadow, their charges, and agreement with
// their 68000 code in the interpreter.
#include "runtime/bus/bus_access.h"
#include "tests/game/video_util.h"

namespace {

constexpr u32 kFont = 0x073C08;
constexpr u32 kPalettes = 0x074C28;

constexpr u8 kDefaults[19] = {0x14, 0x74, 0x30, 0x2C, 0x07, 0x5E, 0x00, 0x00, 0x00, 0x00,
                              0x01, 0x00, 0x81, 0x2E, 0x00, 0x02, 0x11, 0x00, 0xFF};

u8 font_byte(u32 i) { return u8(i * 7 + (i >> 5) + 1); }
u16 palette_word(u32 line, u32 colour) { return u16((line * 0x321 + colour * 0x0123) & 0x0FFF); }

FixtureImage setup_image() {
  FixtureImage img = vt::code_image();
  for (u32 i = 0; i < 128 * 32; ++i) img.put8(kFont + i, font_byte(i));
  for (u32 line = 0; line < 4; ++line)
    for (u32 c = 0; c < 16; ++c) img.put16(kPalettes + 32 * line + 2 * c, palette_word(line, c));
  return img;
}

TEST(VideoSetup, SetupVdpConfiguresTheVdpAndMatchesItsCode) {
  vt::load(setup_image());
  // Registers and memory the set-up must set, clear or leave alone.
  for (u32 n = 0; n < 24; ++n) vt::vdp().reg[n] = 0;
  for (u32 n = 0; n < 19; ++n) dh::set_ram8(0xFF0014 + n, 0xCC);
  dh::set_ram16(0xFF0356, 0);
  std::memset(vt::vdp().vram, 0x5A, sizeof vt::vdp().vram);
  for (u32 i = 0; i < 40; ++i) vt::vdp().vsram[i] = u16(0x100 + i);
  for (u32 i = 0; i < 64; ++i) vt::vdp().cram[i] = 0x0EEE;
  const u32 mark = vt::event_mark();
  const dh::Outcome o = dh::run(0x000E90, &game::setup_vdp);
  EXPECT_EQ(o.difference, "");

  const VdpState& v = vt::vdp();
  for (u32 n = 0; n < 19; ++n) {
    EXPECT_EQ(v.reg[n], kDefaults[n]) << "register " << n;
    EXPECT_EQ(dh::ram8(0xFF0014 + n), kDefaults[n]) << "shadow " << n;
  }
  EXPECT_EQ(dh::ram16(0xFF0356), 64);
  EXPECT_EQ(dh::ram16(0xFF0358), 64);
  // The font's DMA left its length and source in registers 19-23.
  EXPECT_EQ(v.reg[19], 0x00);
  EXPECT_EQ(v.reg[20], 0x08);
  EXPECT_EQ(v.reg[21], u8(kFont >> 1));
  EXPECT_EQ(v.reg[22], u8(kFont >> 9));
  EXPECT_EQ(v.reg[23], u8(kFont >> 17));
  for (u32 a = 0; a < 0x10000; ++a) {
    const bool font = a >= 0xA000 && a < 0xB000;
    ASSERT_EQ(v.vram[a], font ? font_byte(a - 0xA000) : 0) << std::hex << "VRAM $" << a;
  }
  for (u32 line = 0; line < 4; ++line)
    for (u32 c = 0; c < 16; ++c) EXPECT_EQ(v.cram[16 * line + c], palette_word(line, c) & 0x0EEE);
  EXPECT_EQ(v.vsram[0], 0);
  EXPECT_EQ(v.vsram[1], 0);
  for (u32 i = 2; i < 40; ++i) EXPECT_EQ(v.vsram[i], 0x100 + i);
  // One blank sprite pending.
  EXPECT_EQ(dh::ram16(0xFF0330), 1);
  EXPECT_EQ(dh::ram32(0xFF035A), 0u);

  // Port words: the register loop first, then the fill with increment 1,
  // the font with increment 2, the palettes and the scroll entries.
  const std::vector<u32> w = vt::run_words(mark);
  ASSERT_GE(w.size(), 19u);
  for (u32 n = 0; n < 19; ++n) EXPECT_EQ(w[n], 0x8000u | n << 8 | kDefaults[n]) << n;
  const std::vector<u32> fill(w.begin() + 19, w.begin() + 26);
  EXPECT_EQ(fill, (std::vector<u32>{0x93FF, 0x94FF, 0x9780, 0x8F01, 0x4000, 0x0080, vt::data(0)}));
  EXPECT_EQ(w[26], 0x8F02u);  // the font's transfer sets 2 again
  // Entry 0 of the H-scroll table and of VSRAM, for plane A, B and the
  // window base (which counts as plane A).
  const std::vector<u32> tail(w.end() - 18, w.end());
  EXPECT_EQ(tail, (std::vector<u32>{0x7800, 0x0002, vt::data(0), 0x4000, 0x0010, vt::data(0),
                                    0x7802, 0x0002, vt::data(0), 0x4002, 0x0010, vt::data(0),
                                    0x7800, 0x0002, vt::data(0), 0x4000, 0x0010, vt::data(0)}));
  // Saved registers come back.
  for (int r = 2; r <= 5; ++r) EXPECT_EQ(o.native->regs.d[r], 0x11111111u * u32(r + 1));
  EXPECT_EQ(o.native->regs.a[2], 0x00FF4200u);
  EXPECT_EQ(o.native->regs.a[3], 0x00FF4300u);
}

TEST(VideoSetup, SetupVdpChargesItsOwnInstructionsPlusItsCallees) {
  vt::load(setup_image());
  // setup_vdp 3,280; dma_fill_vram 418; wait_dma_done 64; load_font 126 with
  // load_tiles' DMA path 336 and dma_to_vram's VRAM path 596; four
  // load_palette_line 672; three set_hscroll 232 (none for plane B's base
  // is 236: one of them) and three set_vscroll; sprite_list_reset 116; and
  // 80 for each of the six set_auto_increment calls.
  const u32 expected = 3280 + 418 + 64 + 126 + 336 + 596 + 4 * 672 + (232 + 236 + 232) +
                       (172 + 176 + 172) + 116 + 6 * 80;
  EXPECT_EQ(vt::charges(&game::setup_vdp), expected);
}

// Changes register 4's shadow byte when the last shadow byte is stored, i.e.
// after the immediate stores and before the register loop reads them back.
void change_shadow_after_stores(u32 address, u8, u32) {
  if ((address & 0xFFFFFF) == 0xFF0026) mem_poke8(0xFF0018, 0x05);
}

TEST(VideoSetup, RegisterLoopReadsTheShadowBackFromRam) {
  vt::load(setup_image());
  const u32 mark = vt::event_mark();
  bus_set_write_observer(&change_shadow_after_stores);
  vt::charges(&game::setup_vdp);
  bus_set_write_observer(nullptr);
  EXPECT_EQ(vt::vdp().reg[4], 0x05);
  EXPECT_EQ(vt::port_words(mark)[4], 0x8405u);
  EXPECT_EQ(dh::ram8(0xFF0018), 0x05);
}

TEST(VideoSetup, ModeRoutinesChangeOnlyRegisterTwelveThroughTheShadow) {
  struct Case {
    NativeRoutine routine;
    u32 entry;
    u8 shadow_before;
    u16 word;
    u8 shadow_after;
  };
  const Case kCases[] = {
      {&game::set_mode_32_cells, 0x0010E2, 0x8F, 0x8C0E, 0x0E},
      {&game::set_mode_40_cells, 0x001100, 0x0E, 0x8C8F, 0x8F},
      {&game::set_mode_32_cells, 0x0010E2, 0x81, 0x8C00, 0x00},
      {&game::set_mode_32_cells, 0x0010E2, 0x00, 0x8C00, 0x00},
      {&game::set_mode_40_cells, 0x001100, 0x08, 0x8C89, 0x89},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "shadow $" << int(c.shadow_before));
    vt::load(vt::code_image());
    dh::set_ram8(0xFF0020, c.shadow_before);
    const u32 mark = vt::event_mark();
    const dh::Outcome o = dh::run(c.entry, c.routine);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(vt::run_words(mark), std::vector<u32>{c.word});
    EXPECT_EQ(dh::ram8(0xFF0020), c.shadow_after);
    EXPECT_EQ(vt::vdp().reg[12], c.shadow_after);
    EXPECT_EQ(o.native->regs.a[0], 0xFF0020u);
    EXPECT_EQ(o.native->regs.d[0], 0x11110000u | c.word);
    vt::load(vt::code_image());
    dh::set_ram8(0xFF0020, c.shadow_before);
    EXPECT_EQ(vt::charges(c.routine), 84u);
  }
}

TEST(VideoSetup, AutoIncrementUsesOnlyTheLowByte) {
  vt::load(vt::code_image());
  const u32 mark = vt::event_mark();
  const dh::Outcome o = vt::both(0x00116C, &game::set_auto_increment, {0x12345678});
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(dh::ram8(0xFF0023), 0x78);
  EXPECT_EQ(vt::run_words(mark), std::vector<u32>{0x8F78});
  EXPECT_EQ(vt::vdp().reg[15], 0x78);
  EXPECT_EQ(o.native->regs.d[0], 0x12348F78u);
  EXPECT_EQ(vt::call(&game::set_auto_increment, {1}), 80u);
}

}  // namespace
