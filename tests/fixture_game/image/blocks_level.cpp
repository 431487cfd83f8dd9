// The level data: the twelve levels' block and tile-code maps with their
// sub-areas, the tile sources of the level graphics, the palettes of play and
// the ROM table at $0B40E4.
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/level_data.h"

namespace fg {

namespace {

constexpr u32 kMainWidth = 260, kMainHeight = 27;
constexpr u32 kSubWidth = 19, kSubHeight = 15;

// The block word of a cell of a level that is not designed for play: rows
// of background blocks that differ by level, row and column, within the
// smallest background set (216 tiles: blocks 1..54).
u16 plain_block(u32 level, u32 row, u32 col) { return u16(1 + (level * 17 + row * 5 + col * 3) % 50); }

// A sub-area's block map lies right before tile codes, and the spawner's
// window reaches nine rows above a 15-row map into it: its words keep both
// bytes off the codes that spawn objects (5 to 20), so a sub-area holds only
// what its own codes place.
u16 sub_block(u32 level, u32 row, u32 col) {
  const u16 b = plain_block(level, row, col);
  return b >= 5 && b <= 20 ? u16(b + 30) : b;
}

std::vector<u8> block_map(u32 level, u32 width, u32 height, bool sub) {
  std::vector<u8> out;
  for (u32 r = 0; r < height; ++r)
    for (u32 c = 0; c < width; ++c) {
      if (level == 1 && !sub) put_be16(&out, level1_block(r, c));
      else if (sub) put_be16(&out, sub_block(level + 20, r, c));
      else put_be16(&out, plain_block(level, r, c));
    }
  return out;
}

std::vector<u8> code_map(u32 level, u32 width, u32 height, bool sub) {
  std::vector<u8> out;
  for (u32 r = 0; r < height; ++r)
    for (u32 c = 0; c < width; ++c) {
      if (level == 1 && !sub) out.push_back(level1_code(r, c));
      else if (level == 1) out.push_back(level1_sub_code(r, c));
      else out.push_back(plain_code(width, height, r, c));
    }
  return out;
}

std::string hex(u32 v) {
  char s[16];
  std::snprintf(s, sizeof s, "$%06X", v);
  return s;
}

}  // namespace

void blocks_level(FixtureMap* map) {
  // Maps: a level's main maps, and each sub-area map once (several levels
  // share them).
  std::vector<u32> placed;
  auto once = [&](u32 address) {
    for (u32 a : placed)
      if (a == address) return false;
    placed.push_back(address);
    return true;
  };
  for (const LevelMaps& l : kLevelMaps) {
    add_data(map, "level " + std::to_string(l.level) + " block map", l.main_blocks,
             block_map(l.level, kMainWidth, kMainHeight, false));
    add_data(map, "level " + std::to_string(l.level) + " tile codes", l.main_codes,
             code_map(l.level, kMainWidth, kMainHeight, false));
    if (once(l.sub_blocks))
      add_data(map, "sub-area block map " + hex(l.sub_blocks), l.sub_blocks,
               block_map(l.level, kSubWidth, kSubHeight, true));
    if (once(l.sub_codes))
      add_data(map, "sub-area tile codes " + hex(l.sub_codes), l.sub_codes,
               code_map(l.level, kSubWidth, kSubHeight, true));
  }

  for (const TileSource& t : kTileSources) add_tiles(map, t.name, t.address, t.count);
  for (const PaletteSource& p : kPalettes) add_palette(map, p.name, p.address);

  // $0B40E4: the plane buffer's row length and height in tiles, the scroll
  // wrap limits (their low words the scroll offsets), the right walking
  // limit.
  std::vector<u8> table;
  put_be32(&table, kPlaneBufferWidth);
  put_be32(&table, kPlaneBufferHeight);
  put_be32(&table, kScrollWrapX);
  put_be32(&table, kScrollWrapY);
  put_be32(&table, kWalkLimitRight);
  add_data(map, "scroll and plane table", 0x0B40E4, std::move(table));
}

}  // namespace fg
