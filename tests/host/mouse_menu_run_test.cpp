// The mouse control of the menus in the real runner on the demo image, driven
// by an input script's MOUSE and CLICK: the pointer on an item's words picks
// that item on the title and options pages and a click acts on it, while a
// pointer at rest leaves the keys' choice alone; on the other front-end
// screens and in a level's sub-area (and on its main map) the mouse presses
// nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/support/runner_sandbox.h"

#ifndef QVL_DEMO_GAME_BIN
#error "QVL_DEMO_GAME_BIN must name the demo image"
#endif

namespace {

// Work RAM (longs; a word check reads the low word at +2, a byte check the
// low byte at +3): VDP mode register shadow FF0020 (81: 40 cells, 00: 32
// cells), InputHook FF55E6, MenuCursor FF6014, MusicOption FF5F02,
// SfxOption FF9112, ButtonLayoutOption FF6020, LevelTimer FF87AE,
// LevelResult FF601C, MapWidth FF99B6, slot 0's x FF87CE.
// The items' words: title lines 20 and 22 (y 160-167, 176-183), options
// lines 8, 10 and 12 (y 64-71, 80-87, 96-103).
constexpr const char* kScript = R"(WAIT_RAM16 FF55E8 E870
WAIT 10
ASSERT_RAM8 FF0020 81
ASSERT_RAM16 FF6016 0000
# Hovering OPTION's words, then START GAME's, walks the cursor there.
MOUSE 120 177
WAIT 16
ASSERT_RAM16 FF6016 0001
MOUSE 120 167
WAIT 16
ASSERT_RAM16 FF6016 0000
MOUSE 120 160
WAIT 16
ASSERT_RAM16 FF6016 0000
MOUSE 120 183
WAIT 16
ASSERT_RAM16 FF6016 0001
# A click on OPTION opens the options page.
MOUSE 120 180
CLICK
WAIT_RAM8 FF0020 00
WAIT 10
ASSERT_RAM16 FF6016 0000
ASSERT_RAM16 FF5F04 0001
ASSERT_RAM16 FF9114 0001
# MUSIC's words: music off, the sound effects kept.
MOUSE 80 65
CLICK
WAIT 20
ASSERT_RAM16 FF6016 0000
ASSERT_RAM16 FF5F04 0000
ASSERT_RAM16 FF9114 0001
# SOUND's words: the sound effects off, the music kept off.
MOUSE 80 86
CLICK
WAIT 24
ASSERT_RAM16 FF6016 0001
ASSERT_RAM16 FF5F04 0000
ASSERT_RAM16 FF9114 0000
# BUTTONS' words: the cursor goes there; a click changes nothing.
MOUSE 80 99
CLICK
WAIT 24
ASSERT_RAM16 FF6016 0002
ASSERT_RAM16 FF6022 0000
ASSERT_RAM16 FF5F04 0000
ASSERT_RAM16 FF9114 0000
# A right click: back on the title page.
CLICK RIGHT
WAIT_RAM8 FF0020 81
WAIT 10
# A click on START GAME's words: the pre-game picture, whose Start begins
# level 1 (the options page would not).
MOUSE 120 163
CLICK
WAIT_RAM8 FF0020 00
WAIT 30
PRESS START 2
WAIT_RAM16 FF87B0 00C8
WAIT 30
ASSERT_RAM16 FF99B8 0104
# The main map and the sub-area: the pointer on the options page's rows
# and clicks there move nothing.
MOUSE 80 68
CLICK
WAIT 20
WRITE_RAM32 FF601C 2
WAIT_RAM16 FF99B8 0013
WAIT_RAM16 FF601E 0000
WAIT 30
ASSERT_RAM16 FF87D0 0050
MOUSE 80 68
CLICK
WAIT 20
MOUSE 80 84
CLICK
WAIT 20
MOUSE 80 52
CLICK
WAIT 20
ASSERT_RAM16 FF87D0 0050
EXIT 0
)";

// Runs the script on a copy of the demo image in the sandbox, headless and
// unpaced; the runner's exit status (-2 when the image could not be copied).
int run_on_demo(const RunnerSandbox& box, const std::string& script, const std::string& env,
                const std::string& options) {
  if (std::system(("cp '" QVL_DEMO_GAME_BIN "' '" + box.path("demo.bin") + "'").c_str()) != 0) return -2;
  std::ofstream(box.path("s.txt"), std::ios::binary) << script;
  return box.run("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy" + env,
                 "--turbo " + options + " --input-script s.txt demo.bin");
}

// The end of what the runner printed, for a failure's message.
std::string last_lines(const std::string& err) { return err.substr(err.size() > 3000 ? err.size() - 3000 : 0); }

