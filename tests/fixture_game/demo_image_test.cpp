// The demo game image: the fixture game's code, tables and maps with art,
// words, songs and sound effects of its own. Every byte that differs from
// the fixture image lies in a block of art, in the room of a text or in a
// block of sound, every block of art is the demo's own drawing (no fixture
// tile pattern left in it), the text font draws every character the texts
// print, each one unlike the others, and the screens, played, show whole
// words where the game's code prints them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "game/ram.h"
#include "runtime/bus/machine.h"
#include "runtime/engine/tick_types.h"
#include "tests/fixture_game/demo/art.h"
#include "tests/fixture_game/demo/demo_game.h"
#include "tests/fixture_game/demo/demo_image.h"
#include "tests/fixture_game/demo/plane_text.h"
#include "tests/fixture_game/demo/texts.h"
#include "tests/fixture_game/image/frame_runner.h"
#include "tests/fixture_game/image/level_data.h"
#include "tests/fixture_game/image/screen_data.h"
#include "tests/fixture_game/image/sound_data.h"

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

// The texts: each of the fixture's, from its address up to the next one
// (the last up to the scroll and plane table at $0B40E4).
bool in_text(u32 address) {
  for (const fg::ScreenText& t : fg::kScreenTexts)
    if (address >= t.address && address < t.address + demo::text_room(t.address)) return true;
  return false;
}

// The blocks of sound the demo writes: each song and the effect table, in
// the fixture's block at its address and the block that carries it on
// right after it, in bytes the fixture leaves free.
std::vector<ArtBlock> sound_blocks() {
  static const fg::FixtureMap map = demo::describe();
  std::vector<u32> starts(std::begin(fg::kSongs), std::end(fg::kSongs));
  starts.push_back(fg::kEffectTable);
  std::vector<ArtBlock> list;
  for (u32 a : starts) {
    const fg::Block* b = fg::block_at(map, a);
    if (!b || b->address != a) continue;
    u32 end = a + u32(b->bytes.size());
    const fg::Block* rest = fg::block_at(map, end);
    const std::string suffix = ", continued";
    if (rest && rest->address == end && rest->name.size() > suffix.size() &&
        rest->name.compare(rest->name.size() - suffix.size(), suffix.size(), suffix) == 0)
      end += u32(rest->bytes.size());
    list.push_back({a, end - a, false});
  }
  return list;
}

bool in_sound(u32 address) {
  for (const ArtBlock& b : sound_blocks())
    if (address >= b.address && address < b.address + b.size) return true;
  return false;
}

TEST(DemoImage, DiffersFromTheFixtureOnlyInItsArtTextsAndSound) {
  const FixtureImage& fixture = fg::image();
  const FixtureImage& demo = demo::image_for_tests();
  u32 differing = 0, in_texts = 0, sound = 0;
  for (u32 a = 0; a < FixtureImage::kSize; ++a) {
    if (fixture.get8(a) == demo.get8(a)) continue;
    ++differing;
    ASSERT_TRUE(in_art(a) || in_text(a) || in_sound(a))
        << std::hex << "byte $" << a << " differs outside the art, texts and sound";
    in_texts += in_text(a);
    sound += in_sound(a);
  }
  EXPECT_GT(differing, 100000u);
  EXPECT_GT(in_texts, 100u);
  EXPECT_GT(sound, 10000u);
  // The rooms end where the fixture's next block begins: the table after
  // the last text is the fixture's.
  EXPECT_EQ(demo::text_room(0x0B40D8), 12u);
  EXPECT_EQ(demo::text_room(0x0B3F81), 4u);
  for (u32 a = 0x0B40E4; a < 0x0B40F8; ++a) EXPECT_EQ(demo.get8(a), fixture.get8(a)) << std::hex << a;
}

