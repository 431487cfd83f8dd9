// The determinism oracle through the whole program: the rollback probe and
// self-test run by the runner on the busy cartridge (interrupts, the Z80,
// both sound chips, DMA) must report no divergence, and the negative control
// must make them fail.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/support/runner_sandbox.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_busy);

namespace {

// Dummy SDL video and audio drivers let the runner start without a display or sound device. The
// trailing space separates these variables from the ones each case appends.
constexpr const char* kEnv = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUARVEL_FORCE_INTERP=1 ";

class ProbeRun : public ::testing::Test {
 protected:
  // Before each test the fixture bytes are written to rom.bin in the sandbox. ASSERT ends the test
  // if the write fails.
  void SetUp() override {
    FixtureImage img;
    img.put_blob(fixture_host_busy, fixture_host_busy_size);
    ASSERT_TRUE(img.save(box_.path("rom.bin")));
  }
  // Returns the runner's exit status; its stderr is read afterwards through box_.err().
  int run(const std::string& env, int frames) {
    return box_.run(kEnv + env, "--turbo --max-frames " + std::to_string(frames) + " rom.bin");
  }
  RunnerSandbox box_{"qvl_probe"};
};

TEST_F(ProbeRun, SixHundredFramesOfProbingFindNoDivergence) {
  // A probe with period 30 and depth 8 over 660 frames must report 21 passes with no divergence or
  // asymmetry, along with a passing self-test at tick 250.
  ASSERT_EQ(run("QUARVEL_RB_PROBE=30:8 QUARVEL_RB_SELFTEST=250", 660), 0) << box_.err();
  const std::string err = box_.err();
  EXPECT_NE(err.find("rb_probe: armed period=30 depth=8 statics=0 stackscan=0\n"), std::string::npos) << err;
  EXPECT_NE(err.find("rb_probe: summary passes=21 divergences=0 asymmetric=0 period=30 depth=8\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("DIVERGE"), std::string::npos) << err;
  EXPECT_NE(err.find("rb_probe: selftest at tick 250\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[rb_selftest] PASS (0 failure(s))\n"), std::string::npos) << err;
  EXPECT_NE(err.find("rb_probe: cost resim "), std::string::npos) << err;
}

TEST_F(ProbeRun, SelfTestPassesAtSeveralTicks) {
  // The self-test runs alone at the first ticks and at an odd one inside 100 frames, and the probe
  // must stay unarmed.
  for (const char* tick : {"0", "1", "97"}) {
    ASSERT_EQ(run(std::string("QUARVEL_RB_SELFTEST=") + tick, 100), 0) << box_.err();
    const std::string err = box_.err();
    EXPECT_NE(err.find(std::string("rb_probe: selftest at tick ") + tick + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[rb_selftest] PASS (0 failure(s))\n"), std::string::npos) << tick << "\n" << err;
    EXPECT_EQ(err.find("rb_probe: armed"), std::string::npos) << err;  // the probe itself stays off
  }
}

TEST_F(ProbeRun, NegativeControlFails) {
  // Skipping the ram section on restore must make the first pass asymmetric and divergent and the
  // self-test fail once. The runner still exits 0, so these failures show only in stderr.
  ASSERT_EQ(run("QUARVEL_RB_PROBE=30:8 QUARVEL_RB_SELFTEST=40 QUARVEL_RB_NEGCTL_SKIP=ram", 200), 0) << box_.err();
  const std::string err = box_.err();
  EXPECT_NE(err.find("[rb_state] NEGATIVE CONTROL: section 'ram' is not restored\n"), std::string::npos) << err;
  EXPECT_NE(err.find("rb_probe: ASYMMETRIC pass=1 "), std::string::npos) << err;
  EXPECT_NE(err.find("rb_probe: DIVERGE pass=1 "), std::string::npos) << err;
  EXPECT_NE(err.find("[rb_selftest] ram      len=65536   flip@32768  load=1 changed=0"), std::string::npos) << err;
  EXPECT_NE(err.find("[rb_selftest] FAIL (1 failure(s))\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("divergences=0"), std::string::npos) << err;
}

}  // namespace
