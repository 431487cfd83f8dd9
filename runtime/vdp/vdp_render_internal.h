// Helpers shared by the plane renderer and the sprite evaluator.
#pragma once
#include <cstring>

#include "runtime/vdp/vdp.h"

namespace vdp_detail {

// Sprite pixels of the current line, by output pixel.
//   pixel: 0 = nothing drawn, else bit 7 priority, bit 6 set, bits 5-0 colour
//          index (palette x 16 + colour). A drawn pixel is what the collision
//          test looks for.
//   ops:   bit 0 a shadow operator fell here, bit 1 a highlight operator.
// The rows have kSpriteSlack bytes on each side so that a sprite hanging
// over an edge is merged whole; `inside` marks the real pixels, and nothing
// outside them is ever set.
constexpr int kSpriteSlack = 32;
constexpr int kSpriteRow = kSpriteSlack + kVdpLinePixels + kSpriteSlack;
struct SpriteLineBuffers {
  alignas(16) u8 pixel_row[kSpriteRow];
  alignas(16) u8 ops_row[kSpriteRow];
  alignas(16) u8 inside_row[kSpriteRow];
  int inside_width;  // width that inside_row currently marks
  // Pixels [lo, hi) of a row may be non-zero; the rest of it is zero.
  int pixel_lo, pixel_hi;
  int ops_lo, ops_hi;
  u8* pixel() { return pixel_row + kSpriteSlack; }
  u8* ops() { return ops_row + kSpriteSlack; }
  u8* inside() { return inside_row + kSpriteSlack; }
};
constexpr u8 kSpritePixelDrawn = 0x40;
constexpr u8 kSpritePixelPriority = 0x80;
constexpr u8 kSpriteOpShadow = 1;
constexpr u8 kSpriteOpHighlight = 2;

extern SpriteLineBuffers g_sprite_buffers;

// Vector kernels (vdp_simd.cpp). The level is picked from the CPU once;
// tests lower it to check every version against the plain model.
constexpr int kSimdPlain = 0;
constexpr int kSimdSse2 = 1;
constexpr int kSimdAvx2 = 2;
constexpr int kSimdAvx512 = 3;  // with byte permutes (VBMI)
constexpr int kSimdTop = kSimdAvx512;
int simd_level();
int simd_set_level(int wanted);  // clamped to what the CPU supports

// One cell of a layer line as gathered from a name table: bits 15-0 hold
// the name word's two bytes in VRAM order (a plain little-endian load, so
// byte-swapped), bits 23-16 the offset of the wanted pattern row (row x 4)
// for an unmirrored cell.
inline u32 cell_entry(const u8* vram, u32 name_address, u32 row_offset) {
  u16 raw;
  std::memcpy(&raw, vram + (name_address & 0xFFFF), 2);
  return raw | row_offset << 16;
}

// Fetches each cell's pattern row (the row mirrored vertically where the
// name word asks; pattern_shift 5 for 32-byte patterns, 6 in interlace
// mode 2) and expands it into eight pixel bytes at out: mirrored
// horizontally where asked, and the name word's priority and palette
// (bit 7, bits 5-4) added to every non-zero pixel.
void simd_expand_cells(const u8* vram, const u32* cells, int tiles, int pattern_shift, u8* out);

// The same for `tiles` consecutive cells of one name-table row: `names`
// points at their name words as stored (big-endian), `row` is the offset
// of the wanted pattern row in an unmirrored cell (row x 4). Reads names
// and writes pixels up to the next multiple of eight tiles (at most
// kRowTilesMax tiles).
constexpr int kRowTilesMax = 72;
void simd_expand_row(const u8* vram, const u8* names, int tiles, u32 row, int pattern_shift,
                     u8* out);

struct CompositeArgs {
  u8* out;
  const u8* a;    // plane A / window layer
  const u8* b;    // plane B layer
  const u8* s;    // sprite pixels
  const u8* ops;  // sprite operators (read under shadow/highlight only)
  u8 backdrop;
  bool shadow_highlight;
};
// Output pixels i0..i1-1 from the layers: the priority order sprite-high,
// A-high, B-high, sprite, A, B, backdrop, then shadow/highlight.
void simd_composite(const CompositeArgs& c, int i0, int i1);

// out[i] = table[in[i]] for i < n: the palette stage. With AVX2, looked up
// by byte shuffles from `planes` while `table` equals planes->argb (planes
// may be null), else gathered eight pixels at a time.
void simd_map_palette(const u8* in, u32* out, int n, const u32* table, const PalettePlanes* planes);

// Cell geometry: 8 x 8 cells of 32-byte patterns, or 8 x 16 cells of 64-byte
// patterns in interlace mode 2.
struct CellGeometry {
  int height;         // 8 or 16
  int shift;          // log2 of height
  int pattern_shift;  // log2 of the pattern size: 5 or 6
};

inline CellGeometry cell_geometry(const VdpState* v) {
  if (vdp_interlace2(v)) return {16, 4, 6};
  return {8, 3, 5};
}

inline u16 vram_word(const u8* vram, u32 address) {
  address &= 0xFFFE;
  return u16(vram[address] << 8 | vram[address + 1]);
}

// The eight pixels of one pattern row as eight bytes in memory order (pixel
// 0 first), each 0-15. `address` must be 4-aligned and below $10000.
inline u64 pattern_row(const u8* vram, u32 address) {
  u32 be;
  std::memcpy(&be, vram + address, 4);
  // be holds the pattern bytes in memory order; spread each byte into a
  // 16-bit lane and split its nibbles so the left pixel comes first.
  u64 x = be;
  x = (x | x << 16) & 0x0000FFFF0000FFFFull;
  x = (x | x << 8) & 0x00FF00FF00FF00FFull;
  return ((x >> 4) & 0x000F000F000F000Full) | ((x & 0x000F000F000F000Full) << 8);
}

// 0x01 in every byte whose pixel is non-zero.
inline u64 opaque_mask(u64 px) {
  return (px | px >> 1 | px >> 2 | px >> 3) & 0x0101010101010101ull;
}

inline u64 reverse_pixels(u64 px) { return __builtin_bswap64(px); }

}  // namespace vdp_detail
