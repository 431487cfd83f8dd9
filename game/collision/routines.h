// The generated routines of collision: the player and the enemies against
// the tile-code map, and the player against pickups, enemies, enemy shots
// and platforms, and the enemies against the player's shots and attacks.
#pragma once

namespace game {

void player_map_collision();  // $0081A8
void object_map_collision();  // $0089B6
void player_pickup_check();   // $008CF8
void enemy_hit_check();       // $009470

}  // namespace game
