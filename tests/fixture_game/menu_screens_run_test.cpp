// The mouse control of the menus and the presentation's menu test, driven by
// the real screens of the fixture game (and of the demo image, same code
// with its own art) run frame by frame from power-on:
// - every screen of the game is a menu screen or play as the game shows it:
//   the title, options, pre-game, continue, game-over and ending screens are
//   menus; a level's main map, its sub-area, the pause, the level-select
//   screen and the level-end bonus are play, for the presentation and the
//   mouse hook alike, and the hook presses nothing during play;
// - the mouse works the title and options pages only: on the pre-game,
//   continue, game-over and ending screens, and while the title page is
//   being set up, the hook is inactive and presses nothing;
// - the cursor figure and the items' words are drawn where the game puts
//   them (no scroll, sprite positions as written), and the pointer over an
//   item's words, driven through the hook as the runner drives it, selects
//   that item and a click acts on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/dispatch_table.h"
#include "game/flow/routines.h"
#include "game/ram.h"
#include "host/mouse_menu.h"
#include "host/present.h"
#include "runtime/bus/machine_record.h"
#include "runtime/engine/tick_types.h"
#include "runtime/vdp/vdp.h"
#include "tests/fixture_game/demo/demo_image.h"
#include "tests/fixture_game/demo/plane_text.h"
#include "tests/fixture_game/image/frame_runner.h"

namespace {

constexpr u32 kLevelFrameHook = 0x00DDB4;
constexpr u32 kScreenInputHook = 0x00E870;
constexpr u32 kLevelSelectInputHook = 0x00E8C4;
constexpr u32 kModeRegister = ram::VdpRegShadow + 12;  // $81: 40 cells, $00: 32 cells
constexpr u32 kSlot0Lives = ram::player_slot(0, ram::slot::Counter);
constexpr int kPointerX = 120;

// The item lines of the two menu pages (8-pixel cell rows of plane B).
const int kTitleLines[2] = {20, 22};
const int kOptionsLines[3] = {8, 10, 12};

bool is_40_cells() { return fg::ram8(kModeRegister) == 0x81; }
u32 cursor() { return fg::ram32(ram::MenuCursor); }

// The level-end bonus runs inside the play loop's end for a few
// instructions: this wrapper asks the predicates as it starts.
int g_bonus_calls = 0;
int g_bonus_menu = -1;
int g_bonus_hook_active = -1;
void add_score_bonus_observed() {
  ++g_bonus_calls;
  g_bonus_menu = in_menu_screen();
  MouseMenuResult r{0, 0};
  mouse_menu_update(kPointerX, 8 * kTitleLines[0] + 4, 1, 0, &r);
  g_bonus_hook_active = r.active;
  game::add_score_bonus();
}

const DispatchEntry* table_observing_the_bonus(u32* count) {
  return fg::runner_table_replacing({{0x00B076, &add_score_bonus_observed}}, count);
}

class MenuRun {
 public:
  explicit MenuRun(const FixtureImage* image) {
    u32 count = 0;
    const DispatchEntry* table = table_observing_the_bonus(&count);
    fg::runner_boot(table, count, image);
    mouse_menu_reset(&g_mouse_menu);
    g_bonus_calls = 0;
    g_bonus_menu = g_bonus_hook_active = -1;
  }
  ~MenuRun() { fg::runner_finish(); }