TEST(MouseMenuRun, ThePointerOnAnItemsWordsPicksItAndTheMouseLeavesPlayAlone) {
  RunnerSandbox box("qvl_mouse_menu");
  const int status = run_on_demo(box, kScript, " QUARVEL_MM_DEBUG=1", "--max-frames 3000");
  const std::string err = box.err();
  EXPECT_EQ(status, 0) << last_lines(err);
  EXPECT_NE(err.find("[input_script] EXIT 0 at frame"), std::string::npos);
  EXPECT_EQ(err.find("input_script line"), std::string::npos);  // a failed check

  // The hook's own record of every frame: on the main map (play=200) and in
  // the sub-area (play=8) it never recognises a menu nor presses a button.
  int main_map = 0, sub_area = 0, menus = 0;
  for (const std::string& l : sandbox_lines_of(err)) {
    if (l.rfind("[MM] ", 0) != 0) continue;
    const bool play = l.find(" play=200 ") != std::string::npos || l.find(" play=8 ") != std::string::npos;
    if (l.find(" play=200 ") != std::string::npos) ++main_map;
    if (l.find(" play=8 ") != std::string::npos) ++sub_area;
    if (play) {
      EXPECT_NE(l.find(" active=0 pad=0x0000"), std::string::npos) << l;
    } else if (l.find(" active=1 ") != std::string::npos) {
      ++menus;
    }
  }
  EXPECT_GT(main_map, 30);
  EXPECT_GT(sub_area, 60);
  EXPECT_GT(menus, 100);
}

// The pointer parked on START GAME's words: Down moves the cursor to OPTION
// and it stays there, so Start opens the options page; moving the pointer
// back onto START GAME walks the cursor there again.
constexpr const char* kRestingPointer = R"(WAIT_RAM16 FF55E8 E870
WAIT 10
MOUSE 160 164
WAIT 20
PRESS DOWN 2
WAIT 20
ASSERT_RAM8 FF6017 01
WAIT 60
ASSERT_RAM8 FF6017 01
MOUSE 160 165
WAIT 16
ASSERT_RAM8 FF6017 00
PRESS DOWN 2
WAIT 20
ASSERT_RAM8 FF6017 01
PRESS START 2
WAIT_RAM8 FF0020 00
WAIT 10
ASSERT_RAM16 FF73AE 0560
ASSERT_RAM8 FF6007 00
MOUSE 160 68
WAIT 16
PRESS DOWN 2
WAIT 30
ASSERT_RAM8 FF6017 01
EXIT 0
)";

// Plays a script of checks that ends in EXIT 0: every check passed when the
// run gets there.
void expect_checks_pass(const char* sandbox, const char* script) {
  RunnerSandbox box(sandbox);
  const int status = run_on_demo(box, script, "", "--max-frames 3000");
  const std::string err = box.err();
  EXPECT_EQ(status, 0) << last_lines(err);
  EXPECT_NE(err.find("[input_script] EXIT 0 at frame"), std::string::npos);
}

TEST(MouseMenuRun, APointerAtRestLeavesTheKeysChoiceAlone) {
  expect_checks_pass("qvl_mouse_rest", kRestingPointer);
}

// The pointer left in OPTION's band before power-on: the title page comes up
// on START GAME as the game puts it, and so does the title page the options
// page's C returns to; the pointer picks nothing until it moves.
constexpr const char* kPointerParkedOnOption = R"(MOUSE 160 180
WAIT_RAM16 FF55E8 E870
WAIT 30
ASSERT_RAM8 FF6017 00
PRESS DOWN 2
WAIT 20
ASSERT_RAM8 FF6017 01
PRESS START 2
WAIT_RAM8 FF0020 00
WAIT 30
ASSERT_RAM16 FF73AE 0560
PRESS C 2
WAIT_RAM8 FF0020 81
WAIT 60
ASSERT_RAM8 FF6017 00
MOUSE 160 181
WAIT 16
ASSERT_RAM8 FF6017 01
EXIT 0
)";

TEST(MouseMenuRun, APageThatComesUpUnderARestingPointerKeepsTheGamesCursor) {
  expect_checks_pass("qvl_mouse_parked", kPointerParkedOnOption);
}

