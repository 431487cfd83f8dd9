// The save-state menu's modal event loop: runs until the menu closes or the
// window is asked to close, drawing the persistence module's overlay over
// the frozen game picture.
#pragma once
#include "runtime/common/types.h"

struct SDL_Renderer;
struct SDL_Texture;

void state_menu_run(SDL_Renderer* renderer, SDL_Texture* game_texture, int* running, int fast_forward);

// Held d-pad directions: the first repeat comes 350 ms after the
// directions last changed, then one every 90 ms.
struct MenuRepeat {
  u32 dirs;
  u32 next_ms;
};
// True when the held directions should move the selection once now.
bool menu_repeat_due(MenuRepeat* r, u32 dirs, u32 now_ms);

// Tests drive the key-repeat timings with their own millisecond clock;
// nullptr goes back to SDL's tick count.
void state_menu_set_clock_for_test(u32 (*now_ms)());
