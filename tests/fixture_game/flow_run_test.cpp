// The front end played frame by frame on the fixture game, natively, from
// power-on: the title and options pages, the pre-game picture, levels (the
// play loop's stand-in ends them with the result a test gives it), the
// continue screen, game over, and the level-select screen leading to level
// 12 and the ending. Every screen is read back from the rendered picture
// through the fixture's text font; each branch runs twice and must give the
// same frame hashes and machine digests at every step. The game-over branch
// also runs with the forced interpreter, which shows every screen as the
// native routines do.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/dispatch_table.h"
#include "game/flow/routines.h"
#include "game/kit/gen.h"
#include "game/level_setup/level_start.h"
#include "game/ram.h"
#include "game/system/routines.h"
#include "runtime/engine/tick_types.h"
#include "tests/fixture_game/image/frame_runner.h"
#include "tests/fixture_game/image/stand_ins.h"

namespace {

constexpr u32 kMusicFrameHook = 0x00E862;
constexpr u32 kScreenInputHook = 0x00E870;
constexpr u32 kLevelSelectInputHook = 0x00E8C4;
constexpr u32 kModeRegister = ram::VdpRegShadow + 12;  // $81: 40 cells, $00: 32 cells
constexpr u32 kSlot0Lives = ram::player_slot(0, ram::slot::Counter);
constexpr u32 kSlot0State = ram::player_slot(0, ram::slot::State);

u32 id_of(const char* name) { return fg::stand_in_by_name(name)->id; }

// These runs are about the front end, so the play loop is this native
// stand-in in their dispatch table: it ends the attempt with the result the
// test gave the play_level stand-in and, when the test asks, first opens the
// level select as the pause does (then waits 50 frames). The play loop's own
// runs are in level_run_test.cpp.
constexpr u32 kLevelSelectRequest = ram::FixtureScratch;
void play_level_with_pause() {
  gen::wr32(ram::LevelResult, gen::rd32(ram::FixtureResults + 4 * 6));
  if (gen::rd32(kLevelSelectRequest) == 0) return gen::rts();
  gen::wr32(kLevelSelectRequest, 0);
  if (gen::call(0x005372, 0x005376, 0x00AE3A, &game::level_select_screen, 20)) return;
  gen::push32(50);
  if (gen::call(0x00537A, 0x005380, 0x002DA4, &game::wait_frames, 20)) return;
  gen::sp() += 4;
  gen::rts();
}

// setup_level is native: this wrapper counts its calls (a host-side write
// that charges nothing) and runs it.
constexpr u32 kSetupCalls = ram::FixtureScratch + 4;
void setup_level_counted() {
  fg::set_ram32(kSetupCalls, fg::ram32(kSetupCalls) + 1);
  game::setup_level();
}

// The production table with the play loop's native stand-in and the
// counted setup_level.
const DispatchEntry* table_with_pause(u32* count) {
  return fg::runner_table_replacing(
      {{0x003882, &play_level_with_pause}, {0x00CC0E, &setup_level_counted}}, count);
}

// What a step saw: for comparing two runs of one branch.
struct Seen {
  std::string step;
  u32 frame;
  u64 hash;
  u64 digest;
  bool operator==(const Seen& o) const {
    return step == o.step && frame == o.frame && hash == o.hash && digest == o.digest;
  }
};

class Play {
 public:
  Play() {
    u32 count = 0;
    const DispatchEntry* table = table_with_pause(&count);
    fg::runner_boot(table, count);
  }
  ~Play() { fg::runner_finish(); }

