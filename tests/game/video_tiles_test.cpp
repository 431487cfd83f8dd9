// Tile and tile-map uploads: port words, VRAM contents, charges and
// agreement with their 68000 code.
#include "tests/game/video_util.h"

namespace {

// Source address of the tile data in the fixture image; 128 tiles of 32 bytes fill
// $040000-$040FFF.
constexpr u32 kTiles = 0x040000;

// The `(i >> 8)` term keeps each 256-byte block distinct, since `i * 5` alone repeats every 256
// bytes: i = 0 gives 9, i = 256 gives u8(1290) = 10.
u8 tile_byte(u32 i) { return u8(i * 5 + (i >> 8) + 9); }

FixtureImage tile_image() {
  FixtureImage img = vt::code_image();
  for (u32 i = 0; i < 128 * 32; ++i) img.put8(kTiles + i, tile_byte(i));
  return img;
}

// Measures mul32's charges for these arguments, then restores work RAM and all registers. This
// lets the measurement sit between a checked run and the charge run without changing what that
// second run sees.
u32 mul32_charges(u32 a, u32 b) {
  const WorkRam ram = g_work_ram;
  const M68kRegisterFile regs = g_regs;
  const u32 n = vt::call(&game::mul32, {a, b});
  g_work_ram = ram;
  g_regs = regs;
  return n;
}

// Pairs consecutive tile bytes high byte first into tagged data-port words, so `count` tiles give
// count * 16 words.
std::vector<u32> tile_words(u32 first_byte, u32 count) {
  std::vector<u32> w;
  for (u32 i = 0; i < count * 32; i += 2)
    w.push_back(vt::data(u16(tile_byte(first_byte + i) << 8 | tile_byte(first_byte + i + 1))));
  return w;
}

TEST(VideoTiles, LoadTilesByCpuWritesTheCommandAndEveryWord) {
  struct Case {
    u32 first, count;
    u32 command_high, command_low, vram;
  };
  // The VRAM address is first * 32, and the command words are $4000 | (a & $3FFF) and a >> 14. For
  // example, $500 gives $A000, so $6000 then 2; $801 gives $10020, which lands on $0020.
  const Case kCases[] = {
      {0x500, 128, 0x6000, 0x0002, 0xA000},
      {0x003, 2, 0x4060, 0x0000, 0x0060},
      {0x801, 1, 0x4020, 0x0000, 0x0020},  // first x 32 wraps at 64 KiB
      {0x500, 0, 0x6000, 0x0002, 0xA000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "first $" << c.first << " count " << c.count);
    vt::load(tile_image());
    // VRAM is pre-filled with $66 so the byte just past the block shows that nothing beyond it was
    // written.
    std::memset(vt::vdp().vram, 0x66, sizeof vt::vdp().vram);
    const u32 mark = vt::event_mark();
    const dh::Outcome o = vt::both(0x001E90, &game::load_tiles, {kTiles, c.first, c.count, 0});
    EXPECT_EQ(o.difference, "");
    // $8F02 is register 15 set to 2, which is emitted even when count is 0.
    std::vector<u32> expected = {0x8F02, c.command_high, c.command_low};
    // The data always starts at the first source byte: `first` chooses only the destination.
    const std::vector<u32> data = tile_words(0, c.count);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(vt::run_words(mark), expected);
    for (u32 i = 0; i < c.count * 32; ++i)
      ASSERT_EQ(vt::vdp().vram[(c.vram + i) & 0xFFFF], tile_byte(i)) << i;
    EXPECT_EQ(vt::vdp().vram[(c.vram + c.count * 32) & 0xFFFF], 0x66);
    // A0 ends just past the source words that were read.
    EXPECT_EQ(o.native->regs.a[0], kTiles + 32 * c.count);
    EXPECT_EQ(o.native->regs.a[1], 0xC00000u);
    for (int r = 2; r <= 5; ++r) EXPECT_EQ(o.native->regs.d[r], 0x11111111u * u32(r + 1));
    // The image is reloaded so the charge run starts from the same state as the checked run.
    vt::load(tile_image());
    // Each tile costs 106, on top of a fixed 374 + 80; count 2 gives 374 + 212 + 80 = 666.
    EXPECT_EQ(vt::call(&game::load_tiles, {kTiles, c.first, c.count, 0}), 374 + 106 * c.count + 80);
  }
}

TEST(VideoTiles, LoadTilesByDmaHandsTheBlockToDmaToVram) {
  vt::load(tile_image());
  std::memset(vt::vdp().vram, 0x66, sizeof vt::vdp().vram);
  const u32 mark = vt::event_mark();
  // A nonzero last argument selects the DMA path.
  const dh::Outcome o = vt::both(0x001E90, &game::load_tiles, {kTiles, 0x500, 128, 0x301});
  EXPECT_EQ(o.difference, "");
  // dma_to_vram(0, source, $A000, $1000): 2,048 words from $040000.
  EXPECT_EQ(vt::run_words(mark),
            (std::vector<u32>{0x8F02, 0x9300, 0x9408, 0x9500, 0x9600, 0x9702, 0x6000, 0x0082}));
  for (u32 i = 0; i < 128 * 32; ++i) ASSERT_EQ(vt::vdp().vram[0xA000 + i], tile_byte(i)) << i;
  EXPECT_EQ(vt::vdp().vram[0xB000], 0x66);
  // On this path A0 ends at $C00004, not past the source as on the CPU path.
  EXPECT_EQ(o.native->regs.a[0], 0xC00004u);
  vt::load(tile_image());
  EXPECT_EQ(vt::call(&game::load_tiles, {kTiles, 0x500, 128, 1}), 336u + 596u + 80u);
}

TEST(VideoTiles, LoadFontIsLoadTilesFromTileFiveHundred) {
  for (u32 dma : {0u, 1u}) {
    SCOPED_TRACE(testing::Message() << "use DMA " << dma);
    vt::load(tile_image());
    u32 mark = vt::event_mark();
    const dh::Outcome o = vt::both(0x001F3C, &game::load_font, {kTiles, dma});
    EXPECT_EQ(o.difference, "");
    const std::vector<u32> font = vt::run_words(mark);
    for (u32 i = 0; i < 128 * 32; ++i) ASSERT_EQ(vt::vdp().vram[0xA000 + i], tile_byte(i)) << i;
    vt::load(tile_image());
    mark = vt::event_mark();
    vt::call(&game::load_tiles, {kTiles, 0x500, 128, dma});
    // `vt::call` runs only natively, so its words are read with `port_words`; `run_words` would
    // split them into two halves.
    EXPECT_EQ(font, vt::port_words(mark));
    vt::load(tile_image());
    // load_font adds 126 to load_tiles' charges; without DMA that is 126 + 374 + 13568 + 80 =
    // 14148.
    EXPECT_EQ(vt::call(&game::load_font, {kTiles, dma}),
              126 + (dma ? 336u + 596u : 374u + 106u * 128u) + 80u);
  }
}

TEST(VideoTiles, PutTileWritesOneCellWithoutTouchingTheIncrement) {
  vt::load(vt::code_image());
  // A non-default increment, which the routine must leave as it finds it (no $8F write is
  // expected).
  vt::vdp().reg[15] = 4;
  const u32 mark = vt::event_mark();
  // The cell address is $E000 + 2 * (3 + 2 * 64) = $E106, giving command words $6106 and 3. Only
  // the low word of the tile long is written.
  const dh::Outcome o = vt::both(0x001F5A, &game::put_tile, {0xE000, 0x55558123, 3, 2});
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(vt::run_words(mark), (std::vector<u32>{0x6106, 0x0003, vt::data(0x8123)}));
  EXPECT_EQ(vt::vram16(0xE106), 0x8123);
  EXPECT_EQ(vt::vdp().reg[15], 4);
  // A0 keeps the whole long argument, including its high word $5555.
  EXPECT_EQ(o.native->regs.a[0], 0x55558123u);
  EXPECT_EQ(o.native->regs.d[2], 0x33333333u);
  EXPECT_EQ(vt::call(&game::put_tile, {0xE000, 0x8123, 3, 2}), 302u);
}

struct RectCase {
  u32 base, tile, x, y, width, height;
};

TEST(VideoTiles, PutTileRectCountsTileWordsAcrossRows) {
  const RectCase kCases[] = {
      {0xC000, 0x0100, 5, 3, 3, 2},
      {0xE000, 0xFFFE, 0, 0, 2, 2},  // the tile word wraps
      {0xC000, 0x0100, 1, 1, 0, 3},  // commands only
      {0xC000, 0x0100, 1, 1, 4, 0},  // nothing but the increment
  };
  for (const RectCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    vt::load(vt::code_image());
    std::memset(vt::vdp().vram, 0x66, sizeof vt::vdp().vram);
    const u32 mark = vt::event_mark();
    const dh::Outcome o =
        vt::both(0x002040, &game::put_tile_rect, {c.base, c.tile, c.x, c.y, c.width, c.height});
    EXPECT_EQ(o.difference, "");
    std::vector<u32> expected = {0x8F02};
    u32 tile = c.tile;
    // The row address is base + 2 * (x + (y + r) * 64), using the plane width of 64 that
    // `vt::load` stores. Case one, row 0: $C000 + 394 = $C18A, so $418A and 3.
    for (u32 r = 0; r < c.height; ++r) {
      const u32 a = c.base + 2 * (c.x + (c.y + r) * 64);
      expected.push_back(0x4000 + (a & 0x3FFF));
      expected.push_back(a >> 14);
      // `tile` carries on across rows rather than restarting, and `u16` makes $FFFE, $FFFF
      // continue with $0000, $0001.
      for (u32 k = 0; k < c.width; ++k, ++tile) {
        expected.push_back(vt::data(u16(tile)));
        EXPECT_EQ(vt::vram16(a + 2 * k), u16(tile));
      }
      EXPECT_EQ(vt::vdp().vram[(a + 2 * c.width) & 0xFFFF], 0x66);
    }
    EXPECT_EQ(vt::run_words(mark), expected);
    const u32 mul = mul32_charges(c.y, 64);
    vt::load(vt::code_image());
    // Every row costs 132 even when the width is 0; height 0 skips the rows entirely. For 3 x 2:
    // 508 + 264 + 180 = 952, plus 80 and mul32's share.
    const u32 own = c.height ? 508 + 132 * c.height + 30 * c.width * c.height : 496;
    EXPECT_EQ(vt::call(&game::put_tile_rect, {c.base, c.tile, c.x, c.y, c.width, c.height}),
              own + 80 + mul);
  }
}

TEST(VideoTiles, PutTileMapOrsTheAttributesIntoEveryWord) {
  const RectCase kCases[] = {
      {0xC000, 0x6000, 2, 1, 3, 1},
      {0xE000, 0x0800, 0, 5, 2, 2},
      {0xC000, 0x6000, 0, 0, 0, 2},
      {0xC000, 0x6000, 0, 0, 2, 0},
  };
  // Six words, enough for the largest case of four cells.
  const u16 kSource[] = {0x0001, 0x0002, 0x8005, 0x1234, 0x4321, 0x0FF0};
  for (const RectCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    vt::load(vt::code_image());
    for (u32 i = 0; i < 6; ++i) dh::set_ram16(0xFF8000 + 2 * i, kSource[i]);
    const u32 mark = vt::event_mark();
    const dh::Outcome o = vt::both(0x0020E2, &game::put_tile_map,
                                   {c.base, 0xFF8000, c.tile, c.x, c.y, c.width, c.height});
    EXPECT_EQ(o.difference, "");
    std::vector<u32> expected = {0x8F02};
    // Source words are used row after row from a single index, so the map is read row-major with
    // no stride.
    u32 i = 0;
    for (u32 r = 0; r < c.height; ++r) {
      const u32 a = c.base + 2 * (c.x + (c.y + r) * 64);
      expected.push_back(0x4000 + (a & 0x3FFF));
      expected.push_back(a >> 14);
      for (u32 k = 0; k < c.width; ++k, ++i) {
        expected.push_back(vt::data(u16(kSource[i] | c.tile)));
        EXPECT_EQ(vt::vram16(a + 2 * k), u16(kSource[i] | c.tile));
      }
    }
    EXPECT_EQ(vt::run_words(mark), expected);
    // A0 ends past the source words that were used.
    EXPECT_EQ(o.native->regs.a[0], 0xFF8000 + 2 * c.width * c.height);
    const u32 mul = mul32_charges(c.y, 64);
    vt::load(vt::code_image());
    // The same shape as put_tile_rect's charges, 20 higher in both branches.
    const u32 own = c.height ? 528 + 132 * c.height + 30 * c.width * c.height : 516;
    EXPECT_EQ(
        vt::call(&game::put_tile_map, {c.base, 0xFF8000, c.tile, c.x, c.y, c.width, c.height}),
        own + 80 + mul);
  }
}

TEST(VideoTiles, PutTileMapSampleWords) {
  vt::load(vt::code_image());
  dh::set_ram16(0xFF8000, 0x0001);
  dh::set_ram16(0xFF8002, 0x0002);
  dh::set_ram16(0xFF8004, 0x8005);
  vt::call(&game::put_tile_map, {0xC000, 0xFF8000, 0x6000, 0, 0, 3, 1});
  EXPECT_EQ(vt::vram16(0xC000), 0x6001);
  EXPECT_EQ(vt::vram16(0xC002), 0x6002);
  // $8005 | $6000 = $E005: the source's high bit survives the OR.
  EXPECT_EQ(vt::vram16(0xC004), 0xE005);
}

TEST(VideoTiles, PutTileMapDmaMovesOneRowPerTransfer) {
  for (u32 height : {0u, 1u, 3u}) {
    SCOPED_TRACE(testing::Message() << "height " << height);
    vt::load(vt::code_image());
    std::memset(vt::vdp().vram, 0x66, sizeof vt::vdp().vram);
    // Twelve source words cover up to three rows of width 4; row r's words are $0100 + 4r + k.
    for (u32 i = 0; i < 12; ++i) dh::set_ram16(0xFF8000 + 2 * i, u16(0x0100 + i));
    const u32 mark = vt::event_mark();
    const dh::Outcome o =
        vt::both(0x002226, &game::put_tile_map_dma, {0xE000, 0xFF8000, 7, 2, 4, height});
    EXPECT_EQ(o.difference, "");
    const std::vector<u32> w = vt::run_words(mark);
    EXPECT_EQ(w.size(), 8u * height);  // each row: increment, five registers, command
    for (u32 r = 0; r < height; ++r) {
      const u32 a = 0xE000 + 2 * (7 + (2 + r) * 64);
      // Register 19 carries the row width of 4 words.
      EXPECT_EQ(w[8 * r + 1], 0x9304u);
      EXPECT_EQ(w[8 * r + 6], 0x4000 + (a & 0x3FFF));
      for (u32 k = 0; k < 4; ++k) EXPECT_EQ(vt::vram16(a + 2 * k), 0x0100 + 4 * r + k);
      EXPECT_EQ(vt::vdp().vram[a + 8], 0x66);
    }
    vt::load(vt::code_image());
    EXPECT_EQ(vt::call(&game::put_tile_map_dma, {0xE000, 0xFF8000, 7, 2, 4, height}),
              height ? 358 + 198 * height + height * (596 + 80) : 342);
  }
}

}  // namespace
