// Random save/load play through the real runner: sixteen input scripts, each
// generated from its own fixed seed, start level 1 of the fixture game and
// play a few thousand frames of walking, jumps, pauses and Start presses
// with SAVE_STATE and LOAD_STATE over four slots at random moments, under
// the rollback probe. Every run must end with its EXIT 0 (status 0), without
// a dispatch miss, a watchdog, a crash report or a stopped interpreter, the
// probe's digests must agree in every pass, and the rollback self-test near
// the end (after a load, with the game resumed from a file) must pass.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "runtime/common/types.h"
#include "tests/host/support/runner_sandbox.h"

namespace {

constexpr u32 kScripts = 16;
constexpr u32 kFrames = 3000;

// The script of one seed: power-on to level 1, then random pieces until
// kFrames frames are covered.
std::string generate(u32 seed) {
  std::mt19937 rng(seed);
  auto below = [&rng](u32 n) { return u32(rng() % n); };
  std::ostringstream s;
  s << "# generated, seed " << seed << "\n"
    << "WAIT 29\nPRESS START 1\nWAIT 30\nPRESS START 1\nWAIT 105\n";
  u32 frame = 166;
  bool right = false;
  while (frame < kFrames) {
    switch (below(8)) {
      case 0:
      case 1:
        s << (right ? "RELEASE RIGHT\n" : "HOLD RIGHT\n");
        right = !right;
        break;
      case 2: s << "PRESS B " << 1 + below(40) << "\n"; break;
      case 3: s << "PRESS START 2\n"; break;  // pause, or end the pause
      case 4: s << "SAVE_STATE slot" << below(4) << ".bin\n"; break;
      case 5: s << "LOAD_STATE slot" << below(4) << ".bin\n"; break;
      default: break;
    }
    const u32 wait = 1 + below(below(4) == 0 ? 200 : 40);
    s << "WAIT " << wait << "\n";
    frame += wait;
  }
  s << "EXIT 0\n";
  return s.str();
}

class SaveLoadPlay : public ::testing::TestWithParam<u32> {};

TEST_P(SaveLoadPlay, EndsCleanlyAndTheProbeAgrees) {
  RunnerSandbox box("qvl_saveload");
  const std::string copy = "cp '" QVL_FIXTURE_GAME_BIN "' '" + box.path("game.bin") + "'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  const std::string script = generate(0x5A10 + GetParam());
  std::ofstream(box.path("play.txt"), std::ios::binary) << script;
  const int status =
      box.run("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUARVEL_RB_PROBE=20:8 "
              "QUARVEL_RB_SELFTEST=2900 ",
              "--turbo --max-frames 6000 --input-script '" + box.path("play.txt") + "' game.bin");
  const std::string err = box.err();
  EXPECT_EQ(status, 0) << script << err;
  EXPECT_NE(err.find("[input_script] EXIT 0 at frame "), std::string::npos) << err;
  for (const char* bad : {"dispatch miss", "watchdog", "CRASH REPORT", "[RESUME]", "runaway",
                          "DIVERGE", "fatal"})
    EXPECT_EQ(err.find(bad), std::string::npos) << bad << "\n" << script << err;
  const size_t loaded = err.find("[LOAD] loaded ");
  EXPECT_NE(loaded, std::string::npos) << "no load took: " << script << err;
  const size_t selftest = err.find("[rb_selftest] PASS");
  EXPECT_NE(selftest, std::string::npos) << err;
  EXPECT_LT(loaded, selftest) << "the self-test ran before any load";
  static const std::regex re(R"(rb_probe: summary passes=(\d+) divergences=(\d+) asymmetric=(\d+) )");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(err, m, re)) << err;
  EXPECT_GT(std::stoul(m[1]), 10u);
  EXPECT_EQ(m[2], "0");
  EXPECT_EQ(m[3], "0");
}

INSTANTIATE_TEST_SUITE_P(Seeds, SaveLoadPlay, ::testing::Range(0u, kScripts));

}  // namespace
