// The object lists' 68000 versions (updates, removals, map collision), in
// place of their stand-ins, so the interpreter runs the object code the
// native routines run. Their sources end with copies of the ROM's screen
// offsets, which the image's scroll and plane table owns.
#include "tests/fixture_game/image/fixture_game.h"

QVL_FIXTURE_BLOB(update_enemies);
QVL_FIXTURE_BLOB(update_enemy_shots);
QVL_FIXTURE_BLOB(update_player_shots);
QVL_FIXTURE_BLOB(update_platforms);
QVL_FIXTURE_BLOB(update_pickups);
QVL_FIXTURE_BLOB(world_remove);
QVL_FIXTURE_BLOB(object_map_collision);

namespace fg {

void blocks_objects(FixtureMap* map) {
  struct Source {
    const char* name;
    const u8* blob;
    size_t size;
  };
  const Source sources[] = {
      {"update_enemies.s", fixture_update_enemies, fixture_update_enemies_size},
      {"update_enemy_shots.s", fixture_update_enemy_shots, fixture_update_enemy_shots_size},
      {"update_player_shots.s", fixture_update_player_shots, fixture_update_player_shots_size},
      {"update_platforms.s", fixture_update_platforms, fixture_update_platforms_size},
      {"update_pickups.s", fixture_update_pickups, fixture_update_pickups_size},
      {"world_remove.s", fixture_world_remove, fixture_world_remove_size},
      {"object_map_collision.s", fixture_object_map_collision, fixture_object_map_collision_size},
  };
  for (const Source& s : sources) add_code_below_screen_offsets(map, s.name, s.blob, s.size);
}

}  // namespace fg
