// The player's actions: the 68000 version of player_act_and_draw at its
// entry, with the parts that do not fit between its call sites at $0E0000.
#include "tests/fixture_game/image/fixture_game.h"

QVL_FIXTURE_BLOB(player_act);

namespace fg {

void blocks_player(FixtureMap* map) {
  add_code(map, "player_act.s", fixture_player_act, fixture_player_act_size);
}

}  // namespace fg
