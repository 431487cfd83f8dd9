#include "host/mouse_menu.h"

#include <cstdio>
#include <cstdlib>

#include "game/spec.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine_record.h"
#include "runtime/vdp/vdp.h"

MouseMenuState g_mouse_menu = {-1, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {
constexpr u32 kViewLimit = 0xFF5FF8;  // CameraMaxY
constexpr u32 kPlayByte = 0xFF5FFB;   // its low byte, shown by the debug line
constexpr u32 kReg12Shadow = 0xFF0020;
constexpr u32 kMenuCursor = 0xFF6017;
constexpr u16 kPadRightBit = 0x008;
constexpr u16 kPadDownBit = 0x002;
constexpr u16 kPadUpBit = 0x001;
constexpr u16 kPadCBit = 0x020;
constexpr u16 kPadStartBit = 0x080;

// The middle of each item's line of text, as in the game record.
const s32 kScreen1Rows[2] = {164, 180};
const s32 kScreen2Rows[3] = {68, 84, 100};

// Item rows of a screen, from the game record when there is one.
int rows_for(int screen, int rows[3]) {
  const int count = screen == 1 ? 2 : 3;
  for (int i = 0; i < count; ++i) {
    if (g_spec)
      rows[i] = int(screen == 1 ? g_spec->mouse_menu_rows_320[i] : g_spec->mouse_menu_rows_256[i]);
    else
      rows[i] = screen == 1 ? kScreen1Rows[i] : kScreen2Rows[i];
  }
  return count;
}

void start_press(MouseMenuState* st, MouseMenuResult* r, u16 bits, int cool) {
  st->pad = bits;
  st->press = 1;  // this tick and one more
  st->cool = cool;
  r->pad = bits;
}

bool g_mm_debug = false;
bool g_mm_debug_read = false;
}  // namespace

int mouse_menu_mod(int a, int n) {
  int m = a % n;
  return m < 0 ? m + n : m;
}

// The level set-up stores the lowest view position, 16 x map rows - 232, in
// CameraMaxY: 200 on a main map (27 rows) and 8 in a sub-area (15 rows),
// and never 0 whatever the row count, as 232 is no multiple of 16. The main
// flow clears the long at the top of every pass of its level loop, so the
// title, options, pre-game, continue, game-over and ending screens, which
// all run between such a clear and the next set-up, read 0; the pause, the
// level-select screen and the level-end bonus run inside the level's play
// loop and read the map's value. Testing the low byte against 200 alone
// would take a sub-area for a menu screen.
bool mouse_menu_level_in_play(u32 view_limit) { return view_limit != 0; }

void mouse_menu_reset(MouseMenuState* st) { *st = MouseMenuState{-1, 0, 0, 0, 0, 0, 0, 0, st->calls}; }

void mouse_menu_step(MouseMenuState* st, const MouseMenuView& v, int /*x*/, int y, int left,
                     int right, MouseMenuResult* r) {
  r->active = 0;
  r->pad = 0;
  int screen;
  const bool play = mouse_menu_level_in_play(v.view_limit);
  if (!play && v.reg12_shadow == 0x81 && v.active_width == 320) {
    screen = 1;
  } else if (!play && v.reg12_shadow == 0 && v.active_width == 256) {
    screen = 2;
  } else {
    st->screen = -1;
    st->press = 0;
    st->click = 0;
    st->move = 0;
    return;
  }
  int rows[3];
  const int count = rows_for(screen, rows);
  r->active = 1;
  int cursor = v.cursor < count ? v.cursor : 0;

  if (screen != st->screen) {
    st->screen = screen;
    st->target = cursor;
    st->last_cursor = cursor;
    st->move = 0;
    st->cool = 2;
    st->click = 0;
    st->press = 0;
  } else if (cursor != st->last_cursor) {
    st->last_cursor = cursor;
    if (!st->move && !st->press) {
      // The game moved the cursor itself (keyboard or pad).
      st->target = cursor;
      st->click = 0;
    }
  }

  if (right) {
    start_press(st, r, kPadCBit, 6);
    st->click = 0;
    st->move = 0;
    return;
  }

  int hover = -1;
  int best = 13;
  for (int i = 0; i < count; ++i) {
    int d = std::abs(y - rows[i]);
    if (d < best) {
      best = d;
      hover = i;
    }
  }
  if (hover >= 0) {
    if (left) {
      st->click = 1;
      if (hover != st->target) st->move = 1;
      st->target = hover;
    } else if (hover != st->target) {
      st->move = 1;
      st->click = 0;
      st->target = hover;
    }
  }

  if (st->press > 0) {
    r->pad = st->pad;
    --st->press;
    return;
  }
  if (st->cool > 0) {
    --st->cool;
    return;
  }
  int goal = st->target < 0 ? cursor : st->target;
  st->target = goal;
  if (st->move) {
    if (cursor != goal) {
      int down = mouse_menu_mod(goal - cursor, count);
      int up = mouse_menu_mod(cursor - goal, count);
      start_press(st, r, down <= up ? kPadDownBit : kPadUpBit, 5);
      return;
    }
    st->move = 0;
  }
  if (st->click) {
    st->click = 0;
    u16 bits = 0;
    if (screen == 1) bits = kPadStartBit;
    else if (goal == 0 || goal == 1) bits = kPadRightBit;
    if (bits) start_press(st, r, bits, 6);
  }
}

void mouse_menu_update(int x, int y, int left, int right, MouseMenuResult* result) {
  MouseMenuView v;
  v.view_limit = mem_peek32(kViewLimit);
  v.reg12_shadow = mem_peek8(kReg12Shadow);
  v.cursor = mem_peek8(kMenuCursor);
  v.active_width = vdp_active_width(&g_machine.vdp);
  mouse_menu_step(&g_mouse_menu, v, x, y, left, right, result);
}

void mouse_menu_poll(int x, int y, int left, int right, MouseMenuResult* result) {
  if (!g_mm_debug_read) {
    g_mm_debug_read = true;
    const char* e = std::getenv("QUARVEL_MM_DEBUG");
    g_mm_debug = e && *e;
  }
  mouse_menu_update(x, y, left, right, result);
  if (g_mm_debug) {
    ++g_mouse_menu.calls;
    std::fprintf(stderr,
                 "[MM] f=%lu vidw=%d mode=%d play=%d x=%d y=%d l=%d r=%d screen=%d cursor=%d "
                 "target=%d move=%d cool=%d click=%d press=%d active=%d pad=0x%04X\n",
                 (unsigned long)g_mouse_menu.calls, vdp_active_width(&g_machine.vdp), mem_peek8(kReg12Shadow),
                 mem_peek8(kPlayByte), x, y, left, right, g_mouse_menu.screen, mem_peek8(kMenuCursor),
                 g_mouse_menu.target, g_mouse_menu.move, g_mouse_menu.cool, g_mouse_menu.click,
                 g_mouse_menu.press, result->active, result->pad);
  }
}

int in_menu_screen() { return mouse_menu_level_in_play(mem_peek32(kViewLimit)) ? 0 : 1; }
