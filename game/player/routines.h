// The generated routines of the player's actions.
#pragma once

namespace game {

void player_act_and_draw();  // $0053B0

}  // namespace game
