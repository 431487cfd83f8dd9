// The front-end screens' data: pictures, palettes, the text font and the
// texts, where the title, continue, picture and level-select screens read
// them.
#pragma once
#include "runtime/common/types.h"
#include "tests/fixture_game/image/level_data.h"

namespace fg {

inline constexpr TileSource kScreenTiles[] = {
    {"title picture", 0x036BB8, 1120},
    {"cursor figure", 0x05A618, 25},
    {"continue picture", 0x05A958, 980},
    {"level-select tiles", 0x0365D8, 46},
    {"pre-game picture", 0x06BC78, 294},
    {"game-over picture", 0x064558, 952},
    {"ending picture", 0x0623F8, 266},
};

inline constexpr PaletteSource kScreenPalettes[] = {
    {"palette title picture", 0x03F7B8},  {"palette cursor figure", 0x05A5F8},
    {"palette continue picture", 0x05A938}, {"palette level select", 0x036B98},
    {"palette pre-game picture", 0x06BC58}, {"palette game-over picture", 0x064538},
    {"palette ending picture", 0x0623D8},
};

// The text font: 86 glyphs drawn like the system font's (fg::glyph_identify
// reads glyph k back), so a printed digit d reads as glyph 67 + d.
constexpr u32 kTextFontAddress = 0x059B38;
constexpr u32 kTextFontGlyphs = 86;

enum class TextForm : u8 {
  kLines,  // print_lines: '/' starts a line, the byte $46 ends the text
  kZero,   // print_text: zero-terminated
};

struct ScreenText {
  u32 address;
  TextForm form;
  const char* text;  // letters are written as the game's letter bytes
};

// Texts in address order. The continue screen's "YES" at $0B3F81 ends in the
// options page's "ES" at $0B3F82: one text is the other's tail.
inline constexpr ScreenText kScreenTexts[] = {
    {0x0B3EF5, TextForm::kLines, "START GAME"},
    {0x0B3F01, TextForm::kLines, "OPTION"},
    {0x0B3F08, TextForm::kLines, "MUSIC"},
    {0x0B3F11, TextForm::kLines, "SOUND"},
    {0x0B3F18, TextForm::kLines, "BUTTONS"},
    {0x0B3F25, TextForm::kLines, "JUMP"},
    {0x0B3F2F, TextForm::kLines, "SHOOT"},
    {0x0B3F38, TextForm::kLines, "PRESS START TO EXIT"},
    {0x0B3F53, TextForm::kLines, "ON"},
    {0x0B3F58, TextForm::kLines, "OFF"},
    {0x0B3F5D, TextForm::kLines, "B"},
    {0x0B3F60, TextForm::kLines, "CONTINUE"},
    {0x0B3F6B, TextForm::kLines, "CREDITS"},
    {0x0B3F78, TextForm::kLines, "2"},
    {0x0B3F7B, TextForm::kLines, "1"},
    {0x0B3F7E, TextForm::kLines, "0"},
    {0x0B3F81, TextForm::kLines, "YES"},  // its tail is the next text
    {0x0B3F85, TextForm::kLines, "GAME OVER"},
    {0x0B3F96, TextForm::kLines, "THE END/THANK YOU FOR PLAYING"},
    {0x0B3FFD, TextForm::kLines, "GET READY/STAGE 1"},
    {0x0B4051, TextForm::kZero, "SELECT LEVEL"},
    {0x0B405E, TextForm::kLines, "RIGHT OR UP: NEXT/LEFT OR DOWN: BACK"},
    {0x0B40A6, TextForm::kLines, "PRESS START"},
    {0x0B40C8, TextForm::kZero, "LEVEL"},
    {0x0B40CF, TextForm::kZero, "NUMBER"},
    {0x0B40D8, TextForm::kZero, "GO TO"},
};
// The text that lies inside "YES": the options page's $0B3F82.
constexpr u32 kSharedTailText = 0x0B3F82;

// The bytes of a text as the printer takes them: A-Z as the game's letters
// $C0-$D9, a-z as $E0-$F9; digits, space and the printer's punctuation as
// they are.
u8 text_byte(char c);

}  // namespace fg
