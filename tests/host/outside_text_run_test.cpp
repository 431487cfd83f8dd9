// Starts the built runner on the demo image with text it did not write
// holding bytes a terminal obeys: an escape sequence, a carriage return, a
// C1 control and a byte of no UTF-8 character, in script paths, options,
// the ROM path, the environment, the settings files and SDL's own texts
// (which quote the environment). Every line naming such text shows it
// escaped, and no such byte reaches the output raw.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/support/runner_sandbox.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_demo);    // declares battery RAM
QVL_FIXTURE_BLOB(host_parked);  // never reaches a point a load can resume from

namespace {

// The text fed in, and as the runner must show it.
const std::string kRaw = "n\x1b[31m\r\xc2\x9bz\xff";
const std::string kShown = "n\\x1b[31m\\r\\xc2\\x9bz\\xff";
// A script token ends at a carriage return, so script directives name
// their files without one.
const std::string kRawNoCr = "n\x1b[31m\xc2\x9bz\xff";
const std::string kShownNoCr = "n\\x1b[31m\\xc2\\x9bz\\xff";

const char* kHeadless = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";

// Single-quoted for the shell, which passes every byte but a quote as it is.
std::string q(const std::string& s) { return "'" + s + "'"; }

// The first raw byte of what was fed in (or of any other control byte but
// a line feed), with its offset, or an empty string when there is none.
std::string first_raw_byte(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(out[i]);
    const bool c1 = b == 0xC2 && i + 1 < out.size() &&
                    static_cast<unsigned char>(out[i + 1]) < 0xA0 &&
                    static_cast<unsigned char>(out[i + 1]) >= 0x80;
    if ((b < 0x20 && b != '\n') || b == 0x7F || b == 0xFF || c1) {
      const std::size_t from = i < 60 ? 0 : i - 60;
      return "byte " + std::to_string(b) + " at " + std::to_string(i) +
             " after: " + out.substr(from, i - from);
    }
  }
  return "";
}

struct Case {
  const char* what;
  std::string env;     // added to the headless drivers
  std::string args;    // the runner's arguments
  std::string script;  // written to s.txt when not empty
  int status;
  std::vector<std::string> lines;  // each printed whole (given dir() for "@")
};

class OutsideText : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string copy = "cp '" QVL_DEMO_GAME_BIN "' '" + box_.path("game.bin") + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
  }

  void write_fixture(const u8* blob, std::size_t size, const std::string& name) {
    FixtureImage img;
    img.put_blob(blob, size);
    ASSERT_TRUE(img.save(box_.path(name)));
  }

  void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      if (!c.script.empty()) std::ofstream(box_.path("s.txt"), std::ios::binary) << c.script;
      const int status =
          box_.run(std::string(kHeadless) + " " + c.env, c.args, "timeout -s KILL 60");
      const std::string out = box_.out() + box_.err();
      EXPECT_EQ(status, c.status) << out;
      for (std::string line : c.lines) {
        for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@'))
          line.replace(at, 1, box_.dir());
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n---\n" << out;
      }
      EXPECT_EQ(first_raw_byte(out), "");
    }
  }

  RunnerSandbox box_{"qvl_outside_text"};
};

TEST_F(OutsideText, ScriptPaths) {
  ASSERT_EQ(mkdir(box_.path(kRawNoCr + "d").c_str(), 0700), 0);
  write_fixture(fixture_host_parked, fixture_host_parked_size, "parked.bin");
  const std::string run = "--turbo --max-frames 200 --input-script s.txt game.bin";
  run_cases({
      {"what the directives write and read",
       "",
       run,
       "WAIT 5\nSCREENSHOT " + kRawNoCr + "s.png\nSAVE_STATE " + kRawNoCr + "t.bin\nDUMP_RAM " +
           kRawNoCr + "r.bin\nDUMP_VRAM " + kRawNoCr + "v.bin\nWAIT 3\nLOAD_STATE " + kRawNoCr +
           "m.bin\nWAIT 3\nEXIT 0\n",
       0,
       {"[SCREENSHOT] wrote @/" + kShownNoCr + "s.png\n",
        "[SAVE] deferred @/" + kShownNoCr + "t.bin: ", "[SAVE] saved @/" + kShownNoCr + "t.bin\n",
        "[RAMDUMP] wrote @/" + kShownNoCr + "r.bin\n",
        "[VRAMDUMP] wrote @/" + kShownNoCr + "v.bin (",
        "[LOAD] empty/missing @/" + kShownNoCr + "m.bin\n"}},
      {"a save loaded back",
       "",
       run,
       "WAIT 5\nSAVE_STATE " + kRawNoCr + "l.bin\nWAIT 3\nLOAD_STATE " + kRawNoCr +
           "l.bin\nWAIT 3\nEXIT 0\n",
       0,
       {"[SAVE] saved @/" + kShownNoCr + "l.bin\n", "[LOAD] loaded @/" + kShownNoCr + "l.bin\n"}},
      {"a save the run ends before the game can give",
       "QUARVEL_FORCE_INTERP=1",
       "--turbo --max-frames 600 --input-script s.txt parked.bin",
       "SAVE_STATE " + kRawNoCr + "n.bin\nEXIT 0\n",
       3,
       {"[SAVE] refused @/" + kShownNoCr +
        "n.bin: the game reached no point a load can resume from within 120 frames"}},
      {"an output that may not be written",
       "",
       run,
       "SAVE_STATE " + kRawNoCr + "d\nWAIT 1\nEXIT 0\n",
       3,
       {"[SAVE] refusing to write @/" + kShownNoCr + "d: it is a directory, not a regular file\n"}},
      {"the script's own path",
       "",
       "--turbo --max-frames 5 --input-script " + q(kRaw + ".txt") + " game.bin",
       "",
       2,
       {"input_script: cannot open '" + kShown + ".txt': "}},
  });
  // The files themselves keep the names they were given.
  for (const char* name : {"s.png", "t.bin", "r.bin", "v.bin"}) {
    struct stat st {};
    EXPECT_EQ(stat(box_.path(kRawNoCr + name).c_str(), &st), 0) << name;
  }
}

