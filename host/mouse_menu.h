// Mouse control of the game's two menu screens (synthesised pad presses),
// the menu predicate, and the native entry thunks of the game's reset and
// interrupt routines.
#pragma once
#include "game/spec.h"
#include "runtime/common/types.h"

struct MouseMenuState {
  s32 screen;  // -1 none, 1 or 2
  s32 target;
  s32 last_cursor;
  s32 move;
  s32 cool;
  s32 click;
  s32 press;
  u16 pad;
  u32 calls;
  // The pointer as the last tick saw it: hovering acts only when it moves,
  // so a pointer left resting over an item does not undo the keyboard.
  s32 last_x;
  s32 last_y;
};

// What the state machine reads of the game each tick.
struct MouseMenuView {
  u32 view_limit;    // CameraMaxY ($FF5FF8): non-zero while a level is played
  u8 reg12_shadow;   // $FF0020
  u8 cursor;         // $FF6017
  int active_width;  // VDP active width
  u32 flow_return;   // the main flow's call slot ($FFFFF8): which screen routine runs
  u32 frame_hook;    // FrameHook ($FF0000)
};

extern MouseMenuState g_mouse_menu;

void mouse_menu_reset(MouseMenuState* st);
// The per-tick logic over an explicit view and state.
void mouse_menu_step(MouseMenuState* st, const MouseMenuView& view, int x, int y, int left,
                     int right, MouseMenuResult* result);
// C++ '%' can be negative; the cursor walk needs the mathematical modulo.
int mouse_menu_mod(int a, int n);
// Whether a level (a main map or a sub-area) is being played, from the
// long at CameraMaxY; shared by the menu hook and the presentation.
bool mouse_menu_level_in_play(u32 view_limit);
// Whether the title routine is running with its page set up: the title
// page and the options page, and no other front-end screen.
bool mouse_menu_title_running(const MouseMenuView& view);

void mouse_menu_update(int x, int y, int left, int right, MouseMenuResult* result);
void mouse_menu_poll(int x, int y, int left, int right, MouseMenuResult* result);
int in_menu_screen();
