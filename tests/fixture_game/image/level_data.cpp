#include "tests/fixture_game/image/level_data.h"

namespace fg {

u16 level1_block(u32 row, u32 col) { return u16(1 + (row * 7 + col * 3) % 140); }

u8 level1_code(u32 row, u32 col) {
  for (const Level1Feature& f : kLevel1Features)
    if (row >= f.row && row < f.row + f.rows && col >= f.col && col < f.col + f.cols) return f.code;
  return 0;
}

u8 plain_code(u32 width, u32 height, u32 row, u32 col) {
  if (row + 1 != height) return 0;
  // A sub-area's floor has a code-4 stretch that leads back to the level.
  if (width == 19 && (col == 15 || col == 16)) return 4;
  return 1;
}

u8 level1_sub_code(u32 row, u32 col) {
  if (row + 1 == 15 && (col == 2 || col == 3)) return 4;
  return plain_code(19, 15, row, col);
}

}  // namespace fg
