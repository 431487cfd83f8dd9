// The README's input-script example done in level play on the demo game:
// the head of scripts/level1.txt (title and pre-game by Start), then HOLD
// RIGHT, WAIT n, SAVE_STATE and EXIT 0 in one step. In level play the save
// has to wait for a point the game can be resumed from; the run's end must
// let it be written, and the file must load in a new run and play on in
// level 1.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/host/support/runner_sandbox.h"

namespace {

std::string level1_head() {
  std::ifstream in(std::string(QVL_E2E_DIR) + "/scripts/level1.txt");
  std::string out, line;
  for (int i = 0; i < 27 && std::getline(in, line); ++i) out += line + "\n";
  return out;
}

class ReadmeExample : public ::testing::TestWithParam<int> {};

TEST_P(ReadmeExample, TheSaveIsWrittenAndLoads) {
  RunnerSandbox box("qvl_readme_save");
  const std::string copy = "cp '" QVL_DEMO_GAME_BIN "' '" + box.path("game.bin") + "'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  const std::string head = level1_head();
  ASSERT_NE(head.find("WAIT 105"), std::string::npos) << head;
  const int n = GetParam();
  std::ofstream(box.path("save.txt")) << head << "HOLD RIGHT\nWAIT " << n
                                      << "\nSAVE_STATE t.bin\nEXIT 0\n";
  const std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ";
  EXPECT_EQ(box.run(env, "--turbo --max-frames 2000 --input-script save.txt game.bin"), 0)
      << box.err();
  const std::string saving = box.err();
  const std::string t = box.path("t.bin");
  const size_t deferred = saving.find("[SAVE] deferred " + t + ": ");
  const size_t saved = saving.find("[SAVE] saved " + t + "\n");
  EXPECT_NE(deferred, std::string::npos) << saving;
  ASSERT_NE(saved, std::string::npos) << saving;
  EXPECT_LT(deferred, saved);
  EXPECT_LT(saved, saving.find("[input_script] exiting per script directive (code=0)")) << saving;

  // In a new run: loaded, in level 1, walking on, with nothing amiss.
  std::ofstream(box.path("load.txt")) << "WAIT 10\nLOAD_STATE t.bin\nWAIT 1\n"
                                         "ASSERT_RAM16 FF9D14 0001\nHOLD RIGHT\nWAIT 120\n"
                                         "ASSERT_RAM16 FF9D14 0001\nSCREENSHOT after.png\nEXIT 0\n";
  EXPECT_EQ(box.run(env, "--turbo --max-frames 2000 --input-script load.txt game.bin"), 0)
      << box.err();
  const std::string loading = box.err();
  EXPECT_NE(loading.find("[LOAD] loaded " + t + "\n"), std::string::npos) << loading;
  for (const char* bad : {"refused", "watchdog", "CRASH REPORT", "[RESUME]", "dispatch miss"})
    EXPECT_EQ(loading.find(bad), std::string::npos) << bad << "\n" << loading;
  EXPECT_EQ(sandbox_read_file(box.path("after.png")).substr(1, 3), "PNG");
}

INSTANTIATE_TEST_SUITE_P(SeveralWaits, ReadmeExample, ::testing::Values(20, 45, 70, 95, 110));

}  // namespace
