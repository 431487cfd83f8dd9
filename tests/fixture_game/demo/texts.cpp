// The demo's words. The screens print them at fixed cells, and two of
// them serve two screens, which decides much of the wording:
// - the options page prints an option's value on its previous one, so the
//   two value texts are padded to one length;
// - the continue screen's second answer is the options page's "off" text,
//   so both read as "NO" (and "on" as "YES");
// - the options page's second button text starts one byte into the
//   continue screen's first answer: the answer is a letter and the button
//   "A", "YA";
// - the level-select screen prints the number one cell into the text it
//   prints after each change, so that text is blanks that clear a second
//   digit;
// - print_lines draws a line from one cell right of its column: the
//   leading blanks centre the captions under their pictures.
#include "tests/fixture_game/demo/texts.h"

#include <string>

#include "tests/fixture_game/demo/demo_game.h"

namespace demo {

using fg::TextForm;

const fg::ScreenText kTexts[] = {
    {0x0B3EF5, TextForm::kLines, "START GAME"},
    {0x0B3F01, TextForm::kLines, "OPTION"},
    {0x0B3F08, TextForm::kLines, "MUSIC"},
    {0x0B3F11, TextForm::kLines, "SOUND"},
    {0x0B3F18, TextForm::kLines, "BUTTONS"},
    {0x0B3F25, TextForm::kLines, "JUMP"},
    {0x0B3F2F, TextForm::kLines, "SHOOT"},
    {0x0B3F38, TextForm::kLines, "PRESS BUTTON C TO RETURN"},
    {0x0B3F53, TextForm::kLines, "YES"},
    {0x0B3F58, TextForm::kLines, "NO "},
    {0x0B3F5D, TextForm::kLines, "B"},
    {0x0B3F60, TextForm::kLines, "CREDITS:"},
    {0x0B3F6B, TextForm::kLines, "CONTINUE?"},
    {0x0B3F78, TextForm::kLines, "2"},
    {0x0B3F7B, TextForm::kLines, "1"},
    {0x0B3F7E, TextForm::kLines, "0"},
    {0x0B3F81, TextForm::kLines, "YA"},  // its tail "A" is the second button text
    {0x0B3F85, TextForm::kLines, "      GAME OVER"},
    {0x0B3F96, TextForm::kLines, "          THE END/   THANK YOU FOR PLAYING!"},
    {0x0B3FFD, TextForm::kLines, "         GET READY!/          LEVEL 1"},
    {0x0B4051, TextForm::kZero, "SELECT LEVEL"},
    {0x0B405E, TextForm::kLines, "          RIGHT OR UP: NEXT/         LEFT OR DOWN: BACK"},
    {0x0B40A6, TextForm::kLines, "      START: PLAY THIS LEVEL"},
    {0x0B40C8, TextForm::kZero, "DRAVO"},
    {0x0B40CF, TextForm::kZero, "   LEVEL"},
    {0x0B40D8, TextForm::kZero, "   "},
};
const u32 kTextCount = sizeof kTexts / sizeof kTexts[0];

u32 text_room(u32 address) {
  constexpr u32 kScrollAndPlaneTable = 0x0B40E4;
  u32 next = kScrollAndPlaneTable;
  for (const fg::ScreenText& t : fg::kScreenTexts)
    if (t.address > address && t.address < next) next = t.address;
  return next - address;
}

void art_texts(fg::FixtureMap* map) {
  for (u32 i = 0; i < kTextCount; ++i) {
    const fg::ScreenText& t = kTexts[i];
    std::vector<u8> bytes;
    for (const char* c = t.text; *c; ++c) bytes.push_back(fg::text_byte(*c));
    bytes.push_back(t.form == TextForm::kLines ? 0x46 : 0x00);
    replace_resized(map, t.address, std::move(bytes), text_room(t.address));
  }
}

}  // namespace demo
