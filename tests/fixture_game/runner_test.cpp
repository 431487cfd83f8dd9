// The fixture game boots natively through the reset vector to the title
// flow and plays level 1 by the pad; the stand-in log, brought back by an
// image without the effect sequencer; and the forced interpreter playing
// the same frames as the native routines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/dispatch_table.h"
#include "game/ram.h"
#include "runtime/engine/tick_types.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/frame_runner.h"
#include "tests/fixture_game/image/stand_ins.h"

namespace {
TEST(FixtureRunner, BootsToTheTitleFlowAndPlaysLevelOneWithNoStandInCalled) {
  fg::runner_boot();
  ASSERT_TRUE(fg::runner_frames(20));
  EXPECT_EQ(fg::runner_frame_count(), 20u);
  EXPECT_GE(fg::ram32(ram::FrameCounter), 10u);

  // The title menu is native: it waits on its first item. The sound driver
  // is native too: the title has started its song and the music frame hook
  // plays it; no routine that is still a stand-in has been called.
  auto only_sound_driver = [] { return fg::call_log().empty(); };
  EXPECT_EQ(fg::ram32(ram::MenuCursor), 0u);
  ASSERT_TRUE(fg::runner_frames(10));
  EXPECT_EQ(fg::ram32(ram::SongPointer), 0x026260u);
  EXPECT_EQ(fg::ram16(ram::MusicPlayFlag), 1u);
  EXPECT_TRUE(only_sound_driver());

  // Start on the first item ends the title; the pre-game picture then waits
  // for Start, which leads the flow on to set up the first level and play
  // it: set-up and play loop are native too, so the play loop's start (the
  // level timer at 200, level 1) comes with no stand-in called.
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));
  ASSERT_TRUE(fg::runner_frames(30));
  EXPECT_TRUE(only_sound_driver());
  EXPECT_NE(fg::ram32(ram::LevelTimer), 200u);
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));
  for (int i = 0; i < 300 && fg::ram32(ram::LevelTimer) != 200u; ++i) ASSERT_TRUE(fg::runner_frames(1));
  EXPECT_EQ(fg::ram32(ram::LevelTimer), 200u);
  EXPECT_EQ(fg::ram32(ram::LevelNumber), 1u);
  EXPECT_TRUE(only_sound_driver());
  EXPECT_EQ(fg::call_count(), 0u);
  fg::runner_finish();
}

// With every routine native, the pad drives player 1 on level 1 of the
// fixture: Right and Left walk, B jumps and lands again, and the wall at
// column 30 (x 480) stops the walk.
TEST(FixtureRunner, PadInputDrivesThePlayerOnLevelOne) {
  fg::runner_boot();
  ASSERT_TRUE(fg::runner_frames(30));
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));
  ASSERT_TRUE(fg::runner_frames(30));
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));
  for (int i = 0; i < 300 && fg::ram32(ram::LevelTimer) != 200u; ++i) ASSERT_TRUE(fg::runner_frames(1));
  ASSERT_EQ(fg::ram32(ram::LevelTimer), 200u);
  auto x = [] { return s32(fg::ram32(ram::player_slot(0, ram::slot::WorldX))); };
  auto y = [] { return s32(fg::ram32(ram::player_slot(0, ram::slot::WorldY))); };

  // Standing still: the player settles on the ground (row 20 from y 320 on)
  // and stays there.
  ASSERT_TRUE(fg::runner_frames(30));
  const s32 x0 = x();
  const s32 ground = y();
  EXPECT_LT(ground, 320);
  EXPECT_GT(ground, 320 - 48);
  ASSERT_TRUE(fg::runner_frames(10));
  EXPECT_EQ(x(), x0);
  EXPECT_EQ(y(), ground);

  // Walking right and back left again, on the ground all the way.
  ASSERT_TRUE(fg::runner_frames(60, kPadRight));
  EXPECT_GT(x(), x0 + 60);
  EXPECT_EQ(y(), ground);
  ASSERT_TRUE(fg::runner_frames(60, kPadLeft));
  EXPECT_EQ(x(), x0);

  // B: up and down again to the same ground.
  ASSERT_TRUE(fg::runner_frames(6, kPadB));
  EXPECT_LT(y(), ground - 8);
  ASSERT_TRUE(fg::runner_frames(60));
  EXPECT_EQ(y(), ground);

  // Holding Right runs into the wall at column 30 and stays in front of it.
  ASSERT_TRUE(fg::runner_frames(300, kPadRight));
  const s32 at_wall = x();
  EXPECT_LT(at_wall, 480);
  EXPECT_GT(at_wall, 480 - 48);
  // Pressing on, the walk step and the wall's push back alternate within
  // one step of each other; the player never gets further.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(fg::runner_frames(1, kPadRight));
    EXPECT_LE(std::abs(x() - at_wall), 2) << "frame " << i;
  }
  fg::runner_finish();
}