  // One frame with nothing held. While the level's frame hook runs, the
  // game is in a level's play loop, and that must never be taken for a
  // menu screen.
  bool frame(u16 pad = 0) {
    if (!fg::runner_frames(1, pad)) return false;
    if (fg::ram32(ram::FrameHook) == kLevelFrameHook) {
      ++play_frames;
      if (in_menu_screen()) ++play_frames_as_menu;
    }
    return true;
  }
  void idle(u32 n) {
    for (u32 i = 0; i < n; ++i) ASSERT_TRUE(frame());
  }
  // A press of two frames, then frames with nothing held.
  void press(u16 buttons, u32 after = 6) {
    ASSERT_TRUE(frame(buttons));
    ASSERT_TRUE(frame(buttons));
    idle(after);
  }
  bool until(const std::function<bool()>& done, u32 limit = 3000) {
    for (u32 i = 0; i < limit; ++i) {
      if (done()) return true;
      if (!frame()) return false;
    }
    return done();
  }
  // One frame with the pointer at y and the hook run before it, as the
  // runner's pre-frame callback runs it: its presses go to the first pad.
  MouseMenuResult pointer(int y, int left = 0, int right = 0) {
    MouseMenuResult r{0, 0};
    mouse_menu_update(kPointerX, y, left, right, &r);
    EXPECT_TRUE(frame(r.pad));
    return r;
  }
  // A click at y, then the pointer held there until the condition holds.
  bool click_until(int y, const std::function<bool()>& done, int right = 0, u32 limit = 120) {
    pointer(y, !right, right);
    for (u32 i = 0; i < limit; ++i) {
      if (done()) return true;
      pointer(y);
    }
    return done();
  }

