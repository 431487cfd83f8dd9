// The rollback probe and self-test as the project's determinism oracle: on a
// machine whose every frame depends on its history they must pass, and the
// negative control (a section skipped at load) must make them fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "persist/rb_probe.h"
#include "persist/rewind.h"
#include "runtime/bus/bus_access.h"
#include "tests/persist/persist_harness.h"

namespace {

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"QUARVEL_RB_PROBE", "QUARVEL_RB_SELFTEST", "QUARVEL_RB_NEGCTL_SKIP",
                          "QUARVEL_RB_PROBE_STATICS", "QUARVEL_RB_PROBE_STACKSCAN"})
      unsetenv(v);
    rb_state_shutdown();
    rb_probe_reset_for_test();
    rb_probe_set_replay(nullptr);
    ph::start();
  }
  void TearDown() override {
    unsetenv("QUARVEL_RB_NEGCTL_SKIP");
    rb_state_shutdown();
    rb_probe_reset_for_test();
  }
  // The host's order around a tick.
  void run(u32 ticks, void (*between)(u32) = nullptr) {
    for (u32 i = 0; i < ticks; ++i) {
      const bool wanted = rb_probe_wanted();
      if (wanted) rb_probe_arm();
      ASSERT_TRUE(ph::tick(i));
      if (wanted) rb_probe();
      if (between) between(i);
    }
  }
};

TEST_F(ProbeTest, SettingsFromTheEnvironment) {
  struct Case {
    const char* text;
    int period, depth;
  } cases[] = {
      {"600", 600, 8}, {"100:32", 100, 32}, {"5:64", 5, 4}, {"10:0", 10, 1}, {"10:99", 10, 9},
      {"1", 1, 1},     {"0", 0, 8},         {"-5", 0, 8},   {"abc", 0, 8},   {"", 0, 8},
      {"99999999999999999999", 2147483647, 8},
  };
  for (const Case& c : cases) {
    setenv("QUARVEL_RB_PROBE", c.text, 1);
    rb_probe_reset_for_test();
    EXPECT_EQ(rb_probe_wanted(), c.period > 0 ? 1 : 0) << c.text;
    EXPECT_EQ(rb_probe_counters().period, c.period) << c.text;
    EXPECT_EQ(rb_probe_counters().depth, c.depth) << c.text;
  }
  unsetenv("QUARVEL_RB_PROBE");
  setenv("QUARVEL_RB_SELFTEST", "0", 1);
  rb_probe_reset_for_test();
  EXPECT_EQ(rb_probe_wanted(), 1);  // the self-test alone wants the hooks
}

TEST_F(ProbeTest, DeterministicRunHasNoDivergence) {
  setenv("QUARVEL_RB_PROBE", "20:8", 1);
  run(620);
  const RbProbeCounters c = rb_probe_counters();
  EXPECT_EQ(c.passes, 30u);
  EXPECT_EQ(c.divergences, 0u);
  EXPECT_EQ(c.asymmetric, 0u);
}

// QUARVEL_RB_PROBE_STACKSCAN=1: each pass reports the game fiber's stack.
TEST_F(ProbeTest, StackScanReportsEveryPass) {
  setenv("QUARVEL_RB_PROBE", "10:4", 1);
  setenv("QUARVEL_RB_PROBE_STACKSCAN", "1", 1);
  testing::internal::CaptureStderr();
  run(45);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("rb_probe: armed period=10 depth=4 statics=0 stackscan=1\n"),
            std::string::npos)
      << err;
  ASSERT_EQ(rb_probe_counters().passes, 4u);
  for (u32 pass = 1; pass <= 4; ++pass) {
    const std::string head = "rb_probe: stackscan pass=" + std::to_string(pass) + " words=";
    const std::size_t at = err.find(head);
    ASSERT_NE(at, std::string::npos) << head << "\n" << err;
    // The game fiber is suspended inside its frame: its stack holds words.
    EXPECT_GT(std::strtoul(err.c_str() + at + head.size(), nullptr, 10), 0u) << err;
  }
  EXPECT_EQ(err.find("rb_probe: stackscan pass=5"), std::string::npos) << err;
}

TEST_F(ProbeTest, PeriodOneProbesEveryTick) {
  setenv("QUARVEL_RB_PROBE", "1", 1);
  run(40);
  EXPECT_EQ(rb_probe_counters().passes, 39u);
  EXPECT_EQ(rb_probe_counters().divergences, 0u);
}

TEST_F(ProbeTest, NegativeControlMakesEveryPassFail) {
  setenv("QUARVEL_RB_PROBE", "10:4", 1);
  setenv("QUARVEL_RB_NEGCTL_SKIP", "ram", 1);
  run(105);
  const RbProbeCounters c = rb_probe_counters();
  EXPECT_EQ(c.passes, 10u);
  // With work RAM left as the live run ended, the restore is asymmetric and
  // the replay cannot follow the recorded digests.
  EXPECT_EQ(c.asymmetric, 10u);
  EXPECT_EQ(c.divergences, 10u);
}

TEST_F(ProbeTest, OutsideChangesCancelThePassInsteadOfReportingDivergence) {
  setenv("QUARVEL_RB_PROBE", "10:4", 1);
  // A poke of work RAM while a pass records (a command-server or script
  // write) would make the replay differ: the pass is dropped.
  run(60, [](u32 i) {
    if (i == 12 || i == 32) mem_poke8(0xFF0200, u8(i));
  });
  const RbProbeCounters c = rb_probe_counters();
  EXPECT_EQ(c.cancelled, 2u);
  EXPECT_EQ(c.passes, 3u);
  EXPECT_EQ(c.divergences, 0u);
}

TEST_F(ProbeTest, SelfTestPassesAndLeavesTheMachineAtTheSnapshot) {
  run(30);
  const StateDigest before = ph::digest();
  EXPECT_EQ(rb_selftest(), 0);
  EXPECT_TRUE(ph::same(ph::digest(), before)) << ph::differing(ph::digest(), before);
  // The machine still runs as before.
  run(5);
}

TEST_F(ProbeTest, SelfTestFailsWhenASectionIsNotRestored) {
  run(30);
  setenv("QUARVEL_RB_NEGCTL_SKIP", "ram", 1);
  rb_state_shutdown();
  EXPECT_GE(rb_selftest(), 1);
}

}  // namespace
