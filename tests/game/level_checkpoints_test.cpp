// The checkpoint step of the play loop against its 68000 version, run as a
// routine of its own (an RTS stands where the palette step begins), with the
// lines, locks and pass sums of the game's twelve levels.
#include <gtest/gtest.h>

#include "game/kit/gen.h"
#include "game/level_play/play_level.h"
#include "game/ram.h"
#include "runtime/engine/scheduler.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(level_checkpoints);

namespace {

// Address where dh::run starts the 68000 version of the step; step_routine is the native side it
// is compared against.
constexpr u32 kEntry = 0x003E5E;
constexpr u32 kRts = 16;  // the test's own return, not part of the step

// Ends the native step with an RTS so that both sides return the same way. That RTS costs kRts
// cycles and one instruction, and pass takes both off.
void step_routine() {
  game::play_level_checkpoint_step();
  gen::rts();
}

// The defaults give WholePassSums' plain case: level 1, x 100 left of every line, camera 500,
// checkpoint 0, at 1610 cycles and 128 instructions.
struct Start {
  u32 level = 1;
  s32 x = 100;
  s32 camera_x = 500;
  u32 map_width = 260;
  s32 checkpoint = 0;
  u32 start_checkpoint = 0;
  u32 slot = 0;
};

// Reloads the whole fixture image on every call, so a second run does not see the first run's RAM
// writes. It fills the registers with distinct patterns, for example d2 = 0x33333333 and a1 =
// 0x00FF3020.
void prepare(const Start& s) {
  FixtureImage img;
  img.put_blob(fixture_level_checkpoints, fixture_level_checkpoints_size);
  dh::load(img);
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x11111111u * u32(r + 1);
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF3000u + 0x20u * u32(r);
  dh::set_ram32(ram::LevelNumber, s.level);
  dh::set_ram32(ram::CurrentSlot, s.slot);
  dh::set_ram32(ram::player_slot(s.slot, ram::slot::WorldX), u32(s.x));
  dh::set_ram32(ram::CameraX, u32(s.camera_x));
  dh::set_ram32(ram::MapWidth, s.map_width);
  dh::set_ram32(ram::CheckpointIndex, u32(s.checkpoint));
  dh::set_ram32(ram::StartCheckpoint, s.start_checkpoint);
  dh::set_ram32(ram::LeftScrollLock, 7);  // stale values: the step recomputes both
  dh::set_ram32(ram::RightScrollLock, 7);
}

struct Result {
  s32 checkpoint;
  u32 left, right;
  u32 cycles, instructions;
};

// Runs the step both ways (they must agree), then natively again from the
// same start to count its instructions.
Result pass(const Start& s) {
  prepare(s);
  // An empty difference means the native and 68000 runs left the same state.
  const dh::Outcome o = dh::run(kEntry, &step_routine);
  EXPECT_EQ(o.difference, "") << "level " << s.level << " x " << s.x;
  Result r{s32(dh::ram32(ram::CheckpointIndex)), dh::ram32(ram::LeftScrollLock),
           dh::ram32(ram::RightScrollLock), o.native_cycles - kRts, 0};
  // The first run has already moved CheckpointIndex and the locks, so the start is written again
  // before counting.
  prepare(s);
  const u64 before = insn_count();
  dh::run_native(&step_routine);
  // The minus 1 drops the RTS that step_routine adds.
  r.instructions = u32(insn_count() - before) - 1;
  return r;
}

TEST(CheckpointStep, WholePassSums) {
  struct Case {
    Start start;
    u32 cycles, instructions;
    s32 checkpoint;
  };
  Start outside;
  outside.level = 0;
  Start far;
  far.x = 5000;
  far.checkpoint = 3;
  // Same x as far but starting at checkpoint 0, so the pass crosses all three lines: 72 cycles and
  // 6 instructions more than far.
  Start through = far;
  through.checkpoint = 0;
  const Case cases[] = {
      {outside, 830, 65, 0},
      {[] { Start s; s.level = 13; return s; }(), 830, 65, 0},
      {Start{}, 1610, 128, 0},
      {far, 1604, 127, 3},
      {through, 1676, 133, 3},
  };
  for (const Case& c : cases) {
    const Result r = pass(c.start);
    EXPECT_EQ(r.cycles, c.cycles) << c.start.level << " x " << c.start.x;
    EXPECT_EQ(r.instructions, c.instructions) << c.start.level << " x " << c.start.x;
    EXPECT_EQ(r.checkpoint, c.checkpoint) << c.start.level << " x " << c.start.x;
    EXPECT_EQ(r.left, 0u);
    EXPECT_EQ(r.right, 0u);
  }
  // x left of every line from the beginning of each level: the adjustment
  // load is what sets the levels apart.
  for (u32 level = 1; level <= 12; ++level) {
    Start s;
    s.level = level;
    const Result r = pass(s);
    // Compared with the 1610 / 128 of the other levels, levels 2 and 8 cost 4 more cycles and
    // levels 3, 5, 10 and 12 cost 12 more. Both groups add one instruction.
    const bool moveq = level == 2 || level == 8;
    const bool immediate = level == 3 || level == 5 || level == 10 || level == 12;
    EXPECT_EQ(r.cycles, moveq ? 1614u : immediate ? 1622u : 1610u) << level;
    EXPECT_EQ(r.instructions, moveq || immediate ? 129u : 128u) << level;
  }
}

// Level 1's lines are at 1104, 2112 and 3168, and reaching a line counts as crossing it. The index
// never goes down: 2 stays 2 at x 1500 and 7 stays 7. A -1 becomes 3 at x 5000. x is compared
// signed, so -1 and 0x80000000 cross nothing.
TEST(CheckpointStep, SetLines) {
  struct Case {
    u32 level;
    s32 x, before, after;
  };
  const Case cases[] = {
      {1, 1103, 0, 0},  {1, 1104, 0, 1},  {1, 2111, 1, 1},  {1, 2112, 1, 2},
      {1, 3167, 2, 2},  {1, 3168, 2, 3},  {2, 1200, 0, 0},  {2, 1375, 0, 0},
      {2, 1376, 0, 1},  {1, 1500, 2, 2},  {1, 1500, 7, 7},  {1, 5000, -1, 3},
      {1, 2500, 0, 2},  {3, 3136, 2, 3},  {3, 3135, 2, 2},  {9, 1199, 0, 0},
      {9, 1200, 0, 1},  {12, 3168, 0, 3}, {1, -1, 0, 0},    {1, s32(0x80000000u), 0, 0},
      {0, 5000, 0, 0},  {13, 5000, 0, 0},
  };
  for (const Case& c : cases) {
    Start s;
    s.level = c.level;
    s.x = c.x;
    s.checkpoint = c.before;
    EXPECT_EQ(pass(s).checkpoint, c.after) << "level " << c.level << " x " << c.x;
  }
}

TEST(CheckpointStep, LeftLockAtTheRestartPoint) {
  struct Case {
    u32 level, start_checkpoint;
    s32 x, camera_x;
    u32 left;
  };
  const Case cases[] = {
      {1, 1, 1104, 500, 1}, {1, 1, 1105, 500, 0}, {1, 2, 1000, 500, 1},
      {1, 2, 2112, 500, 1}, {1, 2, 2113, 500, 0}, {1, 3, 3168, 500, 1},
      {1, 3, 3169, 500, 0}, {1, 4, 100, 500, 0},  {1, 4, 3168, 500, 0},
      {1, 0, 100, 0, 1},    {1, 0, 100, -5, 1},   {1, 0, 100, 1, 0},
      {2, 1, 1136, 500, 1}, {2, 1, 1137, 500, 0}, {1, 1, -1, 500, 1},
      {1, 3, s32(0x80000000u), 500, 1},           {0, 1, 100, 500, 0},
  };
  for (const Case& c : cases) {
    Start s;
    s.level = c.level;
    s.start_checkpoint = c.start_checkpoint;
    s.x = c.x;
    s.camera_x = c.camera_x;
    EXPECT_EQ(pass(s).left, c.left) << "level " << c.level << " from " << c.start_checkpoint
                                    << " x " << c.x << " camera " << c.camera_x;
  }
}

// With map_width 100 the right lock turns 1 one past each level's limit, for example 1280 for
// level 1 and 872 for level 3. Level 0 gives the same result as level 1.
TEST(CheckpointStep, RightLockAtTheMapEnd) {
  struct Case {
    u32 level;
    s32 camera_x;
    u32 right;
  };
  const Case cases[] = {{3, 872, 0}, {3, 873, 1}, {1, 1280, 0},  {1, 1281, 1}, {2, 1264, 0},
                        {2, 1265, 1}, {0, 1281, 1}, {12, 960, 0}, {12, 961, 1}};
  for (const Case& c : cases) {
    Start s;
    s.level = c.level;
    s.map_width = 100;
    s.camera_x = c.camera_x;
    EXPECT_EQ(pass(s).right, c.right) << "level " << c.level << " camera " << c.camera_x;
  }
}

TEST(CheckpointStep, TheCurrentSlotsX) {
  Start s;
  s.slot = 1;
  s.x = 1104;
  prepare(s);
  // Slot 0's x of 5000 would cross all three lines, so a result of 1 shows the step reads slot 1's
  // x of 1104.
  dh::set_ram32(ram::player_slot(0, ram::slot::WorldX), 5000);
  dh::run_native(&step_routine);
  EXPECT_EQ(dh::ram32(ram::CheckpointIndex), 1u);  // slot 1's x at $FF885E, not slot 0's
  EXPECT_EQ(ram::player_slot(1, ram::slot::WorldX), 0xFF885Eu);
  EXPECT_EQ(pass(s).checkpoint, 1);
}

}  // namespace