// The production table with sfx_tick left to its stand-in, called every
// frame: the log's own tests need calls, and every routine the front end
// reaches is native now. The image the table goes with leaves the effect
// sequencer out, so the entry holds the stand-in.
const DispatchEntry* table_with_sfx_tick_stand_in(u32* count) {
  return fg::runner_table_replacing({{0x00325E, nullptr}}, count);
}

TEST(FixtureRunner, PadsReachWorkRamAndTheRunIsRepeatable) {
  auto run = [] {
    fg::runner_boot();
    EXPECT_TRUE(fg::runner_frames(16));
    EXPECT_TRUE(fg::runner_inputs({0, 0, kPadStart, kPadStart | kPadC, 0, kPadLeft, 0, 0}));
    return fg::runner_state_digest();
  };
  const u64 first = run();
  EXPECT_EQ(run(), first);
  fg::runner_boot();
  ASSERT_TRUE(fg::runner_frames(20));  // start-up, with interrupts masked at first
  ASSERT_TRUE(fg::runner_frames(2, kPadRight));
  EXPECT_EQ(fg::ram16(ram::PadWords), kPadRight);
  EXPECT_NE(fg::runner_state_digest(), first);
  fg::runner_finish();
}

TEST(FixtureRunner, ClearingTheLogStartsItOver) {
  u32 count = 0;
  const DispatchEntry* table = table_with_sfx_tick_stand_in(&count);
  fg::runner_boot(table, count, &fg::image_without({"sound_sfx.s"}));
  ASSERT_TRUE(fg::runner_frames(30));
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));  // title
  ASSERT_TRUE(fg::runner_frames(30));
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));  // pre-game picture
  ASSERT_TRUE(fg::runner_frames(30));
  ASSERT_GE(fg::call_count(), 1u);
  fg::call_log_clear();
  const u32 cleared_at = fg::ram32(ram::FrameCounter) & 0xFFFF;
  EXPECT_EQ(fg::call_count(), 0u);
  EXPECT_TRUE(fg::call_log().empty());
  // Run until the next call comes.
  for (int i = 0; i < 60 && fg::call_log().empty(); ++i) ASSERT_TRUE(fg::runner_frames(5));
  const std::vector<fg::LoggedCall> log = fg::call_log();
  ASSERT_FALSE(log.empty());
  for (const fg::LoggedCall& c : log) EXPECT_GE(c.frame, cleared_at);  // nothing from before the clear
  fg::runner_finish();
}

// ---- Native routines against the interpreter ------------------------------

bool until(bool (*done)(), u32 limit = 600) {
  for (u32 i = 0; i < limit && !done(); ++i)
    if (!fg::runner_frames(1)) return false;
  return done();
}

// The pad on level 1 from the play loop's first frame on: a walk right,
// a jump, the walk into the wall at column 30 and the pushing against it,
// shots fired standing and walking (each with its sound effect), all under
// the level's song.
struct Phase {
  const char* what;
  u32 frames;
  u16 buttons;
};
const Phase kLevelOnePhases[] = {
    {"walk right", 120, kPadRight}, {"jump", 6, kPadB},          {"land", 60, 0},
    {"to the wall", 300, kPadRight}, {"fire", 20, kPadA},         {"fire walking", 200, kPadRight | kPadA},
    {"stand", 100, 0},
};