// The front end's other screens with the pointer over the title's and the
// options page's rows and clicks of both buttons, against the same play
// without the mouse: every frame is the same. The play: the pre-game picture,
// level 1, the continue screen on each answer (the first, then the second
// attempt), the game-over picture, a new game to level 12, the ending.
// Work RAM (longs): FontTileBase FF73AC ($44C on the continue screen, $560
// elsewhere), MenuValue FF73B0 (the answer), ContinuesLeft FF6044,
// LevelNumber FF9D12, LevelTimer FF87AE, LevelResult FF601C, lives FF8802,
// ScreenExitCode FF87AA.
constexpr const char* kFrontEnd = R"(WAIT_RAM16 FF55E8 E870
WAIT 10
PRESS START 2
WAIT_RAM8 FF0020 00
WAIT 30
#SWEEP
ASSERT_RAM16 FF87AC 0000
PRESS START 2
WAIT_RAM16 FF87B0 00C8
WRITE_RAM32 FF8802 FFFFFFFF
WRITE_RAM32 FF601C 5
WAIT_RAM16 FF87AC 0000
WAIT_RAM16 FF73AE 044C
WAIT 30
ASSERT_RAM16 FF73B2 0000
#SWEEP
ASSERT_RAM16 FF73AE 044C
ASSERT_RAM16 FF73B2 0000
PRESS START 2
WAIT_RAM16 FF6046 0001
WAIT 120
WRITE_RAM32 FF8802 FFFFFFFF
WRITE_RAM32 FF601C 5
WAIT_RAM16 FF87AC 0000
WAIT_RAM16 FF73AE 044C
WAIT 30
PRESS RIGHT 2
WAIT 10
ASSERT_RAM16 FF73B2 0001
#SWEEP
ASSERT_RAM16 FF73AE 044C
PRESS START 2
WAIT_RAM16 FF6046 FFFF
WAIT_RAM16 FF73AE 0560
WAIT 30
#SWEEP
ASSERT_RAM16 FF87AC 0000
PRESS START 2
WAIT_RAM8 FF0020 81
WAIT_RAM16 FF55E8 E870
WAIT 10
ASSERT_RAM16 FF6016 0000
PRESS START 2
WAIT_RAM8 FF0020 00
WAIT 30
PRESS START 2
WAIT_RAM16 FF87B0 00C8
WRITE_RAM32 FF9D12 B
WRITE_RAM32 FF601C 1
WAIT_RAM16 FF9D14 000C
WAIT_RAM16 FF87B0 00C8
WRITE_RAM32 FF601C 1
WAIT_RAM16 FF9D14 000D
WAIT_RAM16 FF87AC 0000
WAIT 30
#SWEEP
ASSERT_RAM8 FF0020 00
ASSERT_RAM16 FF87AC 0000
ASSERT_RAM16 FF9D14 000D
EXIT 0
)";

// The script with each "#SWEEP" line made a sweep of the pointer: onto each
// item row of both menu pages with a left click there, a right click, and
// the pointer parked away from every item; without the mouse, the same
// waits alone.
std::string front_end_script(bool mouse) {
  std::istringstream in(kFrontEnd);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line != "#SWEEP") {
      out += line + "\n";
      continue;
    }
    for (int y : {164, 180, 68, 84, 100}) {
      if (mouse) out += "MOUSE " + std::to_string(y > 120 ? 160 : 100) + " " + std::to_string(y) + "\n";
      out += "WAIT 5\n";
      if (mouse) out += "CLICK\n";
      out += "WAIT 10\n";
    }
    if (mouse) out += "CLICK RIGHT\nMOUSE 100 20\n";
    out += "WAIT 10\n";
  }
  return out;
}

std::vector<std::string> frame_hashes(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : sandbox_lines_of(text))
    if (l.rfind("[FBHASH] ", 0) == 0) out.push_back(l);
  return out;
}

TEST(MouseMenuRun, TheMouseChangesNoFrameOnTheOtherFrontEndScreens) {
  std::vector<std::string> hashes[2];
  for (int mouse = 0; mouse < 2; ++mouse) {
    SCOPED_TRACE(mouse ? "with the mouse" : "without the mouse");
    RunnerSandbox box("qvl_mouse_front_end");
    const int status = run_on_demo(box, front_end_script(mouse != 0), "", "--max-frames 12000 --hash-frames 1");
    const std::string err = box.err();
    ASSERT_EQ(status, 0) << last_lines(err);
    if (mouse) {
      EXPECT_NE(err.find("[input_script] CLICK"), std::string::npos) << "no click was made";
    }
    hashes[mouse] = frame_hashes(box.out() + box.err());
    ASSERT_GT(hashes[mouse].size(), 1500u);
  }
  ASSERT_EQ(hashes[0].size(), hashes[1].size());
  for (size_t i = 0; i < hashes[0].size(); ++i) ASSERT_EQ(hashes[0][i], hashes[1][i]) << "frame " << i + 1;
}

}  // namespace
