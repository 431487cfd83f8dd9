// The 68000 versions of the level play loop and the player control
// (tests/game/asm/level_play.s, player_update.s), in place of their stand-ins.
#include "tests/fixture_game/image/fixture_game.h"

QVL_FIXTURE_BLOB(level_play);
QVL_FIXTURE_BLOB(player_update);

namespace fg {

void blocks_level_play(FixtureMap* map) {
  add_code(map, "level_play.s", fixture_level_play, fixture_level_play_size);
  add_code(map, "player_update.s", fixture_player_update, fixture_player_update_size);
}

}  // namespace fg
