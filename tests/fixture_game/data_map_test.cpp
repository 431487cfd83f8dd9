// The data map: every block the game's routines read is filled, texts stay
// within the printer's byte classes and their gaps, songs loop through a
// wait, the effect and case tables point where they must, level 1 has what
// a play-through needs, and the 68000 versions keep their call sites.
#include <gtest/gtest.h>

#include <set>

#include "game/dispatch_table.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/level_data.h"
#include "tests/fixture_game/image/screen_data.h"
#include "tests/fixture_game/image/sound_data.h"

namespace {

const FixtureImage& img() { return fg::image(); }

// [address, address + size) is claimed by data blocks from end to end.
void expect_filled(const fg::FixtureMap& map, u32 address, u32 size, const char* what) {
  for (u32 a = address; a < address + size; ++a) {
    const fg::Block* b = fg::block_at(map, a);
    ASSERT_NE(b, nullptr) << what << std::hex << " $" << a;
    ASSERT_EQ(b->kind, fg::BlockKind::kData) << what << std::hex << " $" << a;
  }
}

TEST(DataMap, EveryRangeTheRoutinesReadIsFilled) {
  const fg::FixtureMap map = fg::describe();
  for (const fg::TileSource& t : fg::kTileSources) expect_filled(map, t.address, 32 * t.count, t.name);
  for (const fg::TileSource& t : fg::kScreenTiles) expect_filled(map, t.address, 32 * t.count, t.name);
  for (const fg::PaletteSource& p : fg::kPalettes) expect_filled(map, p.address, 32, p.name);
  for (const fg::PaletteSource& p : fg::kScreenPalettes) expect_filled(map, p.address, 32, p.name);
  for (const fg::LevelMaps& l : fg::kLevelMaps) {
    expect_filled(map, l.main_blocks, 260 * 27 * 2, "block map");
    expect_filled(map, l.main_codes, 260 * 27, "tile codes");
    expect_filled(map, l.sub_blocks, 19 * 15 * 2, "sub-area block map");
    expect_filled(map, l.sub_codes, 19 * 15, "sub-area tile codes");
  }
  expect_filled(map, fg::kFontAddress, 32 * fg::kFontGlyphs, "font");
  expect_filled(map, 0x074C08, 5 * 32, "start-up palettes");
  expect_filled(map, fg::kTextFontAddress, 32 * fg::kTextFontGlyphs, "text font");
  expect_filled(map, 0x0B40E4, 20, "scroll and plane table");
  expect_filled(map, fg::kSpawnCaseTable, 30, "case table");
  expect_filled(map, fg::kEffectTable, 2, "effect table");
  for (u32 s : fg::kSongs) expect_filled(map, s, fg::kSongSize, "song");
}

// The byte classes of print_text: the game's letters, space, digits and its
// punctuation.
bool printable(u8 b) {
  if (b >= 0xC0 || b == 0xA8 || b == 0xB8 || b == 0x20) return true;
  if (b >= '0' && b <= '9') return true;
  for (char c : {'!', '$', ',', '.', ':', '?', '|', '-', '+'})
    if (b == u8(c)) return true;
  return false;
}

TEST(DataMap, TextsArePrintableTerminatedAndFitTheirGaps) {
  const size_t n = sizeof fg::kScreenTexts / sizeof fg::kScreenTexts[0];
  for (size_t i = 0; i < n; ++i) {
    const fg::ScreenText& t = fg::kScreenTexts[i];
    const u8 end = t.form == fg::TextForm::kLines ? 0x46 : 0x00;
    u32 a = t.address, line = 0;
    for (; img().get8(a) != end; ++a) {
      const u8 b = img().get8(a);
      if (t.form == fg::TextForm::kLines && b == '/') {
        line = 0;
        continue;
      }
      EXPECT_TRUE(printable(b)) << std::hex << t.address << " byte " << u32(b);
      EXPECT_LT(++line, 40u) << "a line longer than print_lines' buffer at " << std::hex << t.address;
      ASSERT_LT(a, t.address + 200) << "no terminator";
    }
    const u32 next = i + 1 < n ? fg::kScreenTexts[i + 1].address : 0x0B40E4;
    EXPECT_LT(a, next) << "text at " << std::hex << t.address << " runs into " << next;
  }
  // The options page's text inside the continue screen's answer.
  EXPECT_EQ(img().get8(fg::kSharedTailText - 1), fg::text_byte('Y'));
  EXPECT_EQ(img().get8(fg::kSharedTailText), fg::text_byte('E'));
  // A digit prints as glyph 67 + d of the text font.
  u8 pixels[8];
  for (u32 x = 0; x < 8; ++x) {
    const u8 b = img().get8(fg::kTextFontAddress + 32 * (67 + 7) + x / 2);
    pixels[x] = (x & 1) ? (b & 15) : (b >> 4);
  }
  EXPECT_EQ(fg::glyph_identify(pixels), 74);
}

TEST(DataMap, EverySongStreamLoopsThroughAWait) {
  for (u32 song : fg::kSongs) {
    for (u32 ch = 0; ch < 6; ++ch) {
      const u32 offset = img().get8(song + 10 + 2 * ch) | img().get8(song + 11 + 2 * ch) << 8;
      ASSERT_LT(offset, fg::kSongSize);
      // Walk the stream: events, loop mark, waits, loop jump.
      u32 p = song + offset, loop = 0, waits_in_loop = 0;
      bool jumped = false;
      for (int guard = 0; guard < 32 && !jumped; ++guard) {
        const u8 b = img().get8(p++);
        if (b == 0x7E) {
          loop = p;
        } else if (b == 0x7F) {
          jumped = true;
        } else if (b >= 0xE0 && b <= 0xFE) {
          if (loop) ++waits_in_loop;
        } else if (b <= 0xBE) {
          p += (b & 1 ? 2 : 0) + 2 * ((b >> 1) & 0x1F);  // an in-line event's data
        } else {
          FAIL() << "unexpected command " << std::hex << u32(b);
        }
      }
      EXPECT_TRUE(jumped) << std::hex << song;
      EXPECT_NE(loop, 0u);
      EXPECT_GE(waits_in_loop, 1u) << std::hex << song << " channel " << ch;
      EXPECT_LE(p, song + fg::kSongSize);
    }
  }
}

TEST(DataMap, EffectTablePointsInsideItself) {
  const u32 t = fg::kEffectTable;
  ASSERT_EQ(img().get16(t), fg::kEffectCount);
  for (u32 n = 0; n < fg::kEffectCount; ++n) {
    const u32 header = img().get16(t + 2 + 2 * n);
    const u32 parts = img().get8(t + header);
    EXPECT_EQ(parts, n == 10 ? 2u : 1u);
    for (u32 i = 0; i < parts; ++i) {
      const u32 part = (u32(img().get8(t + header + 1 + 2 * i)) << 8) | img().get8(t + header + 2 + 2 * i);
      EXPECT_LE(img().get8(t + part), 3u);  // channel request
      // The voice stream ends with the end command inside the table.
      u32 p = t + part + 1;
      while (img().get8(p) != 0x00) p += img().get8(p) >= 0x80 ? 2 : 1;
      EXPECT_LT(p, fg::kEffectTableEnd);
    }
  }
}

TEST(DataMap, CaseTableLeadsToTheSpawnerPieces) {
  std::set<u32> entries;
  for (u32 i = 0; kDispatchTable[i].address != 0; ++i) entries.insert(kDispatchTable[i].address);
  std::set<u32> targets;
  for (u32 i = 0; i < 15; ++i) {
    const u32 target = fg::kSpawnCaseTable + u32(s32(s16(img().get16(fg::kSpawnCaseTable + 2 * i))));
    EXPECT_TRUE(entries.count(target)) << i << std::hex << " $" << target;
    targets.insert(target);
  }
  EXPECT_EQ(fg::kSpawnCaseTable + img().get16(fg::kSpawnCaseTable), 0x00C406u);  // spawn_next_cell
  EXPECT_EQ(targets.size(), 15u);  // fourteen cases and the default, all different
}

TEST(DataMap, LevelOneHasWhatAPlayThroughNeeds) {
  const fg::LevelMaps& l1 = fg::kLevelMaps[0];
  auto code = [&](u32 col, u32 row) { return img().get8(l1.main_codes + 260 * row + col); };
  EXPECT_EQ(code(5, 20), 1u);   // ground under the start cell (5, 19)
  EXPECT_EQ(code(5, 19), 0u);
  for (u32 col : {69u, 132u, 198u}) EXPECT_EQ(code(col, 20), 1u) << col;  // checkpoint lines
  EXPECT_EQ(code(30, 19), 1u);  // the wall
  EXPECT_EQ(code(44, 15), 6u);  // the ledge
  EXPECT_EQ(code(55, 20), 4u);  // the door to the sub-area
  std::set<u8> seen;
  u32 end_column = 0;
  for (u32 row = 0; row < 27; ++row)
    for (u32 col = 0; col < 260; ++col) {
      seen.insert(code(col, row));
      if (code(col, row) == 18) end_column = col;
    }
  for (u8 c : fg::kCaseCodes)
    if (c) {
      EXPECT_TRUE(seen.count(c)) << "no cell of spawning code " << u32(c);
    }
  EXPECT_GE(end_column, 240u);
  // The sub-area's floor leads back through code 4.
  EXPECT_EQ(img().get8(l1.sub_codes + 19 * 14 + 15), 4u);
  EXPECT_EQ(img().get8(l1.sub_codes + 19 * 14 + 6), 1u);  // under its start cell (6, 11)
}

TEST(DataMap, SixtyEightThousandVersionsKeepTheirCallSites) {
  // JSR abs.l $001E90 at the static sites, JSR (A2) at the others.
  for (u32 site : {0x00D4AAu, 0x00D4E0u, 0x00D516u, 0x00D54Cu, 0x00D62Cu, 0x00D650u, 0x00D678u, 0x00D6A0u}) {
    EXPECT_EQ(img().get16(site), 0x4EB9u) << std::hex << site;
    EXPECT_EQ(img().get32(site + 2), 0x001E90u) << std::hex << site;
  }
  for (u32 site : {0x00D56Cu, 0x00D5E4u, 0x00D608u, 0x00D6CCu, 0x00D730u, 0x00D7FEu, 0x00D9ECu, 0x00DC04u,
                   0x00DC28u, 0x00DC4Cu, 0x00DC68u, 0x00DC8Au, 0x00DD1Cu, 0x00DD3Au})
    EXPECT_EQ(img().get16(site), 0x4E92u) << std::hex << site;
  for (u32 site : {0x00DCB6u, 0x00DCCAu, 0x00DD2Eu, 0x00DD4Au}) EXPECT_EQ(img().get16(site), 0x4E93u);
  EXPECT_EQ(img().get32(0x00DCF6), 0x001C6Cu);
  EXPECT_EQ(img().get32(0x00DD08), 0x001DC8u);
  for (u32 site : {0x00E97Eu, 0x00E9BAu, 0x00E9F6u, 0x00EA32u}) EXPECT_EQ(img().get32(site + 2), 0x0035E0u);
  // Each routine ends where the next entry begins.
  EXPECT_EQ(img().get16(0x00DC16), 0x4E75u);
  EXPECT_EQ(img().get16(0x00DC54), 0x4E75u);
  EXPECT_EQ(img().get16(0x00DC92), 0x4E75u);
  EXPECT_EQ(img().get16(0x00DD54), 0x4E75u);
  EXPECT_EQ(img().get16(0x00DDB2), 0x4E75u);
  EXPECT_EQ(img().get16(0x00E8C0), 0x4E75u);
  EXPECT_EQ(img().get16(0x00EA3C), 0x4E75u);
}

}  // namespace
