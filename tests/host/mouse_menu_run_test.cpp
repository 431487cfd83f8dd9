// The mouse control of the menus in the real runner on the demo image, driven
// by an input script's MOUSE and CLICK: the pointer on an item's words picks
// that item on the title and options pages and a click acts on it; in a
// level's sub-area (and on its main map) the mouse presses nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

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

TEST(MouseMenuRun, ThePointerOnAnItemsWordsPicksItAndTheMouseLeavesPlayAlone) {
  RunnerSandbox box("qvl_mouse_menu");
  ASSERT_EQ(std::system(("cp '" QVL_DEMO_GAME_BIN "' '" + box.path("demo.bin") + "'").c_str()), 0);
  std::ofstream(box.path("s.txt"), std::ios::binary) << kScript;
  const int status = box.run("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUARVEL_MM_DEBUG=1",
                             "--turbo --max-frames 3000 --input-script s.txt demo.bin");
  const std::string err = box.err();
  EXPECT_EQ(status, 0) << err.substr(err.size() > 3000 ? err.size() - 3000 : 0);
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

}  // namespace
