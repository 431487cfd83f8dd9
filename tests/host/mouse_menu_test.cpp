#include "host/mouse_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/ram.h"
#include "runtime/bus/bus_access.h"

namespace {

constexpr u16 kUp = 0x001, kDown = 0x002, kRight = 0x008, kC = 0x020, kStart = 0x080;

// What the game's RAM holds while its title routine runs: the main flow's
// call slot at $FFFFF8 holds the return address $0036F8 of the title's call,
// and the frame hook the routine sets once its page is drawn is $00E862.
constexpr u32 kTitleReturn = 0x0036F8, kTitleHook = 0x00E862;

MouseMenuView screen1(u8 cursor) {
  return MouseMenuView{0, 0x81, cursor, 320, kTitleReturn, kTitleHook};
}
MouseMenuView screen2(u8 cursor) {
  return MouseMenuView{0, 0x00, cursor, 256, kTitleReturn, kTitleHook};
}
MouseMenuView playing() { return MouseMenuView{200, 0x81, 0, 320, 0, 0x00DDB4}; }

// CameraMaxY as the level set-up leaves it: 16 x map rows - 232.
u32 view_limit(u32 rows) { return 16 * rows - 232; }

// Runs ticks without input until the settle pause after recognising the
// screen is over.
void settle(MouseMenuState* st, const MouseMenuView& v) {
  MouseMenuResult r{};
  for (int i = 0; i < 3; ++i) mouse_menu_step(st, v, 0, -100, 0, 0, &r);
  ASSERT_EQ(st->cool, 0);
}

u16 tick(MouseMenuState* st, const MouseMenuView& v, int y, int left = 0, int right = 0) {
  MouseMenuResult r{};
  mouse_menu_step(st, v, 0, y, left, right, &r);
  EXPECT_EQ(r.active, 1);
  return r.pad;
}

TEST(MouseMenu, ModuloIsNeverNegative) {
  EXPECT_EQ(mouse_menu_mod(-1, 3), 2);
  EXPECT_EQ(mouse_menu_mod(-2, 3), 1);
  EXPECT_EQ(mouse_menu_mod(-3, 3), 0);
  EXPECT_EQ(mouse_menu_mod(4, 3), 1);
}

TEST(MouseMenu, CursorWalkTakesTheShorterWayForEveryPair) {
  const int rows[3] = {68, 84, 100};
  // expected[cursor][goal]
  const u16 expected[3][3] = {{0, kDown, kUp}, {kUp, 0, kDown}, {kDown, kUp, 0}};
  for (int cursor = 0; cursor < 3; ++cursor) {
    for (int goal = 0; goal < 3; ++goal) {
      MouseMenuState st;
      mouse_menu_reset(&st);
      settle(&st, screen2(u8(cursor)));
      u16 pad = tick(&st, screen2(u8(cursor)), rows[goal]);
      EXPECT_EQ(pad, expected[cursor][goal]) << "cursor " << cursor << " goal " << goal;
      if (pad) {
        // Held for one more tick, then a 5-tick pause.
        EXPECT_EQ(tick(&st, screen2(u8(cursor)), rows[goal]), pad);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(tick(&st, screen2(u8(cursor)), rows[goal]), 0);
        // The game moved the cursor; once it reaches the goal the walk stops.
        EXPECT_EQ(tick(&st, screen2(u8(goal)), rows[goal]), 0);
        EXPECT_EQ(st.move, 0);
      }
    }
  }
}

TEST(MouseMenu, HoverPicksTheNearestRowWithinTwelve) {
  struct Case {
    int y;
    int target;      // -1: nothing hovered, target stays at the cursor
    int cursor = 0;  // where the game's cursor stands
  };
  // Screen 1 rows are 164 and 180; 172 is as near to both and keeps the
  // first.
  // The ends of the 32-bit range (a script's MOUSE takes them) are far
  // from every row. INT32_MIN + row is the one place where y - row is
  // INT32_MIN itself, whose 32-bit magnitude is negative and so would pass
  // for the nearest row: from another row's cursor it would move there.
  const Case cases[] = {{164, 0},
                        {172, 0},
                        {173, 1},
                        {180, 1},
                        {192, 1},
                        {193, -1},
                        {152, 0},
                        {151, -1},
                        {INT32_MIN, -1},
                        {INT32_MAX, -1},
                        {INT32_MIN + 1, -1},
                        {INT32_MIN + 164, -1, 1},
                        {INT32_MIN + 180, -1}};
  for (const Case& c : cases) {
    MouseMenuState st;
    mouse_menu_reset(&st);
    settle(&st, screen1(u8(c.cursor)));
    tick(&st, screen1(u8(c.cursor)), c.y);
    EXPECT_EQ(st.target, c.target < 0 ? c.cursor : c.target) << c.y;
    EXPECT_EQ(st.move, c.target >= 0 && c.target != c.cursor ? 1 : 0) << c.y;
  }
}

TEST(MouseMenu, ClicksConfirmPerScreen) {
  // Screen 1: a left click on the item under the cursor presses Start twice.
  MouseMenuState st;
  mouse_menu_reset(&st);
  settle(&st, screen1(0));
  EXPECT_EQ(tick(&st, screen1(0), 164, 1), kStart);
  EXPECT_EQ(tick(&st, screen1(0), 164), kStart);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tick(&st, screen1(0), 164), 0) << i;

