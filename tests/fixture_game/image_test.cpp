// The fixture game image: built the same way in every process and by the
// generator, every block where the data map puts it, no two blocks on one
// byte, and content that tells the blocks apart.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/level_data.h"
#include "tests/fixture_game/image/registry.h"
#include "tests/fixture_game/image/stand_ins.h"

QVL_FIXTURE_BLOB(sound_sfx);
QVL_FIXTURE_BLOB(sound_music);
QVL_FIXTURE_BLOB(enemy_hit_check);

namespace {

TEST(FixtureImage, GeneratorFileEqualsTheImageBuiltHere) {
  std::ifstream in(QVL_FIXTURE_GAME_BIN, std::ios::binary);
  ASSERT_TRUE(in.good()) << QVL_FIXTURE_GAME_BIN;
  std::vector<u8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), 1048576u);
  EXPECT_TRUE(file == fg::image().bytes());
}

TEST(FixtureImage, OverlapsAreRefusedWithBothNames) {
  fg::FixtureMap map = fg::describe();
  fg::add_data(&map, "intruder", 0x078380 - 2, {1, 2, 3, 4});  // end of level 1's block map
  FixtureImage img;
  std::string errors;
  EXPECT_FALSE(fg::build(map, &img, &errors));
  EXPECT_NE(errors.find("[FIXTURE] overlap at $07837E: level 1 block map and intruder"),
            std::string::npos)
      << errors;

  fg::FixtureMap past;
  fg::add_data(&past, "tail", 0x0FFFFE, {1, 2, 3});
  errors.clear();
  EXPECT_FALSE(fg::build(past, &img, &errors));
  EXPECT_NE(errors.find("tail runs past the end of the image"), std::string::npos) << errors;
}

// Every routine of the list has its 68000 version in the image: the
// forced interpreter runs the game's own code everywhere, none of it logs.
TEST(FixtureImage, EveryRoutineOfTheGameHasItsCodeAtItsEntry) {
  const fg::FixtureMap map = fg::describe();
  for (const fg::StandIn& s : fg::stand_ins()) {
    const fg::Block* b = fg::block_at(map, s.address);
    ASSERT_NE(b, nullptr) << s.name;
    EXPECT_EQ(b->kind, fg::BlockKind::kCode) << s.name << " is " << b->name;
  }
}

// The sound driver and enemy_hit_check stand in the image byte for byte
// from their first entry to their last instruction: no block of data or
// other code took a byte of them, zero bytes included (which the overlap
// check cannot see).
TEST(FixtureImage, SoundDriverAndEnemyHitCheckStandWhole) {
  struct Source {
    const char* name;
    const u8* blob;
    size_t size;
    u32 first, end;
  };
  const Source sources[] = {
      {"sound_sfx.s", fixture_sound_sfx, fixture_sound_sfx_size, 0x0031BC, 0x00366C},
      {"sound_music.s", fixture_sound_music, fixture_sound_music_size, 0x00EA40, 0x00F18C},
      {"enemy_hit_check.s", fixture_enemy_hit_check, fixture_enemy_hit_check_size, 0x009470, 0x009696},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.name);
    ASSERT_EQ(s.size, s.end);
    u32 first = 0;
    while (s.blob[first] == 0) ++first;
    EXPECT_EQ(first, s.first);
    for (u32 a = s.first; a < s.end; ++a)
      ASSERT_EQ(fg::image().get8(a), s.blob[a]) << std::hex << "$" << a;
  }
  // The stand-ins come back in an image without them.
  const FixtureImage& without = fg::image_without({"sound_sfx.s", "enemy_hit_check.s"});
  for (const char* name : {"sfx_init", "sfx_tick", "sfx_channel_set", "sfx_play", "enemy_hit_check"}) {
    const fg::StandIn* st = fg::stand_in_by_name(name);
    EXPECT_EQ(without.get16(st->address), 0x7000 | st->id) << name;
    EXPECT_EQ(without.get32(st->address + 4), fg::kStandInLogger) << name;
  }
  EXPECT_EQ(without.get16(0x00EA40), fg::image().get16(0x00EA40));  // the music driver stays
}

TEST(FixtureImage, StandInGivesWayToCodeAtItsEntry) {
  fg::FixtureMap map;
  fg::add_stand_ins(&map);
  std::vector<u8> code(0x00DC96, 0);
  code[0x00DC94] = 0x4E;  // an RTS at clear_planes' entry
  code[0x00DC95] = 0x75;
  fg::add_code(&map, "clear_planes.s", code.data(), code.size());
  FixtureImage img;
  std::string errors;
  ASSERT_TRUE(fg::build(map, &img, &errors)) << errors;
  EXPECT_EQ(img.get16(0x00DC94), 0x4E75);
  // Its neighbour keeps the stand-in: MOVEQ #id,D0; JMP logger.
  const fg::StandIn* s = fg::stand_in_by_name("reset_game_variables");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(img.get16(0x00DD56), 0x7000 | s->id);
  EXPECT_EQ(img.get16(0x00DD58), 0x4EF9);
  EXPECT_EQ(img.get32(0x00DD5A), fg::kStandInLogger);
}

