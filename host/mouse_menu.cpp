#include "host/mouse_menu.h"

#include <cstdio>
#include <cstdlib>

#include "game/ram.h"
#include "game/spec.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine_record.h"
#include "runtime/vdp/vdp.h"

MouseMenuState g_mouse_menu = {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {
constexpr u32 kViewLimit = ram::CameraMaxY;
constexpr u32 kPlayByte = ram::CameraMaxYLow;  // shown by the debug line
constexpr u32 kReg12Shadow = ram::VdpRegShadow + 12;
constexpr u32 kMenuCursor = ram::MenuCursor + 3;  // the low byte of the long
constexpr u32 kFlowReturn = 0xFFFFF8;  // the main flow's call slot (see mouse_menu_title_running)
// The return address of the main flow's one call of the title routine
// (BSR at $0036F4), and the frame hook that routine installs once its page
// is drawn.
constexpr u32 kTitleCallReturn = 0x0036F8;
constexpr u32 kTitleFrameHook = 0x00E862;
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

// The reset code leaves A7 at 0 and the start-up calls the main flow from
// $00054A, so the flow runs with A7 = $FFFFFFFC and the return address of
// each screen it calls lands in the long at $FFFFF8, where nothing deeper
// in that screen writes. The title and options pages are one routine, called
// only from $0036F4: while it runs the long holds $0036F8. The pre-game
// picture (called next, $0036FC), the ending ($003860) and the play loop
// overwrite it with their own return address or arguments, and the continue
// screen and the game-over picture with the frame count pushed before their
// call (75, 50). The routine's first frames still show the previous screen's
// mode while it blanks and redraws; the music frame hook it sets after
// drawing marks its page as shown (the game-over and ending pictures clear
// the hook as they end, and power-on starts without one).
bool mouse_menu_title_running(const MouseMenuView& v) {
  return v.flow_return == kTitleCallReturn && v.frame_hook == kTitleFrameHook;
}

void mouse_menu_reset(MouseMenuState* st) {
  *st = MouseMenuState{-1, 0, 0, 0, 0, 0, 0, 0, st->calls, 0, 0};
}

void mouse_menu_step(MouseMenuState* st, const MouseMenuView& v, int x, int y, int left, int right,
                     MouseMenuResult* r) {
  r->active = 0;
  r->pad = 0;
  // Only read on a page already up (not fresh), so the first position the
  // hook ever sees never counts as a move.
  const bool moved = x != st->last_x || y != st->last_y;
  st->last_x = x;
  st->last_y = y;
  int screen;
  const bool menu = !mouse_menu_level_in_play(v.view_limit) && mouse_menu_title_running(v);
  if (menu && v.reg12_shadow == 0x81 && v.active_width == 320) {
    screen = 1;
  } else if (menu && v.reg12_shadow == 0 && v.active_width == 256) {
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

  const bool fresh = screen != st->screen;
  if (fresh) {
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
  long long best = 13;
  for (int i = 0; i < count; ++i) {
    // In 64 bits: a script may put the pointer anywhere in the 32-bit range.
    long long d = static_cast<long long>(y) - rows[i];
    if (d < 0) d = -d;
    if (d < best) {
      best = d;
      hover = i;
    }
  }
  // A click always acts on the item under the pointer; hovering moves the
  // target only when the pointer has moved on this page, so the keys keep
  // the cursor they chose while the pointer rests. A page that comes up
  // keeps the cursor the game gave it, wherever the pointer was left: the
  // position on the tick the page is recognised counts as resting.
  if (hover >= 0) {
    if (left) {
      st->click = 1;
      if (hover != st->target) st->move = 1;
      st->target = hover;
    } else if (moved && !fresh && hover != st->target) {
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
    if (screen == 1)
      bits = kPadStartBit;
    else if (goal == 0 || goal == 1)
      bits = kPadRightBit;
    if (bits) start_press(st, r, bits, 6);
  }
}

void mouse_menu_update(int x, int y, int left, int right, MouseMenuResult* result) {
  MouseMenuView v;
  v.view_limit = mem_peek32(kViewLimit);
  v.reg12_shadow = mem_peek8(kReg12Shadow);
  v.cursor = mem_peek8(kMenuCursor);
  v.active_width = vdp_active_width(&g_machine.vdp);
  v.flow_return = mem_peek32(kFlowReturn);
  v.frame_hook = mem_peek32(ram::FrameHook);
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
                 (unsigned long)g_mouse_menu.calls, vdp_active_width(&g_machine.vdp),
                 mem_peek8(kReg12Shadow), mem_peek8(kPlayByte), x, y, left, right,
                 g_mouse_menu.screen, mem_peek8(kMenuCursor), g_mouse_menu.target,
                 g_mouse_menu.move, g_mouse_menu.cool, g_mouse_menu.click, g_mouse_menu.press,
                 result->active, result->pad);
  }
}

int in_menu_screen() { return mouse_menu_level_in_play(mem_peek32(kViewLimit)) ? 0 : 1; }