  // Frames with nothing held.
  void idle(u32 n) { ASSERT_TRUE(fg::runner_frames(n)); }
  // A press of two frames, then frames with nothing held.
  void press(u16 buttons, u32 after = 6) {
    ASSERT_TRUE(fg::runner_frames(2, buttons));
    idle(after);
  }
  // Runs frames with nothing held until the condition holds (at most limit
  // frames); false when it never did.
  bool until(const std::function<bool()>& done, u32 limit = 2000) {
    return fg::runner_until(done, limit);
  }
  void mark(const std::string& step) {
    seen.push_back({step, fg::runner_frame_count(), fg::runner_frame_hash(), fg::runner_state_digest()});
  }
  std::vector<Seen> seen;
};

bool is_40_cells() { return fg::ram8(kModeRegister) == 0x81; }
u32 level() { return fg::ram32(ram::LevelNumber); }
u32 setup_calls() { return fg::ram32(kSetupCalls); }

// Waits for the title page with its two items drawn.
void expect_title(Play* p, const char* step) {
  SCOPED_TRACE(step);
  ASSERT_TRUE(p->until([] {
    // The page is up once its hooks are in place too: the song starts
    // between the drawing and the hooks, and takes part of a frame.
    return is_40_cells() && fg::runner_text(11, 20, 10) == "START GAME" &&
           fg::runner_text(13, 22, 6) == "OPTION" && fg::ram32(ram::InputHook) == kScreenInputHook;
  }));
  EXPECT_EQ(fg::ram32(ram::MenuCursor), 0u);
  EXPECT_EQ(fg::ram32(ram::FrameHook), kMusicFrameHook);
  EXPECT_EQ(fg::ram32(ram::InputHook), kScreenInputHook);
  p->mark(step);
}

// Title, options page (music off, button layout 1), back to the title,
// pre-game picture (C does not end it, Start does), into level 1.
void title_options_pregame(Play* p) {
  expect_title(p, "title");
  EXPECT_EQ(fg::ram32(ram::MusicOption), 1u);
  EXPECT_EQ(fg::ram32(ram::SfxOption), 1u);
  EXPECT_EQ(fg::ram32(ram::ButtonLayoutOption), 0u);

  p->press(kPadDown);
  EXPECT_EQ(fg::ram32(ram::MenuCursor), 1u);
  p->press(kPadStart);
  ASSERT_TRUE(p->until([] { return !is_40_cells() && fg::runner_text(7, 8, 5) == "MUSIC"; }));
  p->idle(10);
  EXPECT_EQ(fg::runner_text(13, 4, 6), "OPTION");
  EXPECT_EQ(fg::runner_text(15, 8, 3), "ON#");
  EXPECT_EQ(fg::runner_text(7, 10, 5), "SOUND");
  EXPECT_EQ(fg::runner_text(15, 10, 3), "ON#");
  EXPECT_EQ(fg::runner_text(7, 12, 7), "BUTTONS");
  EXPECT_EQ(fg::runner_text(10, 14, 4), "JUMP");
  EXPECT_EQ(fg::runner_text(10, 16, 5), "SHOOT");
  EXPECT_EQ(fg::runner_text(19, 14, 1), "B");   // layout 0: the first text on the jump row
  EXPECT_EQ(fg::runner_text(21, 16, 2), "ES");
  EXPECT_EQ(fg::runner_text(4, 24, 19), "PRESS START TO EXIT");
  EXPECT_EQ(fg::ram32(ram::MenuCursor), 0u);
  p->mark("options page");

  p->press(kPadRight);  // item 0: music off
  EXPECT_EQ(fg::ram32(ram::MusicOption), 0u);
  EXPECT_EQ(fg::runner_text(15, 8, 3), "OFF");
  p->press(kPadDown);
  p->press(kPadDown);
  EXPECT_EQ(fg::ram32(ram::MenuCursor), 2u);
  p->press(kPadLeft);  // item 2: the other button layout
  EXPECT_EQ(fg::ram32(ram::ButtonLayoutOption), 1u);
  EXPECT_EQ(fg::runner_text(19, 14, 2), "ES");
  EXPECT_EQ(fg::runner_text(21, 16, 1), "B");
  EXPECT_EQ(fg::ram32(ram::SfxOption), 1u);
  p->mark("options changed");

  p->press(kPadC);
  expect_title(p, "title again");
  EXPECT_EQ(fg::ram32(ram::MusicOption), 0u);  // the options stay
  EXPECT_EQ(fg::ram32(ram::ButtonLayoutOption), 1u);

  p->press(kPadStart);
  ASSERT_TRUE(p->until([] {
    return fg::runner_text(2, 17, 9) == "GET READY" && fg::runner_text(2, 19, 7) == "STAGE 1";
  }));
  EXPECT_FALSE(is_40_cells());
  EXPECT_EQ(fg::runner_text(2, 19, 7), "STAGE 1");
  p->mark("pre-game");
  p->press(kPadC, 30);  // C leaves the picture up
  EXPECT_EQ(fg::runner_text(2, 17, 9), "GET READY");
  EXPECT_EQ(setup_calls(), 0u);
  p->press(kPadStart);
  ASSERT_TRUE(p->until([] { return setup_calls() >= 1; }));
  EXPECT_EQ(level(), 1u);
  // Button layout 1: A is the first action, B the second.
  EXPECT_EQ(fg::ram32(ram::FirstActionMask), u32(kPadA));
  EXPECT_EQ(fg::ram32(ram::SecondActionMask), u32(kPadB));
  EXPECT_EQ(fg::ram32(kSlot0Lives), 2u);
  EXPECT_EQ(fg::ram32(ram::ContinuesLeft), 2u);
  p->mark("level 1");
}

// The level's stand-in ends the next attempts with this result.
void level_result(u32 result) { fg::stand_in_result(id_of("play_level"), result); }

// Waits for the continue screen with its texts; left_shown is the count of
// continues it prints.
void expect_continue(Play* p, const char* left_shown, const char* step) {
  SCOPED_TRACE(step);
  ASSERT_TRUE(p->until([] {
    return fg::runner_text(4, 1, 8) == "CONTINUE" && fg::runner_text(22, 26, 3) == "OFF";
  }));
  EXPECT_EQ(fg::runner_text(4, 3, 7), "CREDITS");
  EXPECT_EQ(fg::runner_text(13, 1, 1), left_shown);
  EXPECT_EQ(fg::runner_text(16, 26, 3), "YES");
  EXPECT_EQ(fg::runner_text(22, 26, 3), "OFF");
  EXPECT_EQ(fg::ram32(ram::FontTileBase), 0x44Cu);
  p->idle(10);  // the screen clears its exit code before its wait loop
  p->mark(step);
}

std::vector<Seen> game_over_branch() {
  Play p;
  title_options_pregame(&p);
  if (::testing::Test::HasFatalFailure()) return p.seen;

  // Level 1 completed: the flow moves on to level 2.
  level_result(1);
  EXPECT_TRUE(p.until([] { return level() == 2; }));
  level_result(0);
  p.idle(60);
  EXPECT_EQ(level(), 2u);
  p.mark("level 2");

  // Out of lives: the continue screen after 75 frames; Start continues.
  fg::set_ram32(ram::player_slot(0, ram::slot::Score), 1234);
  fg::set_ram32(kSlot0Lives, 0xFFFFFFFF);
  expect_continue(&p, "2", "continue screen");
  // The answer starts where MenuValue was left: the options page's last
  // switch left it at 1, the second answer.
  EXPECT_EQ(fg::ram32(ram::MenuValue), 1u);
  p.press(kPadLeft);
  EXPECT_EQ(fg::ram32(ram::MenuValue), 0u);
  p.press(kPadStart);
  EXPECT_TRUE(p.until([] { return fg::ram32(kSlot0Lives) == 2; }));
  EXPECT_EQ(fg::ram32(ram::ContinuesLeft), 1u);
  EXPECT_EQ(fg::ram32(ram::player_slot(0, ram::slot::Score)), 0u);
  EXPECT_EQ(fg::ram32(ram::CheckpointIndex), 0u);
  p.idle(60);
  EXPECT_EQ(level(), 2u);  // the same level again
  p.mark("continued");

  // Out of lives again: one continue left shown; giving up ends the game.
  fg::set_ram32(kSlot0Lives, 0xFFFFFFFF);
  expect_continue(&p, "1", "continue screen again");
  p.press(kPadRight);
  p.press(kPadStart);
  EXPECT_TRUE(p.until([] { return fg::runner_text(2, 2, 9, -4) == "GAME OVER"; }));
  EXPECT_TRUE(is_40_cells());
  EXPECT_EQ(s32(fg::ram32(ram::ContinuesLeft)), -1);
  EXPECT_EQ(s32(fg::ram32(kSlot0Lives)), -1);
  EXPECT_NE(fg::runner_text(2, 2, 9), "GAME OVER");  // plane B is scrolled 4 pixels left
  p.mark("game over");

  // Without input the picture ends by itself, and a new game starts on the
  // title page.
  const u32 shown_at = fg::runner_frame_count();
  EXPECT_TRUE(p.until([] { return fg::runner_text(2, 2, 9, -4) != "GAME OVER"; }));
  const u32 shown_for = fg::runner_frame_count() - shown_at;
  EXPECT_GE(shown_for, 740u);
  EXPECT_LE(shown_for, 760u);
  expect_title(&p, "title after game over");
  EXPECT_EQ(level(), 1u);
  EXPECT_EQ(fg::ram32(ram::ContinuesLeft), 2u);
  EXPECT_EQ(fg::ram32(ram::MusicOption), 0u);
  return p.seen;
}

std::vector<Seen> level_select_branch() {
  Play p;
  expect_title(&p, "title");
  p.press(kPadStart);
  EXPECT_TRUE(p.until([] { return fg::runner_text(2, 17, 9) == "GET READY"; }));
  p.press(kPadStart);
  EXPECT_TRUE(p.until([] { return setup_calls() >= 1; }));
  EXPECT_EQ(level(), 1u);
  p.mark("level 1");

  // The level-select screen, opened as the pause opens it; its own input
  // routine runs in the interpreter.
  fg::set_ram32(kLevelSelectRequest, 1);
  EXPECT_TRUE(p.until([] { return fg::ram32(ram::InputHook) == kLevelSelectInputHook; }));
  p.idle(5);
  EXPECT_EQ(fg::runner_text(14, 1, 12), "SELECT LEVEL");
  EXPECT_EQ(fg::ram32(ram::InputHook), kLevelSelectInputHook);
  EXPECT_EQ(fg::runner_text(10, 10, 6), "NUMBER");
  EXPECT_EQ(fg::runner_text(31, 23, 5), "LEVEL");
  EXPECT_EQ(fg::runner_text(2, 3, 17), "RIGHT OR UP: NEXT");
  EXPECT_EQ(fg::runner_text(3, 7, 11), "PRESS START");
  const u32 first = fg::ram32(ram::LevelSelectValue);
  EXPECT_EQ(fg::runner_text(19, 10, 1), std::to_string(first));
  p.mark("level select");

  // Down from 1 is held at 1; Up and Right raise it to 12.
  p.press(kPadDown);
  EXPECT_EQ(fg::ram32(ram::LevelSelectValue), 1u);
  for (u32 v = fg::ram32(ram::LevelSelectValue); v < 12; ++v) p.press(v % 2 ? kPadUp : kPadRight);
  EXPECT_EQ(fg::ram32(ram::LevelSelectValue), 12u);
  EXPECT_EQ(fg::runner_text(19, 10, 2), "12");
  p.mark("level 12 chosen");
  p.press(kPadStart);
  EXPECT_TRUE(p.until([] { return level() == 12; }));
  p.idle(60);
  EXPECT_EQ(level(), 12u);
  p.mark("level 12");

  // Level 12 completed: the ending, then a new game.
  level_result(1);
  EXPECT_TRUE(p.until([] { return fg::runner_text(2, 18, 7) == "THE END"; }));
  level_result(0);
  EXPECT_EQ(fg::runner_text(2, 20, 21), "THANK YOU FOR PLAYING");
  EXPECT_FALSE(is_40_cells());
  p.mark("ending");
  p.press(kPadStart);
  expect_title(&p, "title after the ending");
  EXPECT_EQ(level(), 1u);
  EXPECT_EQ(fg::ram32(kSlot0State), 1u);
  return p.seen;
}

void expect_same_runs(const std::vector<Seen>& a, const std::vector<Seen>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].step);
    EXPECT_EQ(a[i].frame, b[i].frame);
    EXPECT_EQ(a[i].hash, b[i].hash);
    EXPECT_EQ(a[i].digest, b[i].digest);
  }
  // Steps see different pictures: the hashes are not all one.
  std::vector<u64> hashes;
  for (const Seen& s : a) hashes.push_back(s.hash);
  std::sort(hashes.begin(), hashes.end());
  EXPECT_GT(std::unique(hashes.begin(), hashes.end()) - hashes.begin(), 4);
}