  u32 play_frames = 0;
  u32 play_frames_as_menu = 0;
};

// The presentation's plan for the frame shown now, at the native aspect.
PresentPlan plan_now() {
  PresentInputs in = present_inputs_now();
  in.aspect = 0;
  in.logical_w = 320;
  in.logical_h = 224;
  in.frame_w = in.active_width;
  in.frame_h = 224;
  PresentPlan plan{};
  present_plan_frame(&plan, in, PresentRect{0, 0, in.frame_w, 224});
  return plan;
}

// What the screen shown now is taken for, by both users of the predicate.
void expect_menu(MenuRun* r, bool menu, const char* screen) {
  SCOPED_TRACE(screen);
  EXPECT_EQ(in_menu_screen(), menu ? 1 : 0);
  EXPECT_EQ(present_inputs_now().menu, menu ? 1 : 0);
  const PresentPlan plan = plan_now();
  if (vdp_active_width(&g_machine.vdp) == 256) {
    if (menu) {
      // Square pixels: the 256 columns in the middle between edge bars.
      ASSERT_EQ(plan.count, 3);
      EXPECT_EQ(plan.op[2].dst.x, 32);
      EXPECT_EQ(plan.op[2].dst.w, 256);
    } else {
      // Play: columns 8-247 fill the width.
      ASSERT_EQ(plan.count, 1);
      EXPECT_EQ(plan.op[0].src.x, 8);
      EXPECT_EQ(plan.op[0].src.w, 240);
      EXPECT_EQ(plan.op[0].dst.w, 320);
    }
  }
  if (!menu) {
    // Hovering the menu rows and clicking there presses nothing in play.
    const u32 frames = fg::ram32(ram::FrameCounter);
    for (int y : {8 * kTitleLines[0] + 4, 8 * kTitleLines[1] + 4, 8 * kOptionsLines[0] + 4,
                  8 * kOptionsLines[1] + 4, 8 * kOptionsLines[2] + 4}) {
      for (int i = 0; i < 4; ++i) {
        const MouseMenuResult m = r->pointer(y, i == 0, i == 2);
        EXPECT_EQ(m.active, 0) << y;
        EXPECT_EQ(m.pad, 0) << y;
      }
    }
    EXPECT_EQ(fg::ram32(ram::FrameCounter), frames + 20);
  }
}

// The pointer moving over every item row of both menu pages on a screen
// that is neither page, with clicks of both buttons: the hook stays
// inactive (the pointer hidden) and presses nothing.
void expect_mouse_idle(MenuRun* r, const char* screen) {
  SCOPED_TRACE(screen);
  const int rows[5] = {8 * kTitleLines[0] + 4, 8 * kTitleLines[1] + 4, 8 * kOptionsLines[0] + 4,
                       8 * kOptionsLines[1] + 4, 8 * kOptionsLines[2] + 4};
  for (int i = 0; i < 30; ++i) {
    const MouseMenuResult m = r->pointer(rows[i % 5] + i / 5, i % 7 == 3, i % 11 == 5);
    EXPECT_EQ(m.active, 0) << i;
    EXPECT_EQ(m.pad, 0) << i;
  }
  EXPECT_EQ(g_mouse_menu.screen, -1);
}

bool title_page_shown() {
  return is_40_cells() && demo::plane_row(demo::kPlaneB, 20) == std::string(11, ' ') + "START GAME" &&
         fg::ram32(ram::InputHook) == kScreenInputHook;
}

// From a screen that leads to the title page, frame by frame with the
// pointer moving over the options page's rows and clicking: the title
// routine starts in the previous screen's 32-cell mode, where its set-up
// would pass for the options page, and the hook must not act before the
// title page is shown. Returns once the hook has recognised the page.
void pointer_until_title(MenuRun* r, const char* from) {
  SCOPED_TRACE(from);
  for (int i = 0; i < 1200; ++i) {
    const MouseMenuResult m = r->pointer(8 * kOptionsLines[i % 3] + 2 + i % 5, i % 4 == 1, i % 13 == 7);
    if (m.active) {
      EXPECT_TRUE(title_page_shown()) << i;
      return;
    }
    EXPECT_EQ(m.pad, 0) << i;
  }
  ADD_FAILURE() << "the title page was not recognised";
}

// Every screen of the game, in the order a player meets them.
void every_screen(const FixtureImage* image) {
  MenuRun run(image);
  MenuRun* r = &run;

  // Title page, options page, title again.
  pointer_until_title(r, "power-on");
  ASSERT_TRUE(r->until(title_page_shown));
  r->idle(10);
  expect_menu(r, true, "title");
  MouseMenuResult m = r->pointer(-100);
  EXPECT_EQ(m.active, 1);
  EXPECT_EQ(g_mouse_menu.screen, 1);
  r->press(kPadDown);
  r->press(kPadStart);
  ASSERT_TRUE(r->until([] { return !is_40_cells(); }));
  r->idle(10);
  expect_menu(r, true, "options");
  m = r->pointer(-100);
  EXPECT_EQ(m.active, 1);
  EXPECT_EQ(g_mouse_menu.screen, 2);
  r->press(kPadC);
  ASSERT_TRUE(r->until([] { return is_40_cells(); }));
  r->idle(10);

  // Pre-game picture, then level 1's main map.
  r->press(kPadStart);
  ASSERT_TRUE(r->until([] { return !is_40_cells(); }));
  r->idle(30);
  expect_menu(r, true, "pre-game");
  expect_mouse_idle(r, "pre-game");
  EXPECT_EQ(fg::ram32(ram::CameraMaxY), 0u);
  r->press(kPadStart);
  ASSERT_TRUE(r->until([] { return fg::ram32(ram::LevelResult) == 0 && fg::ram32(ram::LevelTimer) == 200; }));
  r->idle(30);
  EXPECT_EQ(fg::ram32(ram::MapWidth), 260u);
  EXPECT_EQ(fg::ram32(ram::CameraMaxY), 200u);
  expect_menu(r, false, "level 1, main map");

  // The pause, and the level-select screen opened from it (40 cells).
  auto pause_and_level_select = [r](const char* where) {
    SCOPED_TRACE(where);
    r->press(kPadStart, 4);
    ASSERT_EQ(fg::ram32(ram::GamePaused), 1u);
    expect_menu(r, false, "paused");
    for (u16 button : {kPadC, kPadUp, kPadC, kPadUp}) {
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(r->frame(button));
        ASSERT_TRUE(r->frame());
      }
    }
    ASSERT_TRUE(r->until([] { return fg::ram32(ram::InputHook) == kLevelSelectInputHook; }, 200));
    r->idle(5);
    EXPECT_TRUE(is_40_cells());
    expect_menu(r, false, "level select");
    // Start picks the level shown (the current one): the attempt ends
    // completed, with the bonus, and the same level starts again.
    g_bonus_calls = 0;
    r->press(kPadStart);
    ASSERT_TRUE(r->until([] { return fg::ram32(ram::LevelResult) == 1; }, 200));
    ASSERT_TRUE(r->until([] { return fg::ram32(ram::LevelResult) == 0; }));
    EXPECT_EQ(g_bonus_calls, 1);
    EXPECT_EQ(g_bonus_menu, 0);
    EXPECT_EQ(g_bonus_hook_active, 0);
    r->idle(30);
  };
  pause_and_level_select("main map");
  EXPECT_EQ(fg::ram32(ram::LevelNumber), 1u);

