// The demo game image: the fixture game's code, tables, maps and songs with
// art of its own. Every byte that differs from the fixture image lies in a
// block of art, every block of art is the demo's own drawing (no fixture
// tile pattern left in it), and the text font draws every character the
// texts print, each one unlike the others.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "tests/fixture_game/demo/art.h"
#include "tests/fixture_game/demo/demo_game.h"
#include "tests/fixture_game/demo/demo_image.h"
#include "tests/fixture_game/image/level_data.h"
#include "tests/fixture_game/image/screen_data.h"

namespace {

// The blocks the demo draws: fonts, picture and sprite tiles, palettes.
struct ArtBlock {
  u32 address;
  u32 size;
  bool tiles;  // a tile source (else a palette or a font)
};

std::vector<ArtBlock> art_blocks() {
  std::vector<ArtBlock> list;
  for (const fg::TileSource& t : fg::kScreenTiles) list.push_back({t.address, t.count * 32, true});
  for (const fg::PaletteSource& p : fg::kScreenPalettes) list.push_back({p.address, 32, false});
  list.push_back({0x059B18, 32, false});  // the text palette
  list.push_back({fg::kTextFontAddress, fg::kTextFontGlyphs * 32, false});
  list.push_back({fg::kFontAddress, fg::kFontGlyphs * 32, false});
  for (u32 a : {0x074C08u, 0x074C28u, 0x074C48u, 0x074C68u, 0x074C88u}) list.push_back({a, 32, false});
  // The levels: every tile source of play, the palettes of play, the block
  // maps (the tile-code maps stay the fixture's).
  for (const fg::TileSource& t : fg::kTileSources) list.push_back({t.address, t.count * 32, true});
  for (const fg::PaletteSource& p : fg::kPalettes) list.push_back({p.address, 32, false});
  for (const fg::LevelMaps& l : fg::kLevelMaps) {
    list.push_back({l.main_blocks, 260 * 27 * 2, false});
    list.push_back({l.sub_blocks, 19 * 15 * 2, false});
  }
  return list;
}

bool in_art(u32 address) {
  for (const ArtBlock& b : art_blocks())
    if (address >= b.address && address < b.address + b.size) return true;
  return false;
}

TEST(DemoImage, DiffersFromTheFixtureOnlyInItsArt) {
  const FixtureImage& fixture = fg::image();
  const FixtureImage& demo = demo::image_for_tests();
  u32 differing = 0;
  for (u32 a = 0; a < FixtureImage::kSize; ++a) {
    if (fixture.get8(a) == demo.get8(a)) continue;
    ++differing;
    ASSERT_TRUE(in_art(a)) << std::hex << "byte $" << a << " differs outside the art";
  }
  EXPECT_GT(differing, 100000u);
}

TEST(DemoImage, NoFixtureTileIsLeftInTheArt) {
  const FixtureImage& demo = demo::image_for_tests();
  for (const ArtBlock& b : art_blocks()) {
    if (!b.tiles) continue;
    u32 blank = 0;
    for (u32 k = 0; k < b.size / 32; ++k) {
      u8 tile[32];
      for (u32 i = 0; i < 32; ++i) tile[i] = demo.get8(b.address + k * 32 + i);
      u32 source = 0, index = 0;
      EXPECT_FALSE(fg::tile_identify(tile, &source, &index)) << std::hex << "$" << b.address << " tile " << k;
      bool empty = true;
      for (u8 v : tile) empty &= v == 0;
      blank += empty;
    }
    // A picture is mostly drawn, not empty cells.
    EXPECT_LT(blank * 4, b.size / 32) << std::hex << "$" << b.address;
  }
}

// The object spawner reads the end of a sub-area's block map as tile codes:
// the demo's words there spawn nothing, as the fixture's do, and every
// block word draws from the blocks every level's set holds (1-47; the
// animated ones start above).
TEST(DemoImage, BlockMapsSpawnNothingAndStayInsideEverySet) {
  const FixtureImage& demo = demo::image_for_tests();
  for (const fg::LevelMaps& l : fg::kLevelMaps) {
    for (u32 i = 0; i < 19 * 15 * 2; ++i) {
      const u8 b = demo.get8(l.sub_blocks + i);
      EXPECT_FALSE(b >= 5 && b <= 20) << std::hex << "$" << l.sub_blocks + i;
    }
    for (u32 i = 0; i < 260 * 27; ++i) {
      const u32 w = u32(demo.get8(l.main_blocks + 2 * i)) << 8 | demo.get8(l.main_blocks + 2 * i + 1);
      ASSERT_GE(w, 1u) << "level " << l.level << " cell " << i;
      ASSERT_LE(w, 47u) << "level " << l.level << " cell " << i;
    }
  }
}

// Level 1 reads as its tile codes: every cell of ground draws a block of
// ground (its top grass where the cell above is open), every open cell a
// block that is not; the door, the ledge and the level's end their own.
TEST(DemoImage, LevelOneShowsItsGroundWallLedgeAndDoorWhereTheCodesPutThem) {
  const FixtureImage& demo = demo::image_for_tests();
  const fg::LevelMaps& l = fg::kLevelMaps[0];
  std::map<u8, std::set<u32>> blocks_by_code;
  for (u32 r = 0; r < 27; ++r)
    for (u32 c = 0; c < 260; ++c) {
      const u32 at = l.main_blocks + 2 * (r * 260 + c);
      blocks_by_code[fg::level1_code(r, c)].insert(u32(demo.get8(at)) << 8 | demo.get8(at + 1));
    }
  // No block serves both an open cell and a solid one.
  for (u32 b : blocks_by_code[0])
    for (u8 solid : {1, 4, 6})
      EXPECT_EQ(blocks_by_code[solid].count(b), 0u) << "block " << b << " is both open and code " << int(solid);
  // The door, the ledge and the level's end each have blocks of their own.
  for (u8 code : {4, 6, 18})
    for (u32 b : blocks_by_code[code])
      for (const auto& [other, set] : blocks_by_code)
        if (other != code) {
          EXPECT_EQ(set.count(b), 0u) << "code " << int(code) << " shares block " << b;
        }
}

// The glyph the text printer draws for a byte of a text, by its rules:
// letters from the font's start, then the space, lower case, digits and
// punctuation further on.
int printer_glyph(u8 b) {
  if (b >= 0xC0 && b <= 0xC5) return b - 0xC0;
  if (b >= 0xC6 && b <= 0xDF) return b - 0xC6 + 7;
  if (b == ' ') return 33;
  if (b >= '0' && b <= '9') return 67 + (b - '0');
  const std::string punctuation = "!$,.:?|-+";
  const size_t p = punctuation.find(char(b));
  return p == std::string::npos ? -1 : int(77 + p);
}

TEST(DemoImage, TheTextFontDrawsEveryCharacterOfTheTextsLegibly) {
  const FixtureImage& demo = demo::image_for_tests();
  auto glyph = [&](int k) {
    std::vector<u8> bytes(32);
    for (u32 i = 0; i < 32; ++i) bytes[i] = demo.get8(fg::kTextFontAddress + u32(k) * 32 + i);
    return bytes;
  };
  std::set<char> used;
  for (const fg::ScreenText& t : fg::kScreenTexts)
    for (const char* c = t.text; *c; ++c)
      if (*c != '/') used.insert(*c);
  // The status bar prints numbers: every digit.
  for (char d = '0'; d <= '9'; ++d) used.insert(d);
  std::set<std::string> seen;
  for (char c : used) {
    const int k = printer_glyph(fg::text_byte(c));
    ASSERT_GE(k, 0) << "'" << c << "' has no glyph";
    const std::vector<u8> g = glyph(k);
    u32 ink = 0;
    for (u8 v : g) ink += (v >> 4 == 15) + ((v & 15) == 15);
    if (c == ' ') {
      EXPECT_EQ(ink, 0u);
      continue;
    }
    EXPECT_GE(ink, 5u) << "'" << c << "' draws almost nothing";
    EXPECT_TRUE(seen.insert(std::string(g.begin(), g.end())).second) << "'" << c << "' looks like another character";
  }
  EXPECT_GE(seen.size(), 30u);
}

TEST(DemoImage, TheBuildWritesTheImageItDescribes) {
  std::ifstream in(QVL_DEMO_GAME_BIN, std::ios::binary);
  ASSERT_TRUE(in) << QVL_DEMO_GAME_BIN;
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), size_t(FixtureImage::kSize));
  const FixtureImage& demo = demo::image_for_tests();
  for (u32 a = 0; a < FixtureImage::kSize; ++a) ASSERT_EQ(u8(file[a]), demo.get8(a)) << std::hex << a;
}

}  // namespace
