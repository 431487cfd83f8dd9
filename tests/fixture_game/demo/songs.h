// The demo's music and sound effects (songs.cpp).
#pragma once
#include "tests/fixture_game/image/fixture_game.h"

namespace demo {

// Each song and the effect table into the fixture's block at its address,
// going on into the free space after that block.
void sound_songs(fg::FixtureMap* map);

}  // namespace demo
