// Scroll entries, the status waits, DMA transfers, the VRAM fill and the
// palette line load: port words in order, the VDP memory they reach, their
// charges, and agreement with their 68000 code.
#include "tests/game/video_util.h"

namespace {

// One case for set_hscroll or set_vscroll: the three arguments (base, index, value), the port
// words expected in order, and the charge expected from vt::call.
struct ScrollCase {
  u32 base, index, value;
  std::vector<u32> words;
  u32 charge;
};

TEST(VideoScroll, HscrollWritesOneEntryOfTheTable) {
  const ScrollCase kCases[] = {
      {0xE000, 0, 0x1234, {0x7802, 0x0002, vt::data(0x1234)}, 236},
      {0xC000, 1, 0xABCD, {0x7804, 0x0002, vt::data(0xABCD)}, 232},
      {0xC000, 0x1FF, 0x0042, {0x7BFC, 0x0002, vt::data(0x0042)}, 232},
      {0xE000, 0x1FF, 0x0043, {0x7BFE, 0x0002, vt::data(0x0043)}, 236},
      {0x1E000, 2, 0x8001, {0x780A, 0x0002, vt::data(0x8001)}, 236},
      {0xB000, 2, 0x8002, {0x7808, 0x0002, vt::data(0x8002)}, 232},
  };
  for (const ScrollCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "base $" << c.base << " index $" << c.index);
    vt::load(vt::code_image());
    const u32 mark = vt::event_mark();
    const dh::Outcome o = vt::both(0x00129C, &game::set_hscroll, {c.base, c.index, c.value});
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(vt::run_words(mark), c.words);
    // The entry's VRAM address is rebuilt from the arguments. Only the index's low byte counts,
    // and plane B's base adds 2. For example, base $E000 with index $1FF gives $B800 + 4*$FF + 2 =
    // $BBFE, which is written as $4000|$3BFE = $7BFE and $0002. Base $1E000 masks to $E000, while
    // $B000 counts as plane A.
    const u32 address = 0xB800 + 4 * (c.index & 0xFF) + ((c.base & 0xFFFF) == 0xE000 ? 2 : 0);
    EXPECT_EQ(vt::vram16(address), u16(c.value));
    // A0 ends holding the value sign-extended from 16 bits, so $8001 leaves $FFFF8001.
    EXPECT_EQ(o.native->regs.a[0], u32(s32(s16(u16(c.value)))));
    // D0 keeps both command words, the first in its high half.
    EXPECT_EQ(o.native->regs.d[0], c.words[0] << 16 | c.words[1]);
    EXPECT_EQ(o.native->regs.d[1], c.words[0] << 16);
    // D2 still holds the harness's seeded value, so it came back unchanged.
    EXPECT_EQ(o.native->regs.d[2], 0x33333333u);
    vt::load(vt::code_image());
    EXPECT_EQ(vt::call(&game::set_hscroll, {c.base, c.index, c.value}), c.charge);
  }
}

TEST(VideoScroll, VscrollWritesOneVsramWord) {
  const ScrollCase kCases[] = {
      {0xE000, 33, 0x0123, {0x4006, 0x0010, vt::data(0x0123)}, 176},
      {0xC000, 0, 0x03FF, {0x4000, 0x0010, vt::data(0x03FF)}, 172},
      {0xC000, 19, 0x0155, {0x404C, 0x0010, vt::data(0x0155)}, 172},
      // Entry 20 is VSRAM byte 80, beyond the 40 words: the VDP drops it.
      {0xC000, 20, 0x0077, {0x4050, 0x0010, vt::data(0x0077)}, 172},
  };
  for (const ScrollCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index);
    vt::load(vt::code_image());
    // Seeding every word with $200+i lets the loop below see any VSRAM word written besides the
    // one expected.
    for (u32 i = 0; i < 40; ++i) vt::vdp().vsram[i] = u16(0x200 + i);
    const u32 mark = vt::event_mark();
    const dh::Outcome o = vt::both(0x0012E4, &game::set_vscroll, {c.base, c.index, c.value});
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(vt::run_words(mark), c.words);
    // The VSRAM word is 2*(index mod 32), plus 1 for plane B's base. Index 33 on $E000 gives word
    // 3 (byte 6, hence $4006). Index 20 gives word 40, which matches none of the 40, so all of
    // them stay seeded.
    const u32 word = 2 * (c.index & 31) + ((c.base & 0xFFFF) == 0xE000 ? 1 : 0);
    for (u32 i = 0; i < 40; ++i)
      EXPECT_EQ(vt::vdp().vsram[i], i == word ? c.value : 0x200 + i) << "VSRAM word " << i;
    EXPECT_EQ(o.native->regs.d[1] & 0xFFFF, c.value);
    vt::load(vt::code_image());
    EXPECT_EQ(vt::call(&game::set_vscroll, {c.base, c.index, c.value}), c.charge);
  }
}