TEST(FixtureImage, TileSourcesCarryTheirOwnPatterns) {
  const FixtureImage& img = fg::image();
  for (const fg::TileSource& t : fg::kTileSources) {
    for (u32 k : {0u, t.count / 2, t.count - 1}) {
      u32 source = 0, n = 0;
      ASSERT_TRUE(fg::tile_identify(&img.bytes()[t.address + 32 * k], &source, &n)) << t.name;
      EXPECT_EQ(source, t.address) << t.name;
      EXPECT_EQ(n, k) << t.name;
    }
  }
}

TEST(FixtureImage, EveryPaletteHasItsOwnColours) {
  const FixtureImage& img = fg::image();
  std::vector<u32> palettes = {0x074C08, 0x074C28, 0x074C48, 0x074C68, 0x074C88};
  for (const fg::PaletteSource& p : fg::kPalettes) palettes.push_back(p.address);
  std::set<u16> seen;
  for (u32 p : palettes)
    for (int i = 0; i < 16; ++i) {
      const u16 c = img.get16(p + 2 * u32(i));
      EXPECT_EQ(c & ~0x0EEE, 0) << std::hex << p;
      EXPECT_EQ(c, fg::palette_colour(p, i));
      EXPECT_TRUE(seen.insert(c).second) << "colour repeated in the palette at " << std::hex << p;
    }
}

TEST(FixtureImage, FontGlyphsReadBackAsTheirNumbers) {
  const FixtureImage& img = fg::image();
  for (u32 k = 0; k < fg::kFontGlyphs; ++k) {
    for (u32 row = 0; row < 8; ++row) {
      u8 pixels[8];
      for (u32 x = 0; x < 8; ++x) {
        const u8 b = img.get8(fg::kFontAddress + 32 * k + 4 * row + x / 2);
        pixels[x] = (x & 1) ? (b & 15) : (b >> 4);
      }
      ASSERT_EQ(fg::glyph_identify(pixels), int(k)) << k << " row " << row;
    }
  }
}

TEST(FixtureImage, LevelMapsLieWhereTheSetUpPointsAndFitTheirGaps) {
  const fg::FixtureMap map = fg::describe();
  for (const fg::LevelMaps& l : fg::kLevelMaps) {
    // A main tile-code map begins 14,040 bytes after its block map.
    EXPECT_EQ(l.main_codes - l.main_blocks, 14040u) << l.level;
    for (u32 a : {l.main_blocks, l.main_blocks + 14039, l.main_codes, l.main_codes + 7019,
                  l.sub_blocks, l.sub_blocks + 569, l.sub_codes, l.sub_codes + 284}) {
      const fg::Block* b = fg::block_at(map, a);
      ASSERT_NE(b, nullptr) << "level " << l.level << std::hex << " $" << a;
      EXPECT_EQ(b->kind, fg::BlockKind::kData);
    }
  }
  // Block words stay inside level 1's 588 background tiles from $020.
  const FixtureImage& img = fg::image();
  for (u32 i = 0; i < 260 * 27; ++i) {
    const u16 b = img.get16(0x074CA8 + 2 * i);
    ASSERT_GE(b, 1u);
    ASSERT_LE(4u * b + 31, 0x20u + 588 - 1) << i;
  }
}

TEST(FixtureImage, RomTableAt0B40E4) {
  const FixtureImage& img = fg::image();
  EXPECT_EQ(img.get32(0x0B40E4), fg::kPlaneBufferWidth);
  EXPECT_EQ(img.get16(0x0B40E6), fg::kPlaneBufferWidth);
  EXPECT_EQ(img.get16(0x0B40EA), fg::kPlaneBufferHeight);
  // 20 block rows of two tile rows, 22 blocks of two tiles each.
  EXPECT_EQ(fg::kPlaneBufferHeight, 40u);
  EXPECT_GE(fg::kPlaneBufferWidth, 44u);
  EXPECT_EQ(img.get16(0x0B40EE), fg::kScrollWrapX);
  EXPECT_EQ(img.get16(0x0B40F2), fg::kScrollWrapY);
  EXPECT_EQ(img.get32(0x0B40F4), fg::kWalkLimitRight);
}

}  // namespace
