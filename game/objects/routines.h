// The generated routines of the world object lists: the five per-frame list
// updates, their remove routines and the player slot reset.
#pragma once

namespace game {

void reset_player_slot();   // $006CA0
void update_pickups();      // $006D60
void remove_pickup();       // $00707C
void update_enemies();      // $00712A
void remove_enemy();        // $00769E
void update_enemy_shots();  // $0077DC
void update_player_shots(); // $007968
void remove_enemy_shot();   // $007BA0
void remove_player_shot();  // $007C3C
void update_platforms();    // $007D00
void remove_platform();     // $0080D0

}  // namespace game