// Every song and the effect table start where the fixture's do, the part
// past the fixture's block lies where the fixture image holds nothing, and
// no song's data reaches past the 64 KiB its stream offsets can address.
TEST(DemoImage, SoundBlocksStayInTheFixturesFreeSpace) {
  const fg::FixtureMap fixture_map = fg::describe();
  const FixtureImage& fixture = fg::image();
  const std::vector<ArtBlock> blocks = sound_blocks();
  ASSERT_EQ(blocks.size(), std::size(fg::kSongs) + 1);
  for (const ArtBlock& b : blocks) {
    const fg::Block* own = fg::block_at(fixture_map, b.address);
    ASSERT_TRUE(own && own->address == b.address) << std::hex << "$" << b.address;
    for (u32 a = b.address + u32(own->bytes.size()); a < b.address + b.size; ++a) {
      ASSERT_EQ(fg::block_at(fixture_map, a), nullptr) << std::hex << "$" << a;
      ASSERT_EQ(fixture.get8(a), 0) << std::hex << "$" << a;
    }
    EXPECT_LE(b.size, 0x10000u) << std::hex << "$" << b.address;
  }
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
  for (u32 i = 0; i < demo::kTextCount; ++i)
    for (const char* c = demo::kTexts[i].text; *c; ++c)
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

// Every text as the image holds it, read the way the printer reads it: at
// the fixture text's address and in its form, ended within its room, no
// line over 39 characters, no "/" right after another, every other byte one
// the font draws.
TEST(DemoImage, EveryTextEndsInItsRoomAndPrintsOnlyWhatTheFontDraws) {
  const FixtureImage& demo = demo::image_for_tests();
  ASSERT_EQ(demo::kTextCount, std::size(fg::kScreenTexts));
  for (u32 i = 0; i < demo::kTextCount; ++i) {
    const fg::ScreenText& f = fg::kScreenTexts[i];
    SCOPED_TRACE(testing::Message() << std::hex << "text $" << f.address);
    EXPECT_EQ(demo::kTexts[i].address, f.address);
    EXPECT_EQ(demo::kTexts[i].form, f.form);
    const bool lines = f.form == fg::TextForm::kLines;
    const u32 room = demo::text_room(f.address);
    u32 line = 0, n = 0;
    bool ended = false, after_slash = false;
    for (; n < room && !ended; ++n) {
      const u8 b = demo.get8(f.address + n);
      if (b == (lines ? 0x46 : 0x00)) {
        ended = true;
      } else if (lines && b == '/' && !after_slash) {
        line = 0;
        after_slash = true;
      } else {
        EXPECT_GE(printer_glyph(b), 0) << "byte " << n << ": $" << int(b);
        EXPECT_LE(++line, 39u);
        after_slash = false;
      }
    }
    EXPECT_TRUE(ended) << "no end within " << room << " bytes";
  }
}

// The cursor figure as its three sprites show it, 40 x 40 pixels: a 4 x 4
// cell block (tiles 0-15, in columns), a 1 x 4 cell column right of it
// (16-19) and a 4 x 1 cell strip below it from x 8 (21-24).
std::vector<std::vector<u8>> cursor_picture(const FixtureImage& img) {
  constexpr u32 kFigure = 0x05A618;
  std::vector<std::vector<u8>> px(40, std::vector<u8>(40, 0));
  auto tile = [&](u32 t, int x0, int y0) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const u8 b = img.get8(kFigure + t * 32 + u32(y * 4 + x / 2));
        px[size_t(y0 + y)][size_t(x0 + x)] = x % 2 ? b & 15 : b >> 4;
      }
  };
  for (u32 cx = 0; cx < 4; ++cx)
    for (u32 cy = 0; cy < 4; ++cy) tile(cx * 4 + cy, int(cx * 8), int(cy * 8));
  for (u32 cy = 0; cy < 4; ++cy) tile(16 + cy, 32, int(cy * 8));
  for (u32 cx = 0; cx < 4; ++cx) tile(21 + cx, int(8 + cx * 8), 32);
  return px;
}

// The menus put the strip on the row of the item the figure selects, its
// right end just left of the item's text: the figure's point is there, a
// tip at the strip's last column, and nothing above the strip reaches as
// far toward the text.
TEST(DemoImage, TheCursorFigurePointsFromTheRightEndOfItsBottomStrip) {
  const auto px = cursor_picture(demo::image_for_tests());
  int right_above = -1, right_strip = -1;
  std::vector<int> tip_rows;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      if (!px[size_t(y)][size_t(x)]) continue;
      (y < 32 ? right_above : right_strip) = std::max(y < 32 ? right_above : right_strip, x);
      if (x == 39) tip_rows.push_back(y);
    }
  EXPECT_EQ(right_strip, 39);
  EXPECT_LT(right_above, 38);
  // On the title page the figure at the second item (x 62) has the first
  // item's text from x 88 on its rows 16-25 (the bob moves it 0-2 down):
  // the figure leaves that text alone.
  for (int y = 16; y < 26; ++y)
    for (int x = 26; x < 40; ++x) EXPECT_EQ(px[size_t(y)][size_t(x)], 0) << "(" << x << ", " << y << ")";
  ASSERT_FALSE(tip_rows.empty());
  EXPECT_LE(tip_rows.size(), 2u);
  EXPECT_GE(tip_rows.front(), 34);
  EXPECT_LE(tip_rows.back(), 38);
  // The strip is drawn along most of its length (a shaft, not a dot).
  u32 drawn_columns = 0;
  for (int x = 8; x < 40; ++x) {
    bool any = false;
    for (int y = 32; y < 40; ++y) any |= px[size_t(y)][size_t(x)] != 0;
    drawn_columns += any;
  }
  EXPECT_GE(drawn_columns, 28u);
}

