// The demo game: the fixture game's image with art, words and sound of its
// own. Every code byte, table, tile-code map and object placement is the
// fixture game's; tile patterns, fonts, pictures, palettes and the block
// maps that lay the level tiles out are drawn for the demo, each in the
// place and size of the fixture's block it replaces, the texts are the
// demo's own, each at its fixture text's address within the room up to the
// next one, and the songs and the effect table are the demo's own, each
// starting at its fixture block's address and going on into the free space
// after it. The sound driver's work per frame differs with the music, so the
// demo does not keep the fixture's timing: its plays follow timelines of
// their own.
#pragma once
#include <vector>

#include "tests/fixture_game/image/fixture_game.h"

namespace demo {

// The fixture game's data map with the demo's art, texts and sound in place.
fg::FixtureMap describe();

// Replaces the bytes of the data block at address (same length); aborts
// with a "[DEMO]" line when there is no such block or the length differs.
void replace(fg::FixtureMap* map, u32 address, std::vector<u8> bytes);

// The same for a block whose new bytes may be shorter or longer, up to room
// bytes from its address (the texts); aborts with a "[DEMO]" line past it.
void replace_resized(fg::FixtureMap* map, u32 address, std::vector<u8> bytes, u32 room);

// The art, by part (each calls replace for the blocks it draws).
void art_fonts(fg::FixtureMap* map);
void art_screens(fg::FixtureMap* map);
void art_levels(fg::FixtureMap* map);
void art_sprites(fg::FixtureMap* map);
void art_texts(fg::FixtureMap* map);

}  // namespace demo
