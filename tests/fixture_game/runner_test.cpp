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

  // The game's flow ran the title (a stand-in here) from its first call
  // site and waits in the pre-game picture for Start.
  std::vector<fg::LoggedCall> log = fg::call_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].id, id_of("title_menu_screen"));
  EXPECT_EQ(log[0].ret, 0x0036F8u);
  ASSERT_TRUE(fg::runner_frames(10));
  EXPECT_EQ(fg::call_log().size(), 1u);

  // Start ends the picture; the flow goes on to set up the first level.
  const u32 frame = fg::ram32(ram::FrameCounter) & 0xFFFF;
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));
  ASSERT_TRUE(fg::runner_frames(10));
  log = fg::call_log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1].id, id_of("setup_level"));
  EXPECT_GE(log[1].frame, frame);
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
  ASSERT_TRUE(fg::runner_frames(20));
  ASSERT_EQ(fg::call_count(), 1u);
  fg::call_log_clear();
  EXPECT_EQ(fg::call_count(), 0u);
  EXPECT_TRUE(fg::call_log().empty());
  ASSERT_TRUE(fg::runner_frames(1, kPadStart));
  ASSERT_TRUE(fg::runner_frames(10));
  const std::vector<fg::LoggedCall> log = fg::call_log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].id, id_of("setup_level"));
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
