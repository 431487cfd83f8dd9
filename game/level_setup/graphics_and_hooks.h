// The level set-up's graphics, palette, plane and game-variable routines and
// the input hooks of the front-end screens and the pause, one native
// function per 68000 routine entry, written with the kit in game/kit/gen.h.
#pragma once

namespace game {

void load_level_graphics();   // $00D48A
void blank_palettes();        // $00DC18
void load_level_palettes();   // $00DC56
void clear_planes();          // $00DC94
void reset_game_variables();  // $00DD56
void screen_input_hook();     // $00E870
void sequence_input_hook();   // $00E944

}  // namespace game