  // Screen 2: items 0 and 1 confirm with Right, item 2 presses nothing.
  const struct {
    u8 item;
    u16 pad;
  } s2[] = {{0, kRight}, {1, kRight}, {2, 0}};
  const int rows[3] = {68, 84, 100};
  for (const auto& c : s2) {
    mouse_menu_reset(&st);
    settle(&st, screen2(c.item));
    EXPECT_EQ(tick(&st, screen2(c.item), rows[c.item], 1), c.pad) << int(c.item);
    EXPECT_EQ(st.click, 0);
  }

  // Clicking another item walks there first, then confirms.
  mouse_menu_reset(&st);
  settle(&st, screen1(0));
  EXPECT_EQ(tick(&st, screen1(0), 180, 1), kDown);
  EXPECT_EQ(tick(&st, screen1(0), 180), kDown);
  for (int i = 0; i < 5; ++i) tick(&st, screen1(0), 180);
  EXPECT_EQ(tick(&st, screen1(1), 180), kStart);
}

TEST(MouseMenu, RightClickPressesCAnywhere) {
  MouseMenuState st;
  mouse_menu_reset(&st);
  settle(&st, screen2(1));
  EXPECT_EQ(tick(&st, screen2(1), 400, 0, 1), kC);
  EXPECT_EQ(tick(&st, screen2(1), 400), kC);
  EXPECT_EQ(tick(&st, screen2(1), 400), 0);
  EXPECT_EQ(st.cool, 5);
}

TEST(MouseMenu, InactiveDuringPlayAndUnknownScreens) {
  MouseMenuState st;
  mouse_menu_reset(&st);
  settle(&st, screen1(0));
  tick(&st, screen1(0), 180, 1);
  MouseMenuResult r{1, 0xFFFF};
  mouse_menu_step(&st, playing(), 0, 164, 1, 1, &r);
  EXPECT_EQ(r.active, 0);
  EXPECT_EQ(r.pad, 0);
  EXPECT_EQ(st.screen, -1);
  EXPECT_EQ(st.press, 0);
  EXPECT_EQ(st.click, 0);
  EXPECT_EQ(st.move, 0);
  // A 40-column shadow with a 256-wide display is no known screen either.
  mouse_menu_step(&st, MouseMenuView{0, 0x81, 0, 256, kTitleReturn, kTitleHook}, 0, 146, 0, 0, &r);
  EXPECT_EQ(r.active, 0);
  // A cursor byte beyond the item count reads as item 0.
  mouse_menu_step(&st, screen1(7), 0, -100, 0, 0, &r);
  EXPECT_EQ(r.active, 1);
  EXPECT_EQ(st.last_cursor, 0);
}

// Every pixel row of an item's line of text hovers that item: title rows 20
// and 22, options rows 8, 10 and 12 (8-pixel cells).
TEST(MouseMenu, AnItemsWordsHoverThatItem) {
  const struct {
    MouseMenuView (*view)(u8);
    std::vector<int> text_rows;
  } pages[] = {{screen1, {20, 22}}, {screen2, {8, 10, 12}}};
  for (const auto& page : pages) {
    const int items = int(page.text_rows.size());
    for (int item = 0; item < items; ++item) {
      for (int y = 8 * page.text_rows[item]; y < 8 * page.text_rows[item] + 8; ++y) {
        // From the item after it, so that the hover has to move the target.
        const u8 from = u8((item + 1) % items);
        MouseMenuState st;
        mouse_menu_reset(&st);
        settle(&st, page.view(from));
        tick(&st, page.view(from), y);
        EXPECT_EQ(st.target, item) << "text row " << page.text_rows[item] << " y " << y;
        EXPECT_EQ(st.move, 1);
      }
    }
  }
}

