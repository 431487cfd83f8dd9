// The demo game's texts: its own words at the fixture's text addresses, for
// the places the screens print them. A text may be shorter or longer than
// the fixture's, up to the room before the next text.
#pragma once
#include "tests/fixture_game/image/screen_data.h"

namespace demo {

// In address order, one for each of the fixture's texts.
extern const fg::ScreenText kTexts[];
extern const u32 kTextCount;

// The bytes a text at address may take: up to the next text, or up to the
// scroll and plane table after the last one.
u32 text_room(u32 address);

// The character the text printer's glyph k draws in the demo's font; ' '
// for the space and for the glyphs no byte of a text reaches.
char text_font_char(u32 k);

}  // namespace demo
