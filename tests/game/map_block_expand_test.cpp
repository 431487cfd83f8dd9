// expand_block_area: the tile words of a block, where the 20 x 22 window's
// squares land in the plane-tile buffer, what it leaves alone, and its 68000
// version on the interpreter.
#include <gtest/gtest.h>

#include <random>

#include "game/map/routines.h"
#include "game/ram.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/game/support/diff_harness.h"

namespace {

constexpr u32 kEntry = 0x00B0AC;
constexpr u32 kBlocks = 0xFF2000;  // the tests' block map in work RAM
constexpr u32 kS = 44;             // the fixture's buffer row length (ROM $0B40E4)

u32 g_width = 0;

void world(u32 width, s32 row, s32 column, const FixtureImage& image = fg::image()) {
  dh::load(image);
  g_width = width;
  dh::set_ram32(ram::BlockMap, kBlocks);
  dh::set_ram32(ram::MapWidth, width);
  dh::set_ram32(ram::MapRowOrigin, u32(row));
  dh::set_ram32(ram::MapColumnOrigin, u32(column));
}

void block(u32 row, u32 col, u16 b) { dh::set_ram16(kBlocks + 2 * (row * g_width + col), b); }

u16 tile(u32 word_index) { return dh::ram16(ram::PlaneTileBuffer + 2 * word_index); }

dh::Outcome expand() {
  const dh::Outcome o = dh::run(kEntry, &game::expand_block_area);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(s64(o.native_cycles), o.path_cycles);
  return o;
}

TEST(BlockExpand, TileWordsOfABlock) {
  const struct {
    u16 block;
    u16 first;
  } cases[] = {{0, 0},        {1, 32},       {504, 2044}, {505, 2048},
               {16376, 65532}, {16377, 0},   {0xFFFF, 24}, {0x4000, 28}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    world(30, 0, 0);
    block(0, 0, c.block);
    expand();
    EXPECT_EQ(tile(0), c.first);
    EXPECT_EQ(tile(1), u16(c.first + 1));
    EXPECT_EQ(tile(kS), u16(c.first + 2));
    EXPECT_EQ(tile(kS + 1), u16(c.first + 3));
  }
}

TEST(BlockExpand, TheWindowFillsTheBufferRowByRow) {
  world(40, 3, 5);
  for (u32 r = 0; r < 30; ++r)
    for (u32 k = 0; k < 40; ++k) block(r, k, u16(r * 100 + k + 1));
  // A pattern to show what the routine leaves alone past the 40 x 44 words.
  for (u32 i = 40 * kS; i < 40 * kS + 64; ++i)
    dh::set_ram16(ram::PlaneTileBuffer + 2 * i, 0xBEEF);
  expand();
  for (u32 r = 0; r < 20; ++r)
    for (u32 j = 0; j < 22; ++j) {
      const u16 v = u16(4 * ((r + 3) * 100 + (j + 5) + 1) + 28);
      const u32 top = 2 * r * kS + 2 * j;
      ASSERT_EQ(tile(top), v) << r << "," << j;
      ASSERT_EQ(tile(top + 1), u16(v + 1));
      ASSERT_EQ(tile(top + kS), u16(v + 2));
      ASSERT_EQ(tile(top + kS + 1), u16(v + 3));
    }
  for (u32 i = 40 * kS; i < 40 * kS + 64; ++i) ASSERT_EQ(tile(i), 0xBEEF) << i;
}

TEST(BlockExpand, AWiderBufferRowLeavesItsTailAlone) {
  // S = 50: block row r starts at word r x (44 + 50), its bottom tile row S
  // words later; words 44-49 after each top tile row keep what they held.
  FixtureImage image = fg::image();
  image.put32(ram::PlaneBufferWidthRom, 50);
  world(30, 0, 0, image);
  for (u32 r = 0; r < 20; ++r)
    for (u32 k = 0; k < 22; ++k) block(r, k, u16(r + 1));
  for (u32 i = 0; i < 20 * 94 + 10; ++i) dh::set_ram16(ram::PlaneTileBuffer + 2 * i, 0x7777);
  expand();
  for (u32 r = 0; r < 20; ++r) {
    const u16 v = u16(4 * (r + 1) + 28);
    for (u32 w = 0; w < 94; ++w) {
      u16 expected = 0x7777;
      if (w < 44) expected = u16(v + (w & 1));
      if (w >= 50) expected = u16(v + 2 + (w & 1));
      ASSERT_EQ(tile(r * 94 + w), expected) << r << "," << w;
    }
  }
  for (u32 i = 20 * 94; i < 20 * 94 + 10; ++i) EXPECT_EQ(tile(i), 0x7777);
}

TEST(BlockExpand, TheWindowIsNotClampedToTheMap) {
  // A negative column reads the end of the row before; a width of 0 reads
  // the same 22 blocks on every row.
  world(30, 2, -1);
  block(1, 29, 7);
  block(2, 0, 8);
  expand();
  EXPECT_EQ(tile(0), 4 * 7 + 28);
  EXPECT_EQ(tile(2), 4 * 8 + 28);

  world(0, 5, 3);
  for (u32 k = 0; k < 30; ++k) dh::set_ram16(kBlocks + 2 * k, u16(k + 1));
  expand();
  for (u32 r = 0; r < 20; ++r) EXPECT_EQ(tile(2 * r * kS), 4 * (3 + 1) + 28) << r;
}

TEST(BlockExpand, MatchesItsCodeFromRandomMaps) {
  std::mt19937 rng(103);
  for (int round = 0; round < 20; ++round) {
    const u32 width = round % 5 == 0 ? 0 : 19 + rng() % 250;
    world(width, s32(rng() % 12) - 2, s32(rng() % 40) - 3);
    for (u32 i = 0; i < 0x3000; i += 2)
      dh::set_ram16(kBlocks + i, rng() % 4 ? u16(rng() % 600) : u16(rng()));
    expand();
  }
}

}  // namespace
