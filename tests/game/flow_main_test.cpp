// The top-level flow and the level-end bonus: the decisions between level
// attempts (continue, game over, next level, ending), the new-game values,
// the button masks, the waits, agreement with the 68000 code and charges.
#include <gtest/gtest.h>

#include <vector>

#include "game/flow/routines.h"
#include "game/system/routines.h"
#include "game/kit/gen.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/scheduler_state.h"
#include "tests/game/support/flow_fixture.h"

QVL_FIXTURE_BLOB(flow_main_stubs);

namespace {

constexpr u32 kGamesLeft = 0xFFE034;
constexpr u32 kContinueCalls = 0xFFE044;
constexpr u32 kGameOverCalls = 0xFFE048;
constexpr u32 kEndingCalls = 0xFFE04C;
constexpr u32 kPregameCalls = 0xFFE050;
constexpr u32 kTitleCalls = 0xFFE054;
constexpr u32 kAnswers = 0xFFE060;

constexpr u32 kLevelNumber = 0xFF9D12;
constexpr u32 kContinuesLeft = 0xFF6044;
constexpr u32 kCheckpointIndex = 0xFF95E2;
constexpr u32 kButtonLayout = 0xFF6020;
constexpr u32 kFirstMask = 0xFF6004;
constexpr u32 kSecondMask = 0xFF95DE;
constexpr u32 kPlayers = 0xFF91EE;
constexpr u32 kSlot0State = 0xFF8822;

// The title stand-in in C++: the same counts and flags as its 68000 form,
// and the leave after the last game as an unwind out of the flow.
void title_stand_in() {
  gen::wr32(kTitleCalls, gen::add(gen::kL, gen::rd32(kTitleCalls), 1));
  gen::charge(28);
  const u32 left = gen::sub(gen::kL, gen::rd32(kGamesLeft), 1);
  gen::wr32(kGamesLeft, left);
  gen::charge(28);
  gen::charge(10);  // BMI
  if (s32(left) < 0) {
    unwind_active() = 1;
    gen::charge(8 + 16 + 8);  // ADDQ.L #4,A7; RTS; SUBQ.L #4,A7 at the leave
  } else {
    gen::charge(16);
  }
}

struct Outcome {
  s32 result, state, lives0, lives1, checkpoint;
};

struct FlowRun {
  std::string difference;
  u32 native_cycles = 0, interp_cycles = 0;
};

// Loads the flow with stand-in screens, the given number of games, level
// outcomes and continue answers (0 continue, 1 give up).
void load_flow(u32 games, const std::vector<Outcome>& outcomes, const std::vector<u32>& answers) {
  ff::load(ff::image({{fixture_flow_main_stubs, fixture_flow_main_stubs_size}}));
  for (u32 a : {0x00A76Eu, 0x00AAEEu, 0x00AC20u, 0x00AD30u}) ff::set_routine(a, nullptr);
  ff::set_routine(0x009F8A, &title_stand_in);
  dh::set_ram32(kGamesLeft, games);
  for (u32 i = 0; i < answers.size(); ++i) dh::set_ram32(kAnswers + 4 * i, answers[i]);
  u32 at = ff::kOutcomes;
  for (const Outcome& o : outcomes) {
    u32 k = at;
    for (s32 v : {o.result, o.state, o.lives0, o.lives1, o.checkpoint}) {
      dh::set_ram32(k, u32(v));
      k += 4;
    }
    at += 32;
  }
}

// Runs the flow natively and on the interpreter from the same state; both
// leave through the title stand-in of the game after the last. The machine
// is left in the native end state.
FlowRun run_flow() {
  FlowRun r;
  dh::State start;
  dh::capture(&start);
  g_regs.a[7] -= 4;
  gen::wr32(g_regs.a[7], dh::kReturnAddress);
  const u32 before = g_sched.frame_cycles;
  g_sched.tail_stack_carry = 0;
  call_with_frame(&game::game_main_flow);
  r.native_cycles = g_sched.frame_cycles - before;
  EXPECT_EQ(unwind_active(), 0u);
  dh::State native;
  dh::capture(&native);
  // The unwind leaves the title call's return address on the stack; the
  // interpreter's leave has taken it.
  native.regs.a[7] += 4;

  dh::restore(start);
  g_regs.a[7] -= 4;
  gen::wr32(g_regs.a[7], dh::kReturnAddress);
  const u32 ibefore = g_sched.frame_cycles;
  u32 exit_pc = 0;
  const s32 status = m68k_interp_run_subroutine(0x00366C, &exit_pc);
  r.interp_cycles = g_sched.frame_cycles - ibefore;
  dh::State interp;
  dh::capture(&interp);
  if (status != kInterpDone || exit_pc != dh::kReturnAddress)
    r.difference = "interpreter run did not leave through the title stand-in";
  else
    r.difference = dh::compare(native, interp, false);
  dh::restore(native);
  return r;
}

struct Attempt {
  u32 level;
  s32 continues_left;
  u32 checkpoint;
  bool operator==(const Attempt& o) const {
    return level == o.level && continues_left == o.continues_left && checkpoint == o.checkpoint;
  }
};

std::vector<Attempt> attempts() {
  std::vector<Attempt> out;
  for (u32 i = 0; i < dh::ram32(ff::kPlayCalls); ++i)
    out.push_back({dh::ram32(ff::kLevelLog + 16 * i), s32(dh::ram32(ff::kLevelLog + 16 * i + 4)),
                   dh::ram32(ff::kLevelLog + 16 * i + 8)});
  return out;
}

TEST(FlowMain, PowerOnDefaultsAndTheWaits) {
  // Level 1 completed, then the last life lost and the continue refused:
  // game over, then the title of the next game.
  load_flow(1, {{1, 0, 2, 0, 0}, {1, 1, -1, 0, 0}}, {1});
  const FlowRun r = run_flow();
  EXPECT_EQ(r.difference, "");
  EXPECT_EQ(attempts(), (std::vector<Attempt>{{1, 2, 0}, {2, 2, 0}}));
  EXPECT_EQ(dh::ram32(ff::kFontTileBase), 0x560u);
  EXPECT_EQ(dh::ram32(0xFF5E12), 3u);
  EXPECT_EQ(dh::ram32(0xFF6054), 1u);
  EXPECT_EQ(dh::ram32(0xFF5F02), 1u);
  EXPECT_EQ(dh::ram32(0xFF9112), 1u);
  EXPECT_EQ(dh::ram32(kFirstMask), 0x10u);
  EXPECT_EQ(dh::ram32(kSecondMask), 0x40u);
  // The next game has set its values again before its title.
  EXPECT_EQ(dh::ram32(kLevelNumber), 1u);
  EXPECT_EQ(dh::ram32(kContinuesLeft), 2u);
  EXPECT_EQ(dh::ram32(kTitleCalls), 2u);
  EXPECT_EQ(dh::ram32(kPregameCalls), 1u);
  EXPECT_EQ(dh::ram32(kContinueCalls), 1u);
  EXPECT_EQ(dh::ram32(kGameOverCalls), 1u);
  EXPECT_EQ(dh::ram32(ff::kSetupCalls), 2u);
  // 50 frames before each attempt, 75 before the continue screen, 50 before
  // the game-over screen.
  EXPECT_EQ(dh::ram32(ff::kFrames), 50u + 50u + 75u + 50u);
  // Every attempt starts with no FrameHook and the music stopped.
  EXPECT_EQ(dh::ram32(ff::kFrameHook), 0u);
  EXPECT_EQ(dh::ram32(0xFF9D22), 0u);
  // The font: 86 tiles at $560 and its palette in line 3.
  EXPECT_EQ(dh::ram8(0xFF0020), 0x00u);  // 32-cell mode
}

TEST(FlowMain, DecisionsBetweenAttempts) {
  struct Case {
    const char* name;
    u32 players;  // long at $FF91EE for reset_game_variables
    std::vector<Outcome> outcomes;
    std::vector<u32> answers;
    std::vector<Attempt> played;
    u32 continues, game_overs, endings;
  };
  const Case kCases[] = {
      {"death and other results replay the level; the checkpoint stays",
       0,
       {{1, 1, 1, 0, 2}, {0, 0, 1, 0, 3}, {5, 0, 1, 0, 3}, {1, 0, 1, 0, 1}, {1, 1, -1, 0, 0}},
       {1},
       {{1, 2, 0}, {1, 2, 2}, {1, 2, 3}, {1, 2, 3}, {2, 2, 0}},
       1,
       1,
       0},
      {"accepted continues go on below zero and restart at checkpoint 0",
       0,
       {{1, 1, -1, 0, 3}, {1, 1, -1, 0, 3}, {1, 1, -1, 0, 3}, {1, 1, -1, 0, 3}},
       {0, 0, 0, 1},
       {{1, 2, 0}, {1, 1, 0}, {1, 0, 0}, {1, -1, 0}},
       4,
       1,
       0},
      {"two players: continue only when both are out; game over looks at slot 0",
       1,
       {{1, 1, -1, 2, 0}, {1, 1, 2, -1, 0}, {1, 1, -1, -1, 0}},
       {1},
       {{1, 2, 0}, {1, 2, 0}, {1, 2, 0}},
       1,
       1,
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    load_flow(1, c.outcomes, c.answers);
    dh::set_ram32(kPlayers, c.players);
    const FlowRun r = run_flow();
    EXPECT_EQ(r.difference, "");
    EXPECT_EQ(attempts(), c.played);
    EXPECT_EQ(dh::ram32(kContinueCalls), c.continues);
    EXPECT_EQ(dh::ram32(kGameOverCalls), c.game_overs);
    EXPECT_EQ(dh::ram32(kEndingCalls), c.endings);
    EXPECT_EQ(dh::ram32(ff::kFrames), 50 * u32(c.played.size()) + 75 * c.continues + 50 * c.game_overs);
  }
}

TEST(FlowMain, LevelTwelveLeadsToTheEndingAndTheNextGameStartsAtLevelOne) {
  std::vector<Outcome> outcomes(12, Outcome{1, 0, 2, 0, 0});
  outcomes.push_back({1, 1, -1, 0, 0});  // the second game: out of lives
  load_flow(2, outcomes, {1});
  const FlowRun r = run_flow();
  EXPECT_EQ(r.difference, "");
  const std::vector<Attempt> played = attempts();
  ASSERT_EQ(played.size(), 13u);
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(played[i].level, i + 1);
  EXPECT_EQ(played[12].level, 1u);  // not 2: slot 0's state was set after the ending
  EXPECT_EQ(dh::ram32(kEndingCalls), 1u);
  EXPECT_EQ(dh::ram32(kGameOverCalls), 1u);
  EXPECT_EQ(dh::ram32(kTitleCalls), 3u);
  EXPECT_EQ(dh::ram32(kPregameCalls), 2u);
  EXPECT_EQ(dh::ram32(kSlot0State), 1u);
}

TEST(FlowMain, ButtonLayoutGivesTheActionMasks) {
  struct Case {
    u32 layout, first, second;
  };
  // Masks preset to $AA/$BB show what a layout outside 0-1 leaves alone.
  const Case kCases[] = {{0, 0x10, 0x40}, {1, 0x40, 0x10}, {2, 0xAA, 0xBB}, {0xFFFFFFFF, 0xAA, 0xBB}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.layout);
    load_flow(1, {{1, 1, -1, 0, 0}}, {1});
    dh::set_ram32(kButtonLayout, c.layout);
    dh::set_ram32(kFirstMask, 0xAA);
    dh::set_ram32(kSecondMask, 0xBB);
    const FlowRun r = run_flow();
    EXPECT_EQ(r.difference, "");
    EXPECT_EQ(dh::ram32(kFirstMask), c.first);
    EXPECT_EQ(dh::ram32(kSecondMask), c.second);
  }
}

TEST(FlowMain, ClearsFormAndScoreOfTheCurrentSlotAndTheLevelValues) {
  load_flow(1, {{1, 1, -1, 0, 0}}, {1});
  for (u32 slot = 0; slot < 2; ++slot) {
    dh::set_ram32(0xFF87C6 + 144 * slot + 88, 3);
    dh::set_ram32(0xFF87C6 + 144 * slot + 120, 5000);
  }
  const u32 kCleared[] = {0xFF6000, 0xFF6034, 0xFF9CFA, 0xFF87B6, 0xFF87BA, 0xFF910E, 0xFF9D1A, 0xFF73A8,
                          0xFF911A, 0xFF88E6, 0xFF6030, 0xFF9CF6, 0xFF5F16, 0xFF5FF8, 0xFF5E26};
  for (u32 a : kCleared) dh::set_ram32(a, 0x12345678);
  dh::set_ram32(0xFF99B2, 7);
  dh::set_ram32(0xFF7476, 7);
  const FlowRun r = run_flow();
  EXPECT_EQ(r.difference, "");
  EXPECT_EQ(dh::ram32(0xFF87C6 + 88), 0u);
  EXPECT_EQ(dh::ram32(0xFF87C6 + 120), 0u);
  EXPECT_EQ(dh::ram32(0xFF87C6 + 144 + 88), 3u);
  EXPECT_EQ(dh::ram32(0xFF87C6 + 144 + 120), 5000u);
  for (u32 a : kCleared) EXPECT_EQ(dh::ram32(a), 0u) << std::hex << a;
  EXPECT_EQ(dh::ram32(0xFF99B2), 0u);
  EXPECT_EQ(dh::ram32(0xFF7476), 0u);
}

// $00B076: 200 points per unit of health unless in form 0, 20 per unit of
// time, to player 1's score alone.
TEST(FlowBonus, BonusTableAndCharges) {
  struct Case {
    s32 form, health, timer, score;
    s32 expected;
    u32 cycles;
  };
  const Case kCases[] = {
      {0, 10, 150, 1000, 1000 + 3000, 130},
      {2, 10, 150, 1000, 1000 + 2000 + 3000, 234},
      {1, 0, 0, 7, 7, 234},
      {3, 4, 0, 0, 800, 234},
      {0, 10, 0, 0, 0, 130},
      {1, -1, -1, 0, -220, 234},
      {1, 3, 200, 0x7FFFFFFF, s32(0x7FFFFFFFu + 600u + 4000u), 234},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "form " << c.form << " health " << c.health);
    ff::load(ff::image());
    dh::set_ram32(0xFF881E, u32(c.form));
    dh::set_ram32(0xFF87FE, u32(c.health));
    dh::set_ram32(0xFF87AE, u32(c.timer));
    dh::set_ram32(0xFF883E, u32(c.score));
    dh::set_ram32(0xFF8856 + 120, 1234);  // player 2's score
    const dh::Outcome o = dh::run(0x00B076, &game::add_score_bonus);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native_cycles, c.cycles);
    EXPECT_EQ(s32(dh::ram32(0xFF883E)), c.expected);
    EXPECT_EQ(dh::ram32(0xFF8856 + 120), 1234u);
    EXPECT_EQ(g_regs.d[1], u32(c.timer));
  }
}

}  // namespace
