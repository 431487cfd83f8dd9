// The generated routines of the game's top-level flow, its front-end screens,
// the in-level status bar, the health meter and the level-end bonus. Each
// stands for the 68000 code from its entry up to the next entry.
#pragma once

namespace game {

void game_main_flow();       // $00366C
void draw_health_meter();    // $00969A
void draw_status_bar();      // $009838
void title_menu_screen();    // $009F8A
void continue_screen();      // $00A76E
void game_over_screen();     // $00AAEE
void ending_screen();        // $00AC20
void pregame_screen();       // $00AD30
void level_select_screen();  // $00AE3A
void add_score_bonus();      // $00B076

}  // namespace game
