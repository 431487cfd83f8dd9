// The level play loop's 68000 version (tests/game/asm/level_play.s), in
// place of its stand-in. player_update's (player_update.s) joins it together
// with the map collision: without a floor under the player, its falling flag
// takes a life in every level the front-end plays go through.
#include "tests/fixture_game/image/fixture_game.h"

QVL_FIXTURE_BLOB(level_play);

namespace fg {

void blocks_level_play(FixtureMap* map) {
  add_code(map, "level_play.s", fixture_level_play, fixture_level_play_size);
}

}  // namespace fg
