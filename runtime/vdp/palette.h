// Palette lookup: the renderer produces 8-bit indices, the host wants ARGB.
// Indices 0-63 are CRAM colours, 64-127 the same colours shadowed, 128-191
// highlighted, 192 the black bar; 193-255 are never produced here.
#pragma once
#include "runtime/common/types.h"

constexpr int kVdpLinePixels = 512;    // widest line any mode can produce
constexpr int kPaletteBlackBar = 192;  // index of the opaque black bar
constexpr u32 kPaletteOpaqueBlack = 0xFF000000u;

// One rendered line of palette indices and the same line mapped to ARGB.
using IndexLine = u8[kVdpLinePixels];
using ArgbLine = u32[kVdpLinePixels];

struct PaletteTable {
  u32 argb[256];  // alpha 31-24, red 23-16, green 15-8, blue 7-0
};

extern PaletteTable g_palette;

// The same colours split into byte planes for a lookup by byte shuffles:
// stage one takes an index's colour (bits 5-0) to its CRAM components,
// stage two takes a component and the index's brightness (bits 7-6) to the
// output level. Kept by palette_update beside g_palette; `argb` is the
// table the planes reproduce, and the shuffle lookup is used only while
// g_palette.argb still equals it (anything else writing the table falls
// back to the plain lookup).
struct PalettePlanes {
  u8 red_green[64];  // red component in bits 2-0, green in bits 6-4
  u8 blue[64];       // blue component in bits 2-0
  u8 levels[32];     // brightness x 8 + component; brightness 3 is all 0
  u32 argb[256];
};

extern PalettePlanes g_palette_planes;

// The VDP's cram_changed callback (VdpCramChangedFn): rebuilds entries
// index, index + 64 and index + 128 from a stored CRAM word. The context is
// unused; an index outside 0-63 leaves the table alone.
void palette_update(void* context, int index, u16 colour);

// out[i] = g_palette.argb[in[i]] for i < width (width clamped to 0..512); the
// same pixels at every vector level.
void palette_map_line(const u8* in, u32* out, int width);