  // Into the sub-area (what the door's collision does), where the mouse
  // alone used to walk the player: hovering the options page's rows pressed
  // Up and Down, a click Right.
  fg::set_ram32(ram::LevelResult, 2);
  ASSERT_TRUE(r->until([] { return fg::ram32(ram::MapWidth) == 19 && fg::ram32(ram::LevelResult) == 0; }));
  r->idle(30);
  EXPECT_EQ(fg::ram32(ram::CameraMaxY), 8u);
  EXPECT_FALSE(is_40_cells());
  const u32 x0 = fg::ram32(ram::player_slot(0, ram::slot::WorldX));
  expect_menu(r, false, "sub-area");
  for (int i = 0; i < 60; ++i) {
    m = r->pointer(8 * kOptionsLines[i / 20] + 4, i % 20 == 0);
    EXPECT_EQ(m.pad, 0);
  }
  EXPECT_EQ(fg::ram32(ram::player_slot(0, ram::slot::WorldX)), x0);
  pause_and_level_select("sub-area");

  // Out of lives: the continue screen after the pause of 75 frames.
  fg::set_ram32(kSlot0Lives, 0xFFFFFFFFu);
  fg::set_ram32(ram::LevelResult, 5);
  ASSERT_TRUE(r->until([] { return fg::ram32(ram::FontTileBase) == 0x44C; }));
  r->idle(10);
  expect_menu(r, true, "continue");
  expect_mouse_idle(r, "continue, first answer");
  // The second answer gives up: the game-over picture. A click there used
  // to confirm it.
  for (int i = 0; i < 3 && fg::ram32(ram::MenuValue) != 1; ++i) r->press(kPadRight);
  ASSERT_EQ(fg::ram32(ram::MenuValue), 1u);
  expect_mouse_idle(r, "continue, second answer");
  ASSERT_EQ(fg::ram32(ram::FontTileBase), 0x44Cu);
  r->press(kPadStart);
  ASSERT_TRUE(r->until([] { return fg::ram32(ram::FontTileBase) == 0x560; }));
  r->idle(30);
  expect_menu(r, true, "game over");
  expect_mouse_idle(r, "game over");
  ASSERT_TRUE(is_40_cells());
  r->press(kPadStart);

  // A new game; level 12 completed leads to the ending.
  pointer_until_title(r, "game over");
  ASSERT_TRUE(r->until([] { return fg::ram32(ram::ContinuesLeft) == 2 && title_page_shown(); }));
  r->idle(10);
  expect_menu(r, true, "title after the game over");
  r->press(kPadStart);
  ASSERT_TRUE(r->until([] { return !is_40_cells(); }));
  r->idle(30);
  r->press(kPadStart);
  ASSERT_TRUE(r->until([] { return fg::ram32(ram::LevelResult) == 0 && fg::ram32(ram::LevelTimer) == 200; }));
  r->idle(10);
  fg::set_ram32(ram::LevelNumber, 12);
  fg::set_ram32(ram::LevelResult, 1);
  ASSERT_TRUE(r->until([] { return fg::ram32(ram::LevelNumber) == 13; }));
  r->idle(60);
  EXPECT_FALSE(is_40_cells());
  expect_menu(r, true, "ending");
  expect_mouse_idle(r, "ending");
  ASSERT_EQ(fg::ram32(ram::LevelNumber), 13u);
  r->press(kPadStart);
  pointer_until_title(r, "ending");

