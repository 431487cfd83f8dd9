// Palette lookup: the renderer produces 8-bit indices, the host wants ARGB.
// Indices 0-63 are CRAM colours, 64-127 the same colours shadowed, 128-191
// highlighted, 192 the black bar; 193-255 are never produced here.
#pragma once
#include "runtime/common/types.h"

constexpr int kVdpLinePixels = 512;        // widest line any mode can produce
constexpr int kPaletteBlackBar = 192;      // index of the opaque black bar
constexpr u32 kPaletteOpaqueBlack = 0xFF000000u;

// One rendered line of palette indices and the same line mapped to ARGB.
using IndexLine = u8[kVdpLinePixels];
using ArgbLine = u32[kVdpLinePixels];

struct PaletteTable {
  u32 argb[256];  // alpha 31-24, red 23-16, green 15-8, blue 7-0
};

extern PaletteTable g_palette;

// The VDP's cram_changed callback (VdpCramChangedFn): rebuilds entries
// index, index + 64 and index + 128 from a stored CRAM word. The context is
// unused; an index outside 0-63 leaves the table alone.
void palette_update(void* context, int index, u16 colour);

// out[i] = g_palette.argb[in[i]] for i < width (width clamped to 0..512); the
// same pixels at every vector level.
void palette_map_line(const u8* in, u32* out, int width);
