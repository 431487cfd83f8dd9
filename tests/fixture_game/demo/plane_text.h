// Reading the text a screen printed back from a plane's name table, for the
// tests that play the images: the text printer's tile codes are the same on
// the fixture and the demo image, whatever their art, so the cells read the
// same on both.
#pragma once
#include <string>

#include "game/ram.h"
#include "runtime/bus/machine_record.h"
#include "tests/fixture_game/demo/texts.h"
#include "tests/fixture_game/image/frame_runner.h"

namespace demo {

constexpr u32 kPlaneA = 0xC000, kPlaneB = 0xE000;

inline u16 name_word(u32 plane, u32 col, u32 row) {
  const u32 at = (plane + 2 * (row * 64 + col)) & 0xFFFF;
  return u16(g_machine.vdp.vram[at] << 8 | g_machine.vdp.vram[at + 1]);
}

// A row of a plane's name table as it reads: a font cell as its character,
// a blank cell as a space, any other cell '#'; without the blanks at its end.
inline std::string plane_row(u32 plane, u32 row) {
  const u32 base = fg::ram32(ram::FontTileBase) & 0x7FF;
  std::string out;
  for (u32 col = 0; col < 40; ++col) {
    const u32 tile = name_word(plane, col, row) & 0x7FF;
    out += tile == 0 ? ' ' : tile >= base && tile < base + fg::kTextFontGlyphs ? text_font_char(tile - base) : '#';
  }
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

}  // namespace demo