TEST(FixtureFlowRun, OptionsLevelsContinueAndGameOverTwiceAlike) {
  const std::vector<Seen> first = game_over_branch();
  ASSERT_FALSE(HasFailure());
  const std::vector<Seen> second = game_over_branch();
  expect_same_runs(first, second);
}

TEST(FixtureFlowRun, LevelSelectToLevelTwelveAndTheEndingTwiceAlike) {
  const std::vector<Seen> first = level_select_branch();
  ASSERT_FALSE(HasFailure());
  const std::vector<Seen> second = level_select_branch();
  expect_same_runs(first, second);
}


// ---- Native routines against the interpreter ------------------------------

bool frames_until(bool (*done)(), u32 limit = 2000) {
  for (u32 i = 0; i < limit && !done(); ++i)
    if (!fg::runner_frames(1)) return false;
  return done();
}

// The game-over branch with the production table, in both kinds of run:
// title, options page and its changes, the title again, the pre-game
// picture, level 1 completed (the script's way: LevelResult 1 once the play
// loop has started), level 2 ended without lives left, the continue screen
// given up (its answer starts on the second, where the options page left
// MenuValue), and the game-over picture. One sample at each screen, waited
// for by what it shows.
std::vector<fg::Sample> front_end(bool interpreted) {
  fg::runner_force_interpreter(interpreted);
  fg::runner_boot();
  fg::runner_sampling(true);
  std::vector<fg::Sample> out;
  auto press = [](u16 buttons) {
    EXPECT_TRUE(fg::runner_frames(2, buttons));
    EXPECT_TRUE(fg::runner_frames(6));
  };
  auto play_started = [] { return fg::ram32(ram::LevelTimer) == 200u; };
  EXPECT_TRUE(frames_until([] { return fg::ram32(ram::InputHook) == kScreenInputHook; }));
  EXPECT_TRUE(fg::runner_frames(10));
  out.push_back(fg::runner_sample("title"));
  press(kPadDown);
  press(kPadStart);
  EXPECT_TRUE(frames_until([] { return !is_40_cells() && fg::runner_text(7, 8, 5) == "MUSIC"; }));
  EXPECT_TRUE(fg::runner_frames(10));
  out.push_back(fg::runner_sample("options page"));
  for (u16 b : {kPadRight, kPadDown, kPadDown, kPadLeft}) press(b);
  out.push_back(fg::runner_sample("options changed"));
  press(kPadC);
  EXPECT_TRUE(frames_until([] {
    return is_40_cells() && fg::runner_text(11, 20, 10) == "START GAME" &&
           fg::ram32(ram::InputHook) == kScreenInputHook;
  }));
  EXPECT_TRUE(fg::runner_frames(10));
  out.push_back(fg::runner_sample("title again"));
  press(kPadStart);
  EXPECT_TRUE(frames_until([] { return fg::runner_text(2, 17, 9) == "GET READY"; }));
  EXPECT_TRUE(fg::runner_frames(10));
  out.push_back(fg::runner_sample("pre-game"));
  press(kPadStart);
  EXPECT_TRUE(frames_until(play_started));
  out.push_back(fg::runner_sample("level 1"));
  fg::set_ram32(ram::LevelResult, 1);
  EXPECT_TRUE(frames_until([] { return level() == 2; }));
  // Level 1's timer still reads 200 while level 2 is set up.
  fg::set_ram32(ram::LevelTimer, 0);
  EXPECT_TRUE(frames_until(play_started));
  out.push_back(fg::runner_sample("level 2"));
  fg::set_ram32(kSlot0Lives, 0xFFFFFFFF);
  fg::set_ram32(ram::LevelResult, 5);
  EXPECT_TRUE(frames_until([] {
    return fg::runner_text(4, 1, 8) == "CONTINUE" && fg::runner_text(22, 26, 3) == "OFF";
  }));
  EXPECT_TRUE(fg::runner_frames(10));
  out.push_back(fg::runner_sample("continue screen"));
  press(kPadStart);  // the answer the options page left: give up
  EXPECT_TRUE(frames_until([] { return fg::runner_text(2, 2, 9, -4) == "GAME OVER"; }));
  EXPECT_TRUE(fg::runner_frames(10));
  out.push_back(fg::runner_sample("game over"));
  fg::runner_finish();
  return out;
}