TEST(MouseMenu, EveryMapIsPlayWhateverTheScreenMode) {
  // A main map (27 rows), a sub-area (15 rows; the old test of the low byte
  // against 200 took it for a menu), and heights no level uses, down to
  // none at all; on both screen shapes the front end uses.
  for (u32 rows : {27u, 15u, 1u, 14u, 15u + 16u, 0u}) {
    SCOPED_TRACE(rows);
    const u32 limit = view_limit(rows);
    EXPECT_TRUE(mouse_menu_level_in_play(limit));
    for (MouseMenuView v : {screen1(1), screen2(2)}) {
      MouseMenuState st;
      mouse_menu_reset(&st);
      v.view_limit = limit;
      // Hovering an item's row and clicking both buttons presses nothing.
      for (int i = 0; i < 12; ++i) {
        MouseMenuResult r{1, 0xFFFF};
        mouse_menu_step(&st, v, 0, v.active_width == 320 ? 164 : 68, i == 3, i == 7, &r);
        EXPECT_EQ(r.active, 0);
        EXPECT_EQ(r.pad, 0);
      }
      EXPECT_EQ(st.screen, -1);
    }
  }
  EXPECT_FALSE(mouse_menu_level_in_play(0));
}

TEST(MouseMenu, TheMenuPredicateReadsTheLongAtCameraMaxY) {
  const struct {
    u32 value;
    int menu;
  } cases[] = {{0, 1}, {200, 0}, {8, 0}, {0x100, 0}, {0xFFFFFF18u, 0}, {0x01000000u, 0}};
  for (const auto& c : cases) {
    mem_poke32(ram::CameraMaxY, c.value);
    EXPECT_EQ(in_menu_screen(), c.menu) << std::hex << c.value;
  }
  mem_poke32(ram::CameraMaxY, 0);
}

TEST(MouseMenu, GameMovingTheCursorResetsTheTarget) {
  MouseMenuState st;
  mouse_menu_reset(&st);
  settle(&st, screen2(0));
  tick(&st, screen2(2), -100);  // the keyboard moved the cursor to 2
  EXPECT_EQ(st.target, 2);
  EXPECT_EQ(st.last_cursor, 2);
}

// The keys choose while the pointer rests over an item; hovering takes over
// again only once the pointer moves, and a click still acts on the item
// under it.
TEST(MouseMenu, ARestingPointerLeavesTheKeysChoiceAlone) {
  for (const bool title : {true, false}) {
    SCOPED_TRACE(title ? "title page" : "options page");
    MouseMenuView (*page)(u8) = title ? screen1 : screen2;
    const int rows[3] = {title ? 164 : 68, title ? 180 : 84, 100};
    // From item 1 to item 0: on two items both ways are one step and the tie
    // goes Down; on three, Up is the shorter.
    const u16 back = title ? kDown : kUp;
    MouseMenuState st;
    mouse_menu_reset(&st);
    // The pointer parked on item 0's words since the page came up.
    for (int i = 0; i < 3; ++i) tick(&st, page(0), rows[0]);
    ASSERT_EQ(st.cool, 0);
    // The keyboard moves the cursor to item 1: no press walks it back, for
    // as long as the pointer rests.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(tick(&st, page(1), rows[0]), 0) << i;
    EXPECT_EQ(st.target, 1);
    EXPECT_EQ(st.move, 0);
    // A pixel of movement within item 0's words: the hover walks back.
    EXPECT_EQ(tick(&st, page(1), rows[0] + 1), back);
    EXPECT_EQ(st.target, 0);
    for (int i = 0; i < 6; ++i) tick(&st, page(1), rows[0] + 1);
    EXPECT_EQ(tick(&st, page(0), rows[0] + 1), 0);
    EXPECT_EQ(st.move, 0);
    // Keys again, then a click with the pointer still resting on item 0:
    // the click walks to item 0 and confirms there.
    tick(&st, page(1), rows[0] + 1);
    EXPECT_EQ(tick(&st, page(1), rows[0] + 1), 0);
    EXPECT_EQ(tick(&st, page(1), rows[0] + 1, 1), back);
    for (int i = 0; i < 6; ++i) tick(&st, page(1), rows[0] + 1);
    EXPECT_EQ(tick(&st, page(0), rows[0] + 1), title ? kStart : kRight);
  }
}

TEST(MouseMenu, MovingOntoAnotherItemStillMovesTheCursor) {
  MouseMenuState st;
  mouse_menu_reset(&st);
  settle(&st, screen1(0));
  // Resting on START GAME changes nothing; moving onto OPTION walks there.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tick(&st, screen1(0), 164), 0);
  EXPECT_EQ(tick(&st, screen1(0), 178), kDown);
  EXPECT_EQ(st.target, 1);
  EXPECT_EQ(st.click, 0);
}

