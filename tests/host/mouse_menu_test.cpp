#include "host/mouse_menu.h"

#include <gtest/gtest.h>

namespace {

constexpr u16 kUp = 0x001, kDown = 0x002, kRight = 0x008, kC = 0x020, kStart = 0x080;

MouseMenuView screen1(u8 cursor) { return MouseMenuView{0, 0x81, cursor, 320}; }
MouseMenuView screen2(u8 cursor) { return MouseMenuView{0, 0x00, cursor, 256}; }
MouseMenuView playing() { return MouseMenuView{200, 0x81, 0, 320}; }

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
  const int rows[3] = {48, 64, 80};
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
    int target;  // -1: nothing hovered, target stays at the cursor (0)
  };
  // Screen 1 rows are 146 and 165.
  const Case cases[] = {{146, 0}, {155, 0}, {156, 1}, {165, 1}, {177, 1},
                        {178, -1}, {134, 0}, {133, -1}};
  for (const Case& c : cases) {
    MouseMenuState st;
    mouse_menu_reset(&st);
    settle(&st, screen1(0));
    tick(&st, screen1(0), c.y);
    EXPECT_EQ(st.target, c.target < 0 ? 0 : c.target) << c.y;
    EXPECT_EQ(st.move, c.target == 1 ? 1 : 0) << c.y;
  }
}

TEST(MouseMenu, ClicksConfirmPerScreen) {
  // Screen 1: a left click on the item under the cursor presses Start twice.
  MouseMenuState st;
  mouse_menu_reset(&st);
  settle(&st, screen1(0));
  EXPECT_EQ(tick(&st, screen1(0), 146, 1), kStart);
  EXPECT_EQ(tick(&st, screen1(0), 146), kStart);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tick(&st, screen1(0), 146), 0) << i;

  // Screen 2: items 0 and 1 confirm with Right, item 2 presses nothing.
  const struct {
    u8 item;
    u16 pad;
  } s2[] = {{0, kRight}, {1, kRight}, {2, 0}};
  const int rows[3] = {48, 64, 80};
  for (const auto& c : s2) {
    mouse_menu_reset(&st);
    settle(&st, screen2(c.item));
    EXPECT_EQ(tick(&st, screen2(c.item), rows[c.item], 1), c.pad) << int(c.item);
    EXPECT_EQ(st.click, 0);
  }

  // Clicking another item walks there first, then confirms.
  mouse_menu_reset(&st);
  settle(&st, screen1(0));
  EXPECT_EQ(tick(&st, screen1(0), 165, 1), kDown);
  EXPECT_EQ(tick(&st, screen1(0), 165), kDown);
  for (int i = 0; i < 5; ++i) tick(&st, screen1(0), 165);
  EXPECT_EQ(tick(&st, screen1(1), 165), kStart);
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
  tick(&st, screen1(0), 165, 1);
  MouseMenuResult r{1, 0xFFFF};
  mouse_menu_step(&st, playing(), 0, 146, 1, 1, &r);
  EXPECT_EQ(r.active, 0);
  EXPECT_EQ(r.pad, 0);
  EXPECT_EQ(st.screen, -1);
  EXPECT_EQ(st.press, 0);
  EXPECT_EQ(st.click, 0);
  EXPECT_EQ(st.move, 0);
  // A 40-column shadow with a 256-wide display is no known screen either.
  mouse_menu_step(&st, MouseMenuView{0, 0x81, 0, 256}, 0, 146, 0, 0, &r);
  EXPECT_EQ(r.active, 0);
  // A cursor byte beyond the item count reads as item 0.
  mouse_menu_step(&st, screen1(7), 0, -100, 0, 0, &r);
  EXPECT_EQ(r.active, 1);
  EXPECT_EQ(st.last_cursor, 0);
}

TEST(MouseMenu, GameMovingTheCursorResetsTheTarget) {
  MouseMenuState st;
  mouse_menu_reset(&st);
  settle(&st, screen2(0));
  tick(&st, screen2(2), -100);  // the keyboard moved the cursor to 2
  EXPECT_EQ(st.target, 2);
  EXPECT_EQ(st.last_cursor, 2);
}

}  // namespace