TEST_F(OutsideText, Options) {
  ASSERT_EQ(link(box_.path("game.bin").c_str(), box_.path(kRaw + ".wav").c_str()), 0);
  const std::string tail = " --turbo --max-frames 3 game.bin";
  run_cases({
      {"an unknown option",
       "",
       q("--" + kRaw) + tail,
       "",
       0,
       {"[options] unknown option --" + kShown + " ignored (--help lists the options)\n"}},
      {"--port",
       "",
       "--port " + q(kRaw) + tail,
       "",
       0,
       {"[options] --port " + kShown + " is not a port number; ignored\n"}},
      {"--target-fps",
       "",
       "--target-fps " + q(kRaw) + tail,
       "",
       0,
       {"[options] --target-fps " + kShown + " is not a frame rate; ignored\n"}},
      {"--pacing",
       "",
       "--pacing " + q(kRaw) + tail,
       "",
       0,
       {"[pacing] unknown mode '" + kShown + "' \xE2\x80\x94 using compiled default\n"}},
      {"--interlace-display",
       "",
       "--interlace-display " + q(kRaw) + tail,
       "",
       0,
       {"[display] unknown interlace_display=" + kShown + " (use tv|raw); using tv\n"}},
      {"--mem-write-log",
       "",
       "--mem-write-log " + q(kRaw) + tail,
       "",
       0,
       {"[options] --mem-write-log " + kShown + ": \"" + kShown +
        "\" is not an address or a range A-B; ignored\n"}},
      {"--wav",
       "",
       "--wav " + q(kRaw + "a.wav") + tail,
       "",
       0,
       {"[audio] WAV capture started: " + kShown + "a.wav\n"}},
      {"--wav naming the ROM image",
       "",
       "--wav " + q(kRaw + ".wav") + tail,
       "",
       2,
       {"--wav " + kShown + ".wav is the ROM image; refusing to overwrite it\n"}},
      {"--exec-coverage-out",
       "QUARVEL_FORCE_INTERP=1",
       "--exec-coverage-out " + q(kRaw + ".cov") + tail,
       "",
       0,
       {" executed PCs to " + kShown + ".cov\n"}},
  });
}

TEST_F(OutsideText, RomPath) {
  std::ofstream(box_.path(kRaw + "z.bin"), std::ios::binary) << std::string(0x100000, '\0');
  ASSERT_EQ(mkdir(box_.path(kRaw + "d").c_str(), 0700), 0);
  write_fixture(fixture_host_demo, fixture_host_demo_size, kRaw + "s.bin");
  // A path far longer than a line's usual room, though shorter than the
  // longest shown whole: four directories of 220 bytes.
  std::string deep, deep_shown;
  for (int level = 0; level < 4; ++level) {
    for (int i = 0; i < 20; ++i) {
      deep += kRaw;
      deep_shown += kShown;
    }
    ASSERT_EQ(mkdir(box_.path(deep).c_str(), 0700), 0) << level;
    deep += "/";
    deep_shown += "/";
  }
  std::ofstream(box_.path(deep + "z.bin"), std::ios::binary) << std::string(0x100000, '\0');
  run_cases({
      {"a missing image",
       "",
       "--turbo --max-frames 3 " + q(kRaw + ".bin"),
       "",
       1,
       {"fopen: " + kShown + ".bin: No such file or directory\n"}},
      {"an image that cannot be the game",
       "",
       "--turbo --max-frames 3 " + q(kRaw + "z.bin"),
       "",
       0,
       {"[ROM] warning: " + kShown + "z.bin cannot be the game: "}},
      {"such an image with a long path",
       "",
       "--turbo --max-frames 3 " + q(deep + "z.bin"),
       "",
       0,
       {"[ROM] warning: " + deep_shown + "z.bin cannot be the game: "}},
      {"the battery RAM named after the image",
       "QUARVEL_FORCE_INTERP=1",
       "--turbo --max-frames 3 " + q(kRaw + "s.bin"),
       "",
       0,
       {"[SRAM] no save file yet (@/" + kShown + "s.srm) \xE2\x80\x94 starting fresh\n"}},
      {"a directory",
       "",
       "--turbo --max-frames 3 " + q(kRaw + "d"),
       "",
       1,
       {"ROM image " + kShown + "d is a directory, not a regular file\n"}},
  });
}