// A page that comes up keeps the cursor the game gave it, wherever the
// pointer rests: left there on the screen before, since power-on, or since
// the other page. The pointer acts from its first move or click on the page.
TEST(MouseMenu, APageThatComesUpKeepsTheGamesCursorUnderARestingPointer) {
  const struct {
    const char* before;
    bool seen;            // ticks ran on another screen before the page
    MouseMenuView other;  // that screen
  } befores[] = {{"play", true, playing()},
                 {"power-on", true, MouseMenuView{0, 0x00, 0, 256, 0, 0}},
                 {"the options page", true, screen2(0)},
                 {"nothing (the page is the first tick the hook sees)", false, playing()}};
  for (const auto& b : befores) {
    SCOPED_TRACE(b.before);
    MouseMenuState st;
    mouse_menu_reset(&st);
    MouseMenuResult r{};
    // Resting in OPTION's band (and item 1's on the options page).
    for (int i = 0; b.seen && i < 5; ++i) mouse_menu_step(&st, b.other, 0, 180, 0, 0, &r);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(tick(&st, screen1(0), 180), 0) << i;
    EXPECT_EQ(st.target, 0);
    EXPECT_EQ(st.move, 0);
    // The first pixel of movement on the page takes the item under it.
    EXPECT_EQ(tick(&st, screen1(0), 181), kDown);
    EXPECT_EQ(st.target, 1);
  }
  // A click on the very tick the page is recognised acts, after the settle
  // pause: to OPTION, then Start there.
  MouseMenuState st;
  mouse_menu_reset(&st);
  MouseMenuResult r{};
  for (int i = 0; i < 5; ++i) mouse_menu_step(&st, playing(), 0, 180, 0, 0, &r);
  EXPECT_EQ(tick(&st, screen1(0), 180, 1), 0);
  EXPECT_EQ(tick(&st, screen1(0), 180), 0);
  EXPECT_EQ(tick(&st, screen1(0), 180), kDown);
  EXPECT_EQ(tick(&st, screen1(0), 180), kDown);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tick(&st, screen1(0), 180), 0) << i;
  EXPECT_EQ(tick(&st, screen1(1), 180), kStart);
}

// Each front-end screen as its RAM and display read (the main flow's call
// slot, the frame hook, the mode shadow and the width): only the title
// routine's two pages, once drawn, are menus.
TEST(MouseMenu, OnlyTheTitleRoutinesPagesAreMenus) {
  const struct {
    const char* screen;
    MouseMenuView view;
    int recognised;
  } cases[] = {
      {"title page", {0, 0x81, 0, 320, kTitleReturn, kTitleHook}, 1},
      {"options page", {0, 0x00, 0, 256, kTitleReturn, kTitleHook}, 2},
      {"power-on", {0, 0x00, 0, 256, 0, 0}, -1},
      {"title setting up after a game over", {0, 0x00, 0, 256, kTitleReturn, 0}, -1},
      {"title setting up after power-on", {0, 0x81, 0, 320, kTitleReturn, 0}, -1},
      {"pre-game picture", {0, 0x00, 0, 256, 0x0036FC, kTitleHook}, -1},
      {"continue screen", {0, 0x81, 0, 320, 75, 0x00EA94}, -1},
      {"game-over picture", {0, 0x81, 0, 320, 50, 0x00EA94}, -1},
      {"ending picture", {0, 0x00, 0, 256, 0x003860, kTitleHook}, -1},
      {"ending with the title's slot left", {0, 0x00, 0, 256, kTitleReturn, 0x00EA94}, -1},
  };
  for (const auto& c : cases) {
    MouseMenuState st;
    mouse_menu_reset(&st);
    bool any_press = false, active = false;
    for (int i = 0; i < 20; ++i) {
      MouseMenuResult r{1, 0xFFFF};
      // The pointer moving over the title's and the options page's rows,
      // with clicks of both buttons.
      mouse_menu_step(&st, c.view, 100, (i & 1) ? 164 : 68, i == 4, i == 12, &r);
      any_press |= r.pad != 0;
      active |= r.active != 0;
    }
    EXPECT_EQ(st.screen, c.recognised) << c.screen;
    EXPECT_EQ(active, c.recognised > 0) << c.screen;
    if (c.recognised < 0)
      EXPECT_FALSE(any_press) << c.screen;
    else
      EXPECT_TRUE(any_press) << c.screen;
  }
}

}  // namespace
