// Starts the built runner on inputs it must not take without a word: option
// and settings values that are no values of theirs, script operands that are
// no operands, an image that cannot be the game, and no display at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/rom_file.h"
#include "tests/host/support/runner_sandbox.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_demo);

namespace {

const char* kHeadless = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUARVEL_FORCE_INTERP=1";
// No display and no driver asked for: what a plain terminal session without
// a desktop looks like.
const char* kNoDisplay =
    "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy QUARVEL_FORCE_INTERP=1";
const char* kNoDisplayLine =
    "[VIDEO] no display: SDL's offscreen video driver shows the window to nobody; run with a "
    "display (DISPLAY or WAYLAND_DISPLAY), under xvfb-run, or headless with SDL_VIDEODRIVER=dummy\n";

class StartupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    FixtureImage img;
    img.put_blob(fixture_host_demo, fixture_host_demo_size);
    ASSERT_TRUE(img.save(box_.path("rom.bin")));
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(box_.path(name), std::ios::binary) << text;
  }
  // A run that would otherwise never end is killed after a minute (status -1
  // or 137), which no case expects.
  int run(const std::string& env, const std::string& args) {
    const int status = box_.run(env, args, "timeout -s KILL 60");
    err_ = box_.err();
    return status;
  }
  bool has(const std::string& text) const { return err_.find(text) != std::string::npos; }

  RunnerSandbox box_{"qvl_startup"};
  std::string err_;
};

TEST_F(StartupRun, WithoutADisplayStartUpEndsWithOne) {
  for (const char* args : {"--max-frames 5 rom.bin", "--turbo --max-frames 5 rom.bin", "--benchmark 5 rom.bin"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(run(kNoDisplay, args), 1) << err_;
    EXPECT_TRUE(has(kNoDisplayLine)) << err_;
    EXPECT_FALSE(has("[VIDEO] window")) << err_;
    EXPECT_FALSE(has("[DONE]")) << err_;
  }
  // A driver that draws nowhere is fine when it was asked for: headless
  // tests, benchmarks and captures run that way.
  for (const char* driver : {"dummy", "offscreen"}) {
    SCOPED_TRACE(driver);
    EXPECT_EQ(run(std::string(kNoDisplay) + " SDL_VIDEODRIVER=" + driver, "--max-frames 5 rom.bin"), 0) << err_;
    EXPECT_FALSE(has("[VIDEO] no display")) << err_;
    EXPECT_TRUE(has("[DONE] 5 frames completed\n")) << err_;
  }
}

TEST_F(StartupRun, BadOptionAndSettingsValuesAreNamedAndTheRunGoesOn) {
  write("settings.ini", "[video]\nwindow_scale=3x\nfullscreen=-1\n[audio]\nvolume=500\n");
  EXPECT_EQ(run(kHeadless, "--port 0 --script-start abc --hash-frames abc --hash-on-mode --max-frames 3 rom.bin"), 0)
      << err_;
  for (const char* line : {
           "[options] --port 0 is not a port number; ignored\n",
           "[options] --script-start abc is not a frame number; ignored\n",
           "[options] --hash-frames abc is not a frame interval; ignored\n",
           "[options] --hash-on-mode needs the game-mode address, which this game does not name; no "
           "mode hashes\n",
           "[settings] settings.ini line 2: [video] window_scale=3x is not a whole number (1..8); 3 is "
           "used\n",
           "[settings] settings.ini line 3: [video] fullscreen=-1 is outside 0..2; 0 is used\n",
           "[settings] settings.ini line 5: [audio] volume=500 is outside 0..100; 100 is used\n",
       })
    EXPECT_TRUE(has(line)) << line << err_;
  // The values as they are used: scale 3 (the number the value starts
  // with), windowed.
  EXPECT_TRUE(has("[VIDEO] window 960x672 (native)\n")) << err_;
  EXPECT_FALSE(has("[FBHASH]")) << err_;
  EXPECT_TRUE(has("[DONE] 3 frames completed\n")) << err_;
}

TEST_F(StartupRun, BadScriptOperandsEndStartUpWithTwo) {
  const struct {
    const char* script;
    const char* line;
  } cases[] = {
      {"WAIT 2\nCLICK middle\nEXIT 0\n",
       "input_script: parse error at line 2: CLICK middle (CLICK takes LEFT or RIGHT)\n"},
      {"# wait for ever?\nWAIT -1\n", "input_script: parse error at line 2: WAIT -1 (a frame count cannot be negative)\n"},
      {"PRESS START 2\n\nWRITE_RAM8 FF0000 1FF\n",
       "input_script: parse error at line 3: WRITE_RAM8 FF0000 1FF (value 1FF does not fit 8 bits)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    write("s.txt", c.script);
    EXPECT_EQ(run(kHeadless, "--max-frames 5 --input-script s.txt rom.bin"), 2) << err_;
    EXPECT_TRUE(has(c.line)) << err_;
    EXPECT_FALSE(has("[VIDEO] window")) << err_;
  }
  // The same script with a good operand runs.
  write("s.txt", "WAIT 2\nCLICK left\nEXIT 4\n");
  EXPECT_EQ(run(kHeadless, "--max-frames 5 --input-script s.txt rom.bin"), 4) << err_;
  EXPECT_TRUE(has("[input_script] CLICK LEFT at frame 3\n")) << err_;
}

std::vector<u8> file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

u32 reset_vector(const std::vector<u8>& b) {
  return b.size() < 8 ? ~0u : (u32(b[4]) << 24) | (u32(b[5]) << 16) | (u32(b[6]) << 8) | b[7];
}

TEST_F(StartupRun, AnImageThatCannotBeTheGameIsNamedAndStillRuns) {
  // Our own images of the game start where the game does.
  for (const char* path : {QVL_FIXTURE_GAME_BIN, QVL_DEMO_GAME_BIN}) {
    const std::vector<u8> image = file_bytes(path);
    ASSERT_EQ(image.size(), 0x100000u) << path;
    EXPECT_EQ(reset_vector(image), kGameResetAddress) << path;
  }
  const std::string copy = "cp '" QVL_FIXTURE_GAME_BIN "' '" + box_.path("game.bin") + "'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  EXPECT_EQ(run("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", "--turbo --max-frames 5 game.bin"), 0) << err_;
  EXPECT_FALSE(has("[ROM] warning")) << err_;

  // A 1 MiB file of zeros passes the size check: named, then run.
  std::ofstream(box_.path("zeros.bin"), std::ios::binary) << std::string(0x100000, '\0');
  EXPECT_EQ(run("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", "--turbo --max-frames 5 zeros.bin"), 0) << err_;
  EXPECT_TRUE(has("[ROM] warning: zeros.bin cannot be the game: its reset vector (the long at $000004) is "
                  "$00000000, not the game's reset routine $000200; running it anyway\n"))
      << err_;
  EXPECT_TRUE(has("[DONE] 5 frames completed\n")) << err_;
}

}  // namespace