TEST_F(OutsideText, EnvironmentAndSettings) {
  run_cases({
      {"QUARVEL_SCREEN",
       "QUARVEL_SCREEN=" + q(kRaw),
       "--turbo --max-frames 3 game.bin",
       "",
       0,
       {"[options] QUARVEL_SCREEN=" + kShown + " is not a screen model"}},
      {"QUARVEL_SCREENSHOT_AT_EXIT",
       "QUARVEL_SCREENSHOT_AT_EXIT=" + q(kRaw + ".png"),
       "--turbo --max-frames 3 game.bin",
       "",
       0,
       {"[SCREENSHOT] wrote @/" + kShown + ".png\n"}},
  });
  std::ofstream(box_.path("settings.ini"), std::ios::binary)
      << "[video]\nwindow_scale=" + kRaw + "\n[" + kRaw + "]\n[video]\n" + kRaw +
             "=1\n[input.p1]\n" + kRaw + "=2\n";
  // A port outside the range keeps the command server from starting.
  std::ofstream(box_.path("debug.ini"), std::ios::binary)
      << "port=70000\ntarget_fps=" + kRaw + "\n";
  run_cases({
      {"settings.ini and debug.ini",
       "",
       "--turbo --max-frames 3 game.bin",
       "",
       0,
       {"[settings] settings.ini line 2: [video] window_scale=" + kShown + " is not a whole number",
        "[settings] settings.ini line 3: [" + kShown + "] is not a section",
        "[settings] settings.ini line 5: [video] has no key " + kShown + "; ignored\n",
        "[settings] settings.ini line 7: [input.p1] has no key " + kShown + "; ignored\n",
        "[settings] debug.ini line 2: target_fps=" + kShown + " is not a frame rate; ignored\n"}},
  });
}

// SDL quotes the environment in its own texts: a video driver it does not
// know, an audio file it cannot open.
TEST_F(OutsideText, SdlTexts) {
  run_cases({
      {"SDL_VIDEODRIVER",
       "SDL_VIDEODRIVER=" + q(kRaw),
       "--turbo --max-frames 3 game.bin",
       "",
       1,
       {"SDL_Init: " + kShown + " not available\n"}},
      {"SDL_DISKAUDIOFILE",
       "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + q("no/" + kRaw),
       "--turbo --max-frames 3 game.bin",
       "",
       0,
       {"audio: SDL_OpenAudioDevice failed: Couldn't open no/" + kShown + "\n"}},
  });
  // SDL's texts of failures no headless run meets: a preloaded stand-in
  // (sdl_fail_stand_in.c) makes the named call fail with a text of its own.
  const std::string stand_in = "LD_PRELOAD=" + q(QVL_SDL_FAIL_STAND_IN) + " QVL_SDL_FAIL=";
  const std::string text = "stand-in " + kShown + "\n";
  run_cases({
      {"SDL_CreateWindow", stand_in + "SDL_CreateWindow", "--turbo --max-frames 3 game.bin", "",
       1, {"SDL_CreateWindow: " + text}},
      {"SDL_CreateRenderer", stand_in + "SDL_CreateRenderer", "--turbo --max-frames 3 game.bin",
       "", 1, {"SDL_CreateRenderer: " + text}},
      {"SDL_CreateTexture", stand_in + "SDL_CreateTexture", "--turbo --max-frames 3 game.bin", "",
       1, {"SDL_CreateTexture: " + text}},
      {"SDL_GameControllerOpen", stand_in + "SDL_GameControllerOpen",
       "--turbo --max-frames 3 game.bin", "", 0, {"[gamepad] SDL_GameControllerOpen(0): " + text}},
  });
}

}  // namespace