TEST(VideoStatus, WaitDmaDoneReadsTheStatusOnce) {
  vt::load(vt::code_image());
  // Setting the flag first makes the status read visible in the state it leaves.
  vt::vdp().vint_occurred = 1;
  const dh::Outcome o = dh::run(0x0011E2, &game::wait_dma_done);
  EXPECT_EQ(o.difference, "");
  // The one status read clears the VINT-occurred flag.
  EXPECT_EQ(vt::vdp().vint_occurred, 0);
  EXPECT_EQ(o.native->regs.a[0], 0xC00004u);
  // D1 ends equal to the low word of D0.
  EXPECT_EQ(o.native->regs.d[1], o.native->regs.d[0] & 0xFFFF);
  vt::load(vt::code_image());
  EXPECT_EQ(vt::charges(&game::wait_dma_done), 64u);
}

struct DmaCase {
  u32 target, source, destination, length;
  std::vector<u32> words;
  u32 charge;
};

FixtureImage dma_image() {
  FixtureImage img = vt::code_image();
  // These 32 bytes at the palette address are the source for the CRAM case, target 1.
  for (u32 i = 0; i < 32; ++i) img.put8(0x074C28 + i, u8(0x21 * i + 3));
  return img;
}

// Each word list is: increment 2, then length in words (registers 19-20), then source halved
// (registers 21-23), then the command pair. For $FF8000 and $800 bytes: $400 words gives
// $9300/$9404; $7FC000 gives $9500/$96C0/$977F; destination $C000 gives $4000 and $0080|3 = $0083.
TEST(VideoDma, TransfersToEachTargetAsProgrammed) {
  const DmaCase kCases[] = {
      {0,
       0xFF8000,
       0xC000,
       0x0800,
       {0x8F02, 0x9300, 0x9404, 0x9500, 0x96C0, 0x977F, 0x4000, 0x0083},
       596},
      {1, 0x074C28, 0, 32, {0x8F02, 0x9310, 0x9400, 0x9514, 0x96A6, 0x9703, 0xC000, 0x0080}, 552},
      {2, 0xFF8100, 6, 4, {0x8F02, 0x9302, 0x9400, 0x9580, 0x96C0, 0x977F, 0x4006, 0x0090}, 592},
      // Odd lengths drop their last byte.
      {0,
       0xFF8000,
       0x1234,
       7,
       {0x8F02, 0x9303, 0x9400, 0x9500, 0x96C0, 0x977F, 0x5234, 0x0080},
       596},
      // A length of one byte programs 0 words (65,536 for the VDP).
      {0,
       0xFF8000,
       0x0000,
       1,
       {0x8F02, 0x9300, 0x9400, 0x9500, 0x96C0, 0x977F, 0x4000, 0x0080},
       596},
      // Targets 3-255 load the registers and start nothing.
      {3, 0xFF8000, 0xC000, 0x40, {0x8F02, 0x9320, 0x9400, 0x9500, 0x96C0, 0x977F}, 492},
      {0x1FF, 0xFF8000, 0xC000, 0x40, {0x8F02, 0x9320, 0x9400, 0x9500, 0x96C0, 0x977F}, 492},
  };
  for (const DmaCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "target " << c.target << " length " << c.length);
    vt::load(dma_image());
    // A known pattern in the source RAM, and $99 across VRAM, show both which bytes arrived and
    // where the copy stopped.
    for (u32 i = 0; i < 0x800; ++i) dh::set_ram8(0xFF8000 + i, u8(i * 13 + 5));
    std::memset(vt::vdp().vram, 0x99, sizeof vt::vdp().vram);
    const u32 mark = vt::event_mark();
    const dh::Outcome o =
        vt::both(0x001318, &game::dma_to_vram, {c.target, c.source, c.destination, c.length});
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(vt::run_words(mark), c.words);
    EXPECT_EQ(o.native->regs.a[0], 0xC00004u);
    // Length 7 gives 3 words, so 6 bytes arrive and byte 6 stays $99.
    const u32 words = (c.length & 0xFFFF) >> 1;
    if ((c.target & 0xFF) == 0 && words == 0) {
      // The VDP's own business from here (length 0 is 65,536 words).
      EXPECT_EQ(vt::vdp().reg[19], 0);
      EXPECT_EQ(vt::vdp().reg[20], 0);
    } else if ((c.target & 0xFF) == 0) {
      for (u32 i = 0; i < 2 * words; ++i)
        ASSERT_EQ(vt::vdp().vram[(c.destination + i) & 0xFFFF], u8(i * 13 + 5)) << i;
      EXPECT_EQ(vt::vdp().vram[(c.destination + 2 * words) & 0xFFFF], 0x99);
      EXPECT_EQ(o.native->regs.d[0], c.words[6] << 16 | c.words[7]);
    } else if (c.target == 1) {
      // CRAM word k is built big-endian from source bytes 2k and 2k+1, masked to the colour bits.
      for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(vt::vdp().cram[i],
                  u16((0x21 * 2 * i + 3) << 8 | u8(0x21 * (2 * i + 1) + 3)) & 0x0EEE);
    } else if (c.target == 2) {
      // Destination 6 is VSRAM word 3. Four bytes give two words, each masked to 10 bits.
      EXPECT_EQ(vt::vdp().vsram[3], u16(dh::ram16(0xFF8100) & 0x03FF));
      EXPECT_EQ(vt::vdp().vsram[4], u16(dh::ram16(0xFF8102) & 0x03FF));
    } else {
      // For targets with no transfer, D0 keeps the target's low byte. VRAM is sampled every $400
      // bytes to confirm that nothing was written.
      EXPECT_EQ(o.native->regs.d[0], c.target & 0xFF);
      for (u32 a = 0; a < 0x10000; a += 0x400) EXPECT_EQ(vt::vdp().vram[a], 0x99);
    }
    vt::load(dma_image());
    // The 80 beyond each case's charge matches what set_auto_increment is charged when called
    // alone.
    EXPECT_EQ(vt::call(&game::dma_to_vram, {c.target, c.source, c.destination, c.length}),
              c.charge + 80);
  }
}