  EXPECT_GT(r->play_frames, 300u);
  EXPECT_EQ(r->play_frames_as_menu, 0u);
}

TEST(MenuScreensRun, EveryScreenIsAMenuOrPlayOnTheFixtureGame) { every_screen(nullptr); }
TEST(MenuScreensRun, EveryScreenIsAMenuOrPlayOnTheDemoImage) { every_screen(&demo::image_for_tests()); }

// The cursor figure's three sprites as they stand in the VDP's sprite table.
struct FigureSprite {
  int x, y, size;
};
std::vector<FigureSprite> figure_sprites() {
  std::vector<FigureSprite> out;
  const u8* t = g_machine.vdp.vram + 0xBC00;
  for (int i = 0; i < 3; ++i) {
    const u8* e = t + 8 * i;
    out.push_back({((e[6] << 8 | e[7]) & 0x1FF) - 128, ((e[0] << 8 | e[1]) & 0x1FF) - 128, e[2] & 0x0F});
  }
  return out;
}

// The rows of the shown picture that hold a pixel of the cursor figure's
// palette line (2; its colour 0 is the empty plane B's) in the columns
// [x0, x1).
std::vector<int> figure_rows(int x0, int x1) {
  std::vector<int> rows;
  const auto lines = fg::runner_index_lines();
  for (int y = 0; y < int(lines.size()); ++y)
    for (int x = x0; x < x1 && x < int(lines[y].size()); ++x)
      if (lines[y][x] > 32 && lines[y][x] < 48) {
        rows.push_back(y);
        break;
      }
  return rows;
}

// The figure and the words are where the game puts them: no scroll moves a
// plane, the sprites stand at the positions the menu code writes (plus the
// VDP's 128), and the picture shows them there. The bottom strip lies on
// the item's line of words, ending just left of them; the figure's middle
// is over the line above.
TEST(MenuScreensRun, TheFigureAndTheWordsAreWhereTheGamePutsThem) {
  MenuRun run(nullptr);
  ASSERT_TRUE(run.until([] { return is_40_cells() && fg::runner_text(11, 20, 10) == "START GAME"; }));
  run.idle(10);
  const struct {
    const char* page;
    int item, line, words_column, figure_x, figure_y;  // words_column: the first drawn
  } pages[] = {{"title", 0, 20, 11, 44, 126}, {"title", 1, 22, 13, 62, 142}, {"options", 0, 8, 7, 14, 28},
               {"options", 1, 10, 7, 14, 44},  {"options", 2, 12, 7, 14, 60}};
  for (const auto& p : pages) {
    SCOPED_TRACE(std::string(p.page) + " item " + std::to_string(p.item));
    if (std::string(p.page) == "options" && is_40_cells()) {
      while (cursor() != 1) run.press(kPadDown);
      run.press(kPadStart);
      ASSERT_TRUE(run.until([] { return !is_40_cells() && fg::runner_text(7, 8, 5) == "MUSIC"; }));
      run.idle(10);
    }
    while (cursor() != u32(p.item)) run.press(kPadDown);
    run.idle(3);
    EXPECT_EQ(g_machine.vdp.vsram[0], 0);
    EXPECT_EQ(g_machine.vdp.vsram[1], 0);
    EXPECT_EQ(g_machine.vdp.vram[0xB800] | g_machine.vdp.vram[0xB801] | g_machine.vdp.vram[0xB802] |
                  g_machine.vdp.vram[0xB803],
              0);
    const std::vector<FigureSprite> f = figure_sprites();
    const int bob = f[0].y - p.figure_y;
    EXPECT_GE(bob, 0);
    EXPECT_LE(bob, 2);
    EXPECT_EQ(f[0].x, p.figure_x);
    EXPECT_EQ(f[0].size, 15);
    EXPECT_EQ(f[1].x, p.figure_x + 32);
    EXPECT_EQ(f[1].y, f[0].y);
    EXPECT_EQ(f[2].x, p.figure_x + 8);
    EXPECT_EQ(f[2].y, f[0].y + 32);
    EXPECT_EQ(f[2].size, 12);
    // The strip lies over the item's line, at most 4 of its 8 rows above
    // it (with the bob), and ends left of its words.
    EXPECT_GE(f[2].y, 8 * p.line - 4);
    EXPECT_LE(f[2].y, 8 * p.line);
    EXPECT_LE(f[2].x + 32, 8 * p.words_column);
    // The words are drawn on that line (one column right of the column the
    // menu code gives).
    const std::string words = fg::runner_text(u32(p.words_column), u32(p.line), 3);
    EXPECT_EQ(words.find('#'), std::string::npos) << words;
    // The picture shows the figure from its first row to its last.
    const std::vector<int> rows = figure_rows(p.figure_x, p.figure_x + 40);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), f[0].y);
    EXPECT_EQ(rows.back(), f[0].y + 39);
  }
}

