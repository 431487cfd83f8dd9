// The level play loop's 68000 version (game/m68k/level_play/level_play.s),
// in place of its stand-in, with player_update's (player_update.s) and the
// player's map collision and pickup check it calls: without a floor under
// the player, its falling flag takes a life in every level the front-end
// plays go through, and with the real code here the interpreter runs what
// the native routines do. The level set-up (level_start.s) and the frame
// hook of play (play_frame_hook.s) come with it.
#include "tests/fixture_game/image/fixture_game.h"

QVL_FIXTURE_BLOB(level_play);
QVL_FIXTURE_BLOB(player_update);
QVL_FIXTURE_BLOB(player_map_collision);
QVL_FIXTURE_BLOB(player_pickup_check);
QVL_FIXTURE_BLOB(level_start);
QVL_FIXTURE_BLOB(play_frame_hook);

namespace fg {

void blocks_level_play(FixtureMap* map) {
  add_code(map, "level_play.s", fixture_level_play, fixture_level_play_size);
  add_code(map, "player_update.s", fixture_player_update, fixture_player_update_size);
  add_code_below_screen_offsets(map, "player_map_collision.s", fixture_player_map_collision,
                                fixture_player_map_collision_size);
  add_code(map, "player_pickup_check.s", fixture_player_pickup_check,
           fixture_player_pickup_check_size);
  add_code(map, "level_start.s", fixture_level_start, fixture_level_start_size);
  add_code(map, "play_frame_hook.s", fixture_play_frame_hook, fixture_play_frame_hook_size);
}

}  // namespace fg