// Title, pre-game picture and level 1 from power-on, one sample at each
// screen, then one per frame of play. The screens are waited for by what
// they show: a screen's set-up runs over several frames, and the two kinds
// of run take different numbers of them.
std::vector<fg::Sample> title_to_level_one_play(bool interpreted) {
  fg::runner_force_interpreter(interpreted);
  fg::runner_boot();
  fg::runner_sampling(true);
  std::vector<fg::Sample> out;
  EXPECT_TRUE(until([] { return fg::ram32(ram::InputHook) == 0x00E870u; }));
  out.push_back(fg::runner_sample("title"));
  EXPECT_TRUE(fg::runner_frames(2, kPadStart));
  EXPECT_TRUE(until([] { return fg::runner_text(2, 17, 9) == "GET READY"; }));
  out.push_back(fg::runner_sample("pre-game"));
  EXPECT_TRUE(fg::runner_frames(2, kPadStart));
  EXPECT_TRUE(until([] { return fg::ram32(ram::LevelTimer) == 200u; }));
  out.push_back(fg::runner_sample("level 1"));
  // The play loop's first pass draws the whole status bar; under the native
  // routines' charges it runs into the next frame, under the interpreter's
  // it does not, and for three frames the two show the bar at different
  // stages. From the fourth they are back in step.
  EXPECT_TRUE(fg::runner_frames(4));
  fg::runner_sound_writes_clear();
  for (const Phase& p : kLevelOnePhases)
    for (u32 i = 0; i < p.frames; ++i) {
      EXPECT_TRUE(fg::runner_frames(1, p.buttons));
      out.push_back(fg::runner_sample(std::string(p.what) + " frame " + std::to_string(i)));
    }
  fg::runner_finish();
  return out;
}

// With every routine of the game in the image, the forced interpreter runs
// the game's own 68000 code throughout, interrupt handlers and sound driver
// included: the front-end screens and every frame of the level-1 play match
// the native routines' in picture, work RAM, VDP memories and sound writes.
TEST(FixtureRunner, TheInterpreterPlaysTheSameFramesAsTheNativeRoutines) {
  const std::vector<fg::Sample> native = title_to_level_one_play(false);
  ASSERT_FALSE(HasFailure());
  const std::vector<fg::Sample> interp = title_to_level_one_play(true);
  ASSERT_EQ(native.size(), interp.size());
  u32 differing = 0;
  for (size_t k = 0; k < native.size(); ++k) {
    std::string d = fg::sample_difference(native[k], interp[k]);
    if (native[k].step == "level 1") {
      // At the play loop's first frame the picture and work RAM agree; the
      // status bar's plane cells are being written by then in the native
      // run only (the pass above). The pre-game song plays on through a
      // level set-up that takes different numbers of frames in the two
      // runs: the sound writes are compared from the play loop's start of
      // the effect player on.
      if (d == "VRAM, CRAM or VSRAM" || d.rfind("sound writes", 0) == 0) d = "";
      const std::vector<fg::SoundWrite> n = fg::sound_from_effects_start(native[k].sound);
      EXPECT_TRUE(n == fg::sound_from_effects_start(interp[k].sound));
      EXPECT_GT(n.size(), 4u);
      EXPECT_LT(n.size(), native[k].sound.size());
    }
    if (!d.empty() && ++differing <= 5) ADD_FAILURE() << native[k].step << ": " << d;
  }
  EXPECT_EQ(differing, 0u);

  // What was compared: the song playing, the effects of the shots, the
  // player's walk and the wall.
  u32 ym = 0, psg = 0;
  for (const fg::Sample& s : native)
    for (const fg::SoundWrite& w : s.sound) (w.address == 0xC00011 ? psg : ym) += 1;
  EXPECT_GT(ym, 1000u);
  EXPECT_GT(psg, 20u);
  auto x_at = [&native](const std::string& step) {
    for (const fg::Sample& s : native)
      if (s.step == step) {
        const u32 o = ram::player_slot(0, ram::slot::WorldX) & 0xFFFF;
        return s32(u32(s.ram[o]) << 24 | u32(s.ram[o + 1]) << 16 | u32(s.ram[o + 2]) << 8 | s.ram[o + 3]);
      }
    return s32(-1);
  };
  EXPECT_GT(x_at("walk right frame 119"), x_at("walk right frame 0") + 60);
  EXPECT_GT(x_at("stand frame 99"), 480 - 48);
}

TEST(FixtureRunner, IndexLinesShowTheScreen) {
  fg::runner_boot();
  ASSERT_TRUE(fg::runner_frames(10));
  const std::vector<std::vector<u8>> lines = fg::runner_index_lines();
  ASSERT_EQ(lines.size(), 224u);
  EXPECT_EQ(lines[0].size(), 320u);
  const u64 h = fg::runner_frame_hash();
  EXPECT_EQ(fg::runner_frame_hash(), h);  // rendering leaves the machine alone
  fg::runner_finish();
}

}  // namespace