// The pointer over an item's words, driven through the hook on the real
// screens, selects that item; a click acts on it.
TEST(MenuScreensRun, PointingAtAnItemsWordsSelectsThatItem) {
  MenuRun run(nullptr);
  MenuRun* r = &run;
  ASSERT_TRUE(r->until([] {
    return is_40_cells() && fg::runner_text(11, 20, 10) == "START GAME" &&
           fg::ram32(ram::InputHook) == kScreenInputHook;
  }));
  r->idle(10);
  EXPECT_EQ(fg::runner_text(13, 22, 6), "OPTION");

  // Every pixel row of each item's words, the items taken in turn so that
  // each hover moves the cursor.
  auto hover_every_row = [r](const int* lines, int items) {
    // The runner's hook sees every tick: the page comes up with the pointer
    // resting off the items, and each hover below is a move.
    r->pointer(-100);
    for (int row = 0; row < 8; ++row) {
      for (int k = 0; k < items; ++k) {
        const int item = (k + 1) % items;
        const int y = 8 * lines[item] + row;
        for (int i = 0; i < 16; ++i) r->pointer(y);
        EXPECT_EQ(cursor(), u32(item)) << "y " << y;
      }
    }
  };
  hover_every_row(kTitleLines, 2);

  // A click on OPTION opens the options page.
  ASSERT_TRUE(r->click_until(8 * kTitleLines[1] + 2,
                             [] { return !is_40_cells() && fg::runner_text(7, 8, 5) == "MUSIC"; }));
  r->idle(10);
  EXPECT_EQ(fg::runner_text(7, 10, 5), "SOUND");
  EXPECT_EQ(fg::runner_text(7, 12, 7), "BUTTONS");
  hover_every_row(kOptionsLines, 3);

  // A click on each label acts on its own option.
  const struct {
    int item;
    u32 music, sfx, layout;
  } clicks[] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {0, 1, 0, 0}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.item);
    r->pointer(8 * kOptionsLines[c.item] + 5, 1);
    for (int i = 0; i < 30; ++i) r->pointer(8 * kOptionsLines[c.item] + 5);
    EXPECT_EQ(cursor(), u32(c.item));
    EXPECT_EQ(fg::ram32(ram::MusicOption), c.music);
    EXPECT_EQ(fg::ram32(ram::SfxOption), c.sfx);
    EXPECT_EQ(fg::ram32(ram::ButtonLayoutOption), c.layout);
  }
  EXPECT_EQ(fg::runner_text(15, 8, 2), "ON");
  EXPECT_EQ(fg::runner_text(15, 10, 3), "OFF");

  // A right click goes back; a click on START GAME starts the game.
  ASSERT_TRUE(r->click_until(
      -100, [] { return is_40_cells() && fg::runner_text(11, 20, 10) == "START GAME"; }, 1));
  r->idle(10);
  ASSERT_TRUE(r->click_until(8 * kTitleLines[0] + 6, [] { return fg::runner_text(2, 17, 9) == "GET READY"; }));
  EXPECT_FALSE(is_40_cells());
}

}  // namespace