TEST(VideoDma, FillWritesTheByteOverTheRange) {
  vt::load(vt::code_image());
  std::memset(vt::vdp().vram, 0x55, sizeof vt::vdp().vram);
  const u32 mark = vt::event_mark();
  // The arguments are destination $1000, length 4 and fill value $12AB. Only the low byte $AB is
  // used, sent as the data word $AB00.
  const dh::Outcome o = vt::both(0x00140C, &game::dma_fill_vram, {0x1000, 4, 0x12AB});
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(vt::run_words(mark),
            (std::vector<u32>{0x9304, 0x9400, 0x9780, 0x8F01, 0x5000, 0x0080, vt::data(0xAB00)}));
  const u8* m = vt::vdp().vram;
  // The data word lands at $1000 as AB 00. The fill then steps the address by 1 over 4 bytes and
  // writes each to address XOR 1. So $1001-$1004 become $1000, $1003, $1002 and $1005. That leaves
  // $1001 at 00 and $1004 at $55.
  EXPECT_EQ(m[0x0FFF], 0x55);
  EXPECT_EQ(m[0x1000], 0xAB);
  EXPECT_EQ(m[0x1001], 0x00);
  EXPECT_EQ(m[0x1002], 0xAB);
  EXPECT_EQ(m[0x1003], 0xAB);
  EXPECT_EQ(m[0x1004], 0x55);
  EXPECT_EQ(m[0x1005], 0xAB);
  EXPECT_EQ(m[0x1006], 0x55);
  // The increment stays 1, in the VDP and in the shadow.
  EXPECT_EQ(vt::vdp().reg[15], 1);
  EXPECT_EQ(dh::ram8(0xFF0023), 1);
  EXPECT_EQ(o.native->regs.d[0], 0x83u);
  // D1's low word is the length-high register word $9400.
  EXPECT_EQ(o.native->regs.d[1] & 0xFFFF, 0x9400u);
  vt::load(vt::code_image());
  EXPECT_EQ(vt::call(&game::dma_fill_vram, {0x1000, 4, 0x12AB}), 418u + 80u);
}