// Each screen's set-up (pictures, texts, a song started on the way) ends a
// frame or two earlier or later in one run than in the other, as the two
// charge their instructions differently; the screens then wait alike. Ten
// frames on, everything agrees but what counts frames: FrameCounter and the
// wait counters of the music driver's six channels (+2 in each 12-byte
// record), which count down from the song's start inside the set-up, and
// so the sound writes of those frames. The song, the channels' stream
// positions and frequencies are compared; the level-1 play run of
// runner_test.cpp compares the counters and sound writes frame by frame.
fg::Sample without_frame_counts(fg::Sample s) {
  auto blank = [&s](u32 address, u32 size) {
    for (u32 a = address; a < address + size; ++a) s.ram[a & 0xFFFF] = 0;
  };
  blank(ram::FrameCounter, 4);
  for (u32 channel = 0; channel < 6; ++channel) blank(ram::MusicChannels + 12 * channel + 2, 2);
  s.sound.clear();
  return s;
}

TEST(FixtureFlowRun, TheInterpreterShowsTheFrontEndAsTheNativeRoutines) {
  const std::vector<fg::Sample> native = front_end(false);
  ASSERT_FALSE(HasFailure());
  const std::vector<fg::Sample> interp = front_end(true);
  ASSERT_EQ(native.size(), interp.size());
  for (size_t k = 0; k < native.size(); ++k) {
    SCOPED_TRACE(native[k].step);
    EXPECT_EQ(fg::sample_difference(without_frame_counts(native[k]), without_frame_counts(interp[k])), "");
  }
}

}  // namespace
