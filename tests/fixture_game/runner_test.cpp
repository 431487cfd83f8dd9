// The fixture game boots natively through the reset vector to the title
// flow, with the stand-ins logging the calls of routines not built yet.
#include <gtest/gtest.h>

#include "game/ram.h"
#include "runtime/engine/tick_types.h"
#include "tests/fixture_game/image/frame_runner.h"
#include "tests/fixture_game/image/stand_ins.h"

namespace {

u32 id_of(const char* name) { return fg::stand_in_by_name(name)->id; }

TEST(FixtureRunner, BootsToTheTitleFlowAndLogsTheStandIns) {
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
  // for Start, which leads the flow on to set up the first level.
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));
  ASSERT_TRUE(fg::runner_frames(30));
  EXPECT_TRUE(only_sound_driver());
  const u32 frame = fg::ram32(ram::FrameCounter) & 0xFFFF;
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));
  ASSERT_TRUE(fg::runner_frames(30));  // the music's stop and start take their time
  std::vector<fg::LoggedCall> log = fg::call_log();
  size_t setup = 0;
  while (setup < log.size() && log[setup].id != id_of("setup_level")) ++setup;
  ASSERT_LT(setup, log.size());
  EXPECT_GE(log[setup].frame, frame);
  EXPECT_EQ(fg::call_count(), log.size());
  fg::runner_finish();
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
  fg::runner_boot();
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
  // The sound driver is native, so the stand-ins are called only now and
  // then: run until the next call comes.
  for (int i = 0; i < 60 && fg::call_log().empty(); ++i) ASSERT_TRUE(fg::runner_frames(5));
  const std::vector<fg::LoggedCall> log = fg::call_log();
  ASSERT_FALSE(log.empty());
  for (const fg::LoggedCall& c : log) EXPECT_GE(c.frame, cleared_at);  // nothing from before the clear
  fg::runner_finish();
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
