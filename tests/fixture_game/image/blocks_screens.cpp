// The front-end screens' pictures, palettes, text font and texts.
#include <cstdio>
#include <string>

#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/screen_data.h"

namespace fg {

// Maps letters into the font's byte codes: 'A'..'Z' become $C0..$D9 and 'a'..'z' $E0..$F9 (so 'C'
// gives $C2); digits, spaces and signs such as '#' pass through unchanged.
u8 text_byte(char c) {
  if (c >= 'A' && c <= 'Z') return u8(0xC0 + (c - 'A'));
  if (c >= 'a' && c <= 'z') return u8(0xE0 + (c - 'a'));
  return u8(c);
}

void blocks_screens(FixtureMap* map) {
  for (const TileSource& t : kScreenTiles) add_tiles(map, t.name, t.address, t.count);
  for (const PaletteSource& p : kScreenPalettes) add_palette(map, p.name, p.address);
  add_data(map, "text font", kTextFontAddress, glyph_font(kTextFontGlyphs));

  for (const ScreenText& t : kScreenTexts) {
    std::vector<u8> bytes;
    for (const char* c = t.text; *c; ++c) bytes.push_back(text_byte(*c));
    // Each text ends with one terminator byte, $46 for the kLines form and $00 otherwise.
    bytes.push_back(t.form == TextForm::kLines ? 0x46 : 0x00);
    char name[32];
    // Address $0123AB gives the block name "text $0123AB", well within the 32-byte buffer.
    std::snprintf(name, sizeof name, "text $%06X", t.address);
    add_data(map, name, t.address, std::move(bytes));
  }
}

}  // namespace fg
