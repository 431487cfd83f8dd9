#include "tests/fixture_game/image/playfield.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "game/ram.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "tests/fixture_game/image/frame_runner.h"

namespace fg {

namespace {

constexpr u32 kLevelFrameHook = 0x00DDB4;
constexpr int kStatusBarRow = 22;

int plane_cells(u8 size_bits) { return size_bits == 3 ? 128 : size_bits == 1 ? 64 : 32; }

u16 vram16(u32 address) {
  const VdpState& v = g_machine.vdp;
  return u16(v.vram[address & 0xFFFF] << 8 | v.vram[(address + 1) & 0xFFFF]);
}

u16 rom16(u32 address) {
  if (address + 1 >= g_rom.size) return 0;
  return u16(g_rom.bytes[address] << 8 | g_rom.bytes[address + 1]);
}

// Every tile word the block expansion makes of the map's blocks.
std::set<u16> level_tile_words() {
  std::set<u16> words;
  const u32 map = ram32(ram::BlockMap), width = ram32(ram::MapWidth),
            height = ram32(ram::MapHeight);
  if (width > 1024 || height > 1024) return words;
  for (u32 i = 0; i < width * height; ++i) {
    const u16 b = rom16(map + 2 * i);
    const u16 v = b ? u16(4 * b + 28) : 0;
    for (u16 q = 0; q < 4; ++q) words.insert(u16(v + q));
  }
  return words;
}

}  // namespace

bool in_level_play() {
  return ram32(ram::FrameHook) == kLevelFrameHook && s32(ram32(ram::LevelResult)) <= 0;
}

PlayfieldCheck playfield_check() {
  PlayfieldCheck check;
  const VdpState& v = g_machine.vdp;
  const int width = (v.reg[12] & 1) ? 320 : 256;
  const int cols = plane_cells(v.reg[16] & 3), rows = plane_cells(v.reg[16] >> 4 & 3);
  const u32 plane_b = u32(v.reg[4] & 7) << 13;
  const u32 hscroll = u32(v.reg[13] & 0x3F) << 10;
  const int hmode = v.reg[11] & 3;
  const bool vcolumns = v.reg[11] & 4;
  const int mask_x = cols * 8 - 1, mask_y = rows * 8 - 1, mask_a = mask_y;

  // The playfield ends at the status bar, which the play loop draws from
  // plane-A row 22 down (its first pass draws it whole, so it is missing for
  // the first frames of an attempt: then the lines under it show plane-B
  // rows below the map, as a view at the map's foot does everywhere there).
  const int lines = std::min(224, (kStatusBarRow * 8 - v.vsram[0]) & mask_a);

  // The counters behind the scroll values shown: H = ScrollX - L and
  // V = ScrollY + M (L, M the wrap limits, whose low words are the offsets).
  const s32 wrap_x = s32(u32(rom16(ram::ScrollWrapX)) << 16 | rom16(ram::ScrollWrapX + 2));
  const s32 wrap_y = s32(u32(rom16(ram::ScrollWrapY)) << 16 | rom16(ram::ScrollWrapY + 2));
  const s32 scroll_x = s16(u16(s16(vram16(hscroll + 2)) + wrap_x));
  const s32 scroll_y = s32(s16(u16(v.vsram[1] << 6)) / 64) - wrap_y;
  check.unwrapped =
      scroll_x < -wrap_x || scroll_x > wrap_x || scroll_y < -wrap_y || scroll_y > wrap_y;

  const std::set<u16> words = level_tile_words();
  std::set<std::pair<int, int>> seen;
  for (int y = 0; y < lines; ++y) {
    const int h = s16(vram16(hscroll + u32(hmode == 3 ? y : hmode == 2 ? y & ~7 : 0) * 4 + 2));
    for (int x = 0; x < width; ++x) {
      const u16 vs = vcolumns ? v.vsram[(x >> 4) * 2 + 1] : v.vsram[1];
      const int row = ((y + vs) & mask_y) >> 3, col = ((x - h) & mask_x) >> 3;
      if (!seen.insert({row, col}).second) continue;
      const u16 word = vram16(plane_b + u32(row * cols + col) * 2);
      if (words.count(word)) continue;
      char line[96];
      std::snprintf(line, sizeof line, "plane B cell (%d, %d) at screen (%d, %d): $%04X\n", col,
                    row, x, y, word);
      check.holes += line;
    }
  }
  return check;
}

}  // namespace fg
