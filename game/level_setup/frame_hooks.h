// The FrameHook routines of play and of the title and ending screens.
#pragma once

namespace game {

void level_frame_hook();  // $00DDB4
void music_frame_hook();  // $00E862

}  // namespace game
