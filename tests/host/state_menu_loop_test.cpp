// The save-state menu's modal loop, driven by pushed SDL events on the dummy
// video driver, and its key-repeat timing with an explicit clock.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/present.h"
#include "host/state_menu_loop.h"
#include "persist/rewind.h"
#include "persist/state_menu.h"
#include "tests/support/temp_dir.h"

namespace {

// Each step gives the held direction bits and a millisecond clock; the expected moves show the
// first repeat 350 ms after the press (1000 to 1350), then one every 90 ms (1440, 1530), and a
// change in the held set at 1600 restarting the 350 ms wait until 1950.
TEST(MenuRepeatTiming, FirstRepeatAfter350ThenEvery90) {
  constexpr u32 kRight = 64, kLeft = 32;
  MenuRepeat r{0, 0};
  struct Step {
    u32 dirs, now;
    bool moves;
  } steps[] = {
      {kRight, 1000, false},  // the press itself acts through the newly-pressed table
      {kRight, 1349, false}, {kRight, 1350, true},  {kRight, 1439, false},
      {kRight, 1440, true},  {kRight, 1530, true},  {kLeft | kRight, 1600, false},  // changed: restart
      {kLeft | kRight, 1949, false}, {kLeft | kRight, 1950, true}, {0, 2000, false},
      {0, 5000, false},
  };
  for (const Step& s : steps) EXPECT_EQ(menu_repeat_due(&r, s.dirs, s.now), s.moves) << s.now;
  // The tick count wraps without stalling the repeat.
  MenuRepeat w{0, 0};
  // Starting 256 ticks below the wrap, 0xFFFFFF00 + 350 wraps to 94 as a u32, and the repeat must
  // still fire, so elapsed time has to hold across the wrap.
  EXPECT_FALSE(menu_repeat_due(&w, kRight, 0xFFFFFF00u));
  EXPECT_TRUE(menu_repeat_due(&w, kRight, 0xFFFFFF00u + 350));
}

class MenuLoopTest : public ::testing::Test {
 protected:
  // The dummy drivers let a hidden window, a software renderer and a texture exist without a
  // display; the menu is closed and the event queue flushed so that no state or event from an
  // earlier test reaches the loop.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("t", 0, 0, 320, 224, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    game_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 512, 480);
    ASSERT_NE(game_, nullptr);
    g_present.frame_w = 320;
    g_present.frame_h = 224;
    ASSERT_FALSE(dir_.path().empty());
    // Rewind storage goes into a fresh temporary directory for each test, so slots start empty.
    rewind_init((dir_.path() + "/").c_str(), 0, 60, 6);
    state_menu_close();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    rewind_shutdown();
    if (game_) SDL_DestroyTexture(game_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  // Events are only queued here; state_menu_run consumes them later in push order.
  static void key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
  }
  static void quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* game_ = nullptr;
  test_dirs::TempDir dir_{"qvl_menuloop"};
};

TEST_F(MenuLoopTest, ArrowKeysMoveAndQuitEndsTheLoopAndTheProgram) {
  ASSERT_EQ(slot_menu_open(), 1);
  key(SDLK_RIGHT);
  key(SDLK_RIGHT, true);  // arrows act on repeats too
  key(SDLK_DOWN);
  key(SDLK_ESCAPE, true);  // a repeated Escape does not close
  key(SDLK_a);             // ignored
  quit();
  int running = 1;
  // The loop keeps reading the queued events until the menu closes or SDL_QUIT clears running.
  state_menu_run(renderer_, game_, &running, 0);
  // Quit ends the program but leaves the menu in slot mode.
  EXPECT_EQ(running, 0);
  EXPECT_EQ(state_menu_mode(), kStateMenuSlots);
  EXPECT_EQ(g_state_menu.selection, 5);
}

TEST_F(MenuLoopTest, EscapeClosesAndEnterOnAnEmptySlotDoesNothing) {
  ASSERT_EQ(slot_menu_open(), 1);
  // Enter on a slot with no save leaves the menu open, so the later Escape closes it and running
  // stays 1.
  key(SDLK_RETURN);  // slot 1 has no save: stays open
  key(SDLK_UP);
  key(SDLK_ESCAPE);
  int running = 1;
  state_menu_run(renderer_, game_, &running, 0);
  EXPECT_EQ(running, 1);
  EXPECT_EQ(state_menu_mode(), kStateMenuClosed);
  EXPECT_EQ(g_state_menu.selection, 0);
}

TEST_F(MenuLoopTest, F7AndF8Close) {
  // Either key closes the slot menu from inside the loop without ending the program.
  for (SDL_Keycode k : {SDLK_F7, SDLK_F8}) {
    ASSERT_EQ(slot_menu_open(), 1);
    key(k);
    int running = 1;
    state_menu_run(renderer_, game_, &running, 1);
    EXPECT_EQ(running, 1);
    EXPECT_EQ(state_menu_mode(), kStateMenuClosed);
  }
}

}  // namespace