TEST(VideoDma, FillOfTheWholeVramClearsEveryByte) {
  vt::load(vt::code_image());
  // A nonzero pattern in every byte makes any byte the fill misses show up.
  for (u32 a = 0; a < 0x10000; ++a) vt::vdp().vram[a] = u8(a * 31 + 7);
  const dh::Outcome o = vt::both(0x00140C, &game::dma_fill_vram, {0, 0xFFFF, 0});
  EXPECT_EQ(o.difference, "");
  for (u32 a = 0; a < 0x10000; ++a) ASSERT_EQ(vt::vdp().vram[a], 0) << a;
}

TEST(VideoDma, PaletteLineLoadsSixteenColoursIntoLineModFour) {
  FixtureImage img = vt::code_image();
  // Seventeen words are placed, so a read of a 17th colour would show up in the port words or in
  // A0.
  for (u32 c = 0; c < 17; ++c) img.put16(0x030000 + 2 * c, u16(0x0FFF - 0x0111 * c));
  vt::load(img);
  for (u32 i = 0; i < 64; ++i) vt::vdp().cram[i] = 0x0002;
  const u32 mark = vt::event_mark();
  const dh::Outcome o = vt::both(0x001654, &game::load_palette_line, {5, 0x030000});
  EXPECT_EQ(o.difference, "");
  std::vector<u32> expected = {0x8F02, 0xC0A0, 0x0000};
  for (u32 c = 0; c < 16; ++c) expected.push_back(vt::data(u16(0x0FFF - 0x0111 * c)));
  EXPECT_EQ(vt::run_words(mark), expected);
  for (u32 i = 0; i < 64; ++i) {
    const bool line1 = i >= 16 && i < 32;
    EXPECT_EQ(vt::vdp().cram[i], line1 ? u16(0x0FFF - 0x0111 * (i - 16)) & 0x0EEE : 0x0002) << i;
  }
  EXPECT_EQ(vt::vdp().reg[15], 2);
  EXPECT_EQ(o.native->regs.a[0], 0x030020u);  // 32 bytes read, the 17th word not
  EXPECT_EQ(o.native->regs.a[1], 0xC00000u);
  // The count register ends at $FFFF, one below zero, after 16 passes.
  EXPECT_EQ(o.native->regs.d[1] & 0xFFFF, 0xFFFFu);
  EXPECT_EQ(o.native->regs.d[0] & 0xFFFF, u32(0x0FFF - 0x0111 * 15));
  vt::load(img);
  EXPECT_EQ(vt::call(&game::load_palette_line, {0, 0x030000}), 672u + 80u);
}

}  // namespace
