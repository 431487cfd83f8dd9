// Setting up one attempt at a level: the lists, slots, key tables and map of
// setup_level, and the start position that select_level_start chooses.
#pragma once

namespace game {

void select_level_start();  // $00C432
void setup_level();         // $00CC0E

}  // namespace game