// The pictures narrower than the screen: where the screens' code puts them
// (cells from column c of a 40- or 32-cell screen), their drawn part leaves
// as much black on the left as on the right.
TEST(DemoImage, TheFrontEndPicturesStandCentredOnTheirScreens) {
  struct Placed {
    const char* name;
    u32 address, width, height;  // cells
    int column, screen_width;
  };
  const Placed kPictures[] = {
      {"continue", 0x05A958, 35, 28, 2, 320},
      {"game over", 0x064558, 34, 28, 3, 320},
      {"pre-game", 0x06BC78, 21, 14, 6, 256},
      {"ending", 0x0623F8, 19, 14, 6, 256},
  };
  const FixtureImage& demo = demo::image_for_tests();
  for (const Placed& p : kPictures) {
    SCOPED_TRACE(p.name);
    int first = -1, last = -1;
    for (u32 cy = 0; cy < p.height; ++cy)
      for (u32 cx = 0; cx < p.width; ++cx)
        for (u32 i = 0; i < 32; ++i) {
          const u8 b = demo.get8(p.address + (cy * p.width + cx) * 32 + i);
          for (int half = 0; half < 2; ++half) {
            if (!(half ? b & 15 : b >> 4)) continue;
            const int x = int(cx * 8 + (i % 4) * 2) + half;
            first = first < 0 ? x : std::min(first, x);
            last = std::max(last, x);
          }
        }
    const int left = p.column * 8 + first, right = p.screen_width - (p.column * 8 + last + 1);
    EXPECT_EQ(left, right);
  }
}

TEST(DemoImage, TheBuildWritesTheImageItDescribes) {
  std::ifstream in(QVL_DEMO_GAME_BIN, std::ios::binary);
  ASSERT_TRUE(in) << QVL_DEMO_GAME_BIN;
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), size_t(FixtureImage::kSize));
  const FixtureImage& demo = demo::image_for_tests();
  for (u32 a = 0; a < FixtureImage::kSize; ++a) ASSERT_EQ(u8(file[a]), demo.get8(a)) << std::hex << a;
}


// ---- The screens, played ----------------------------------------------------

using demo::kPlaneA;
using demo::kPlaneB;
using demo::name_word;
using demo::plane_row;

std::string at(u32 col, const std::string& text) { return std::string(col, ' ') + text; }

// The letter an 8 x 8 tile of VRAM draws, in ink of any colour but the
// status bar's panel (15) and the shadow (1), as the demo's font would; '?'
// when it draws none.
char drawn_letter(u32 tile) {
  for (char c = 'A'; c <= 'Z'; ++c) {
    bool same = true;
    for (int y = 0; y < 8 && same; ++y)
      for (int x = 0; x < 8 && same; ++x) {
        const u8 b = g_machine.vdp.vram[(tile * 32 + u32(y * 4 + x / 2)) & 0xFFFF];
        const u8 p = x % 2 ? b & 15 : b >> 4;
        same = (p != 0 && p != 1 && p != 15) == demo::font_pixel(c, x - 1, y);
      }
    if (same) return c;
  }
  return '?';
}

std::string drawn_word(u32 plane, u32 col, u32 row, u32 count) {
  std::string out;
  for (u32 i = 0; i < count; ++i) out += drawn_letter(name_word(plane, col + i, row) & 0x7FF);
  return out;
}

// What a cell of a plane shows: its palette line, flips and the pixels of
// its tile, whichever tile number carries them.
std::string drawn_cell(u32 plane, u32 col, u32 row) {
  const u16 word = name_word(plane, col, row);
  std::string out(1, char(word >> 11 & 0x1F));
  for (u32 i = 0; i < 32; ++i) out += char(g_machine.vdp.vram[((word & 0x7FFu) * 32 + i) & 0xFFFF]);
  return out;
}

class DemoPlay {
 public:
  DemoPlay() { fg::runner_boot(nullptr, 0, &demo::image_for_tests()); }
  ~DemoPlay() { fg::runner_finish(); }
  void idle(u32 n) { ASSERT_TRUE(fg::runner_frames(n)); }
  void press(u16 buttons, u32 held = 2, u32 after = 6) {
    ASSERT_TRUE(fg::runner_frames(held, buttons));
    idle(after);
  }
  bool until(const std::function<bool()>& done, u32 limit = 3000) {
    return fg::runner_until(done, limit);
  }
};

