// The demo's two fonts: the text font the screens print with and the
// system font that setup_vdp loads, both in the fixture's places.
#include "tests/fixture_game/demo/art.h"
#include "tests/fixture_game/demo/demo_game.h"
#include "tests/fixture_game/demo/texts.h"
#include "tests/fixture_game/image/screen_data.h"

namespace demo {

// The character the text printer's glyph k stands for: A-F, G-Z, the space,
// a-f, g-z, the digits, then ! $ , . : ? | - +; the glyphs no byte of the
// printer reaches stay blank.
char text_font_char(u32 k) {
  if (k <= 5) return char('A' + k);
  if (k >= 7 && k <= 26) return char('G' + (k - 7));
  if (k == 33) return ' ';
  if (k >= 34 && k <= 39) return char('a' + (k - 34));
  if (k >= 41 && k <= 60) return char('g' + (k - 41));
  if (k >= 67 && k <= 76) return char('0' + (k - 67));
  static const char kPunctuation[] = "!$,.:?|-+";
  if (k >= 77 && k <= 85) return kPunctuation[k - 77];
  return ' ';
}

void art_fonts(fg::FixtureMap* map) {
  // Ink 15, a shadow in 1: the screens' text palette (line 3) has white and
  // a dark blue there.
  std::vector<u8> text;
  for (u32 k = 0; k < fg::kTextFontGlyphs; ++k) glyph_tile(text_font_char(k), 15, 1, &text);
  replace(map, fg::kTextFontAddress, std::move(text));

  // The system font: glyph k is the character with code k.
  std::vector<u8> system;
  for (u32 k = 0; k < fg::kFontGlyphs; ++k) glyph_tile(k >= 32 && k < 127 ? char(k) : ' ', 15, 1, &system);
  replace(map, fg::kFontAddress, std::move(system));
}

}  // namespace demo
