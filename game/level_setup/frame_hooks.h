// The FrameHook routines of play and of the title and ending screens.
#pragma once

namespace game {

void music_frame_hook();  // $00E862

}  // namespace game