bool cells_40() { return fg::ram8(ram::VdpRegShadow + 12) == 0x81; }

void expect_rows(u32 plane, const std::vector<std::pair<u32, std::string>>& rows) {
  for (const auto& [row, text] : rows) EXPECT_EQ(plane_row(plane, row), text) << "row " << row;
}

void expect_title(DemoPlay* p) {
  ASSERT_TRUE(p->until([] {
    return cells_40() && fg::ram32(ram::InputHook) == 0xE870 && !plane_row(kPlaneB, 22).empty();
  }));
  expect_rows(kPlaneB, {{20, at(11, "START GAME")}, {22, at(13, "OPTION")}});
}

// The options page with its three values and the two button rows.
void expect_options(const char* music, const char* sound, const char* jump, const char* shoot) {
  expect_rows(kPlaneB, {{4, at(13, "OPTION")},
                        {8, at(7, "MUSIC   ") + music},
                        {10, at(7, "SOUND   ") + sound},
                        {12, at(7, "BUTTONS")},
                        {14, at(10, "JUMP     ") + jump},
                        {16, at(10, "SHOOT      ") + shoot},
                        {24, at(4, "PRESS BUTTON C TO RETURN")}});
}

// From power-on through every screen of the front end, the pause and the
// level select, with the changes that reprint a text over another: every
// row the code prints reads as whole words, with no letter left over.
TEST(DemoScreens, EveryScreenReadsAsWholeWords) {
  DemoPlay p;
  expect_title(&p);
  if (HasFatalFailure()) return;

  // The options page; its values after each change.
  p.press(kPadDown);
  p.press(kPadStart);
  ASSERT_TRUE(p.until([] { return !cells_40() && !plane_row(kPlaneB, 24).empty(); }));
  p.idle(10);
  expect_options("YES", "YES", "B", "A");
  p.press(kPadRight);
  EXPECT_EQ(fg::ram32(ram::MusicOption), 0u);
  expect_options("NO", "YES", "B", "A");
  p.press(kPadRight);
  expect_options("YES", "YES", "B", "A");
  p.press(kPadDown);
  p.press(kPadLeft);
  EXPECT_EQ(fg::ram32(ram::SfxOption), 0u);
  expect_options("YES", "NO", "B", "A");
  p.press(kPadDown);
  p.press(kPadLeft);
  EXPECT_EQ(fg::ram32(ram::ButtonLayoutOption), 1u);  // A jumps, B shoots
  expect_options("YES", "NO", "A", "B");
  p.press(kPadRight);
  EXPECT_EQ(fg::ram32(ram::ButtonLayoutOption), 0u);
  expect_options("YES", "NO", "B", "A");
  // Start does nothing here, as the page's bottom line does not claim; C
  // goes back.
  p.press(kPadStart, 2, 20);
  EXPECT_FALSE(cells_40());
  p.press(kPadC);
  expect_title(&p);
  if (HasFatalFailure()) return;

  // The pre-game picture's caption, then level 1.
  p.press(kPadStart);
  ASSERT_TRUE(p.until([] { return !cells_40() && !plane_row(kPlaneB, 19).empty(); }));
  expect_rows(kPlaneB, {{17, at(11, "GET READY!")}, {19, at(12, "LEVEL 1")}});
  p.press(kPadStart);
  ASSERT_TRUE(p.until([] { return fg::ram32(ram::LevelTimer) == 200; }));
  p.idle(30);

  // The pause: the status bar's panel keeps its labels and says so; the
  // cells it writes on the row between the numbers (above the lives and
  // the lantern) show the panel as play does, no mark left loose there.
  EXPECT_EQ(drawn_word(kPlaneA, 21, 25, 4), "TIME");
  EXPECT_EQ(drawn_word(kPlaneA, 9, 25, 5), "ITEMS");
  const u32 kMarkColumns[] = {5, 6, 14, 15};
  std::vector<std::pair<u16, std::string>> row_in_play;
  for (u32 col : kMarkColumns) row_in_play.push_back({name_word(kPlaneA, col, 24), drawn_cell(kPlaneA, col, 24)});
  p.press(kPadStart);
  p.idle(20);
  ASSERT_EQ(fg::ram32(ram::GamePaused), 1u);
  for (u32 i = 0; i < std::size(kMarkColumns); ++i) {
    SCOPED_TRACE(testing::Message() << "column " << kMarkColumns[i]);
    EXPECT_NE(name_word(kPlaneA, kMarkColumns[i], 24), row_in_play[i].first);  // the pause's own cell
    EXPECT_EQ(drawn_cell(kPlaneA, kMarkColumns[i], 24), row_in_play[i].second);
  }
  EXPECT_EQ(drawn_word(kPlaneA, 21, 25, 4), "TIME");
  EXPECT_EQ(drawn_word(kPlaneA, 9, 25, 5), "ITEMS");
  EXPECT_EQ(drawn_word(kPlaneA, 9, 26, 6), "PAUSED");
  EXPECT_EQ(drawn_word(kPlaneA, 2, 23, 5), "SCORE");

  // C, Up, C, Up, each three times, open the level select from the pause.
  for (u16 b : {kPadC, kPadUp, kPadC, kPadUp})
    for (int i = 0; i < 3; ++i) p.press(b, 3, 6);
  ASSERT_TRUE(p.until([] { return fg::ram32(ram::InputHook) == 0xE8C4; }));
  p.idle(5);
  expect_rows(kPlaneA, {{1, at(14, "SELECT LEVEL")},
                        {3, at(12, "RIGHT OR UP: NEXT")},
                        {5, at(11, "LEFT OR DOWN: BACK")},
                        {7, at(9, "START: PLAY THIS LEVEL")},
                        {10, at(13, "LEVEL 1")},
                        {23, at(31, "DRAVO")}});
  p.press(kPadRight);
  EXPECT_EQ(plane_row(kPlaneA, 10), at(13, "LEVEL 2"));
  while (fg::ram32(ram::LevelSelectValue) < 10 && !HasFatalFailure()) p.press(kPadUp);
  EXPECT_EQ(plane_row(kPlaneA, 10), at(13, "LEVEL 10"));
  p.press(kPadLeft);  // one digit over two
  EXPECT_EQ(plane_row(kPlaneA, 10), at(13, "LEVEL 9"));
  p.press(kPadStart);
  ASSERT_TRUE(p.until([] { return fg::ram32(ram::LevelNumber) == 9; }));

  // Out of lives: the continue screen, then giving up: game over.
  // The attempt is under way once the play loop has set the level timer
  // (the level before left its own there).
  fg::set_ram32(ram::LevelTimer, 0);
  ASSERT_TRUE(p.until([] { return fg::ram32(ram::LevelTimer) == 200; }));
  fg::set_ram32(ram::player_slot(0, ram::slot::Counter), 0xFFFFFFFF);
  fg::set_ram32(ram::LevelResult, 5);
  ASSERT_TRUE(p.until([] { return fg::ram32(ram::FontTileBase) == 0x44C && !plane_row(kPlaneB, 26).empty(); }));
  p.idle(10);
  expect_rows(kPlaneB, {{1, at(4, "CREDITS: 2")}, {3, at(4, "CONTINUE?")}, {26, at(16, "YA    NO")}});
  p.press(kPadRight);
  p.press(kPadStart);
  ASSERT_TRUE(p.until([] { return fg::ram32(ram::FontTileBase) == 0x560 && !plane_row(kPlaneB, 2).empty(); }));
  expect_rows(kPlaneB, {{2, at(8, "GAME OVER")}});

  // A new game: level 12 completed shows the ending.
  expect_title(&p);
  if (HasFatalFailure()) return;
  p.press(kPadStart);
  ASSERT_TRUE(p.until([] { return !cells_40() && !plane_row(kPlaneB, 19).empty(); }));
  p.press(kPadStart);
  ASSERT_TRUE(p.until([] { return fg::ram32(ram::LevelTimer) == 200; }));
  fg::set_ram32(ram::LevelNumber, 11);
  fg::set_ram32(ram::LevelResult, 1);
  ASSERT_TRUE(p.until([] { return fg::ram32(ram::LevelNumber) == 12; }));
  // The attempt is under way once the play loop has set the level timer
  // (the level before left its own there).
  fg::set_ram32(ram::LevelTimer, 0);
  ASSERT_TRUE(p.until([] { return fg::ram32(ram::LevelTimer) == 200; }));
  fg::set_ram32(ram::LevelResult, 1);
  ASSERT_TRUE(p.until([] { return fg::ram32(ram::FontTileBase) == 0x560 && !plane_row(kPlaneB, 20).empty(); }));
  expect_rows(kPlaneB, {{18, at(12, "THE END")}, {20, at(5, "THANK YOU FOR PLAYING!")}});
}

}  // namespace
