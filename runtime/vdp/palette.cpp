/*
 * Keeps the ARGB palette and its byte-plane mirror in step with CRAM writes, and maps rendered
 * index lines to ARGB through both tables. palette_update decodes a CRAM word into three 3-bit
 * components and rewrites the normal, shadow and highlight entries in each table.
 */
#include "runtime/vdp/palette.h"

#include "runtime/vdp/vdp_render_internal.h"

PaletteTable g_palette;

namespace {

// Output level of each 3-bit CRAM component at the three brightnesses.
constexpr u8 kNormal[8] = {0, 49, 87, 119, 146, 174, 206, 255};
constexpr u8 kShadow[8] = {0, 27, 49, 71, 87, 103, 119, 130};
constexpr u8 kHighlight[8] = {130, 146, 157, 174, 190, 206, 228, 255};

constexpr u32 argb_of(const u8* levels, u32 r, u32 g, u32 b) {
  return kPaletteOpaqueBlack | u32(levels[r]) << 16 | u32(levels[g]) << 8 | u32(levels[b]);
}

// Planes of an all-zero CRAM with its black bar; indices 193-255 map to 0
// as in a table nothing has written.
constexpr PalettePlanes initial_planes() {
  PalettePlanes p{};
  for (int i = 0; i < 8; ++i) {
    p.levels[i] = kNormal[i];
    p.levels[8 + i] = kShadow[i];
    p.levels[16 + i] = kHighlight[i];
  }
  // Every CRAM entry starts at component 0, which is black at normal and shadow but level 130 grey
  // when highlighted.
  for (int i = 0; i < 64; ++i) {
    p.argb[i] = argb_of(kNormal, 0, 0, 0);
    p.argb[i + 64] = argb_of(kShadow, 0, 0, 0);
    p.argb[i + 128] = argb_of(kHighlight, 0, 0, 0);
  }
  p.argb[kPaletteBlackBar] = kPaletteOpaqueBlack;
  return p;
}

}  // namespace

PalettePlanes g_palette_planes = initial_planes();

void palette_update(void* /*context*/, int index, u16 colour) {
  if (index < 0 || index > 63) return;
  // Colour 0x0EEE gives r = g = b = 7, so entry index becomes 0xFFFFFFFF.
  const u32 r = (colour >> 1) & 7;
  const u32 g = (colour >> 5) & 7;
  const u32 b = (colour >> 9) & 7;
  g_palette.argb[index] = argb_of(kNormal, r, g, b);
  g_palette.argb[index + 64] = argb_of(kShadow, r, g, b);
  g_palette.argb[index + 128] = argb_of(kHighlight, r, g, b);
  g_palette_planes.red_green[index] = u8(r | g << 4);
  g_palette_planes.blue[index] = u8(b);
  // The plane copy must equal g_palette.argb, or the shuffle lookup is skipped.
  g_palette_planes.argb[index] = g_palette.argb[index];
  g_palette_planes.argb[index + 64] = g_palette.argb[index + 64];
  g_palette_planes.argb[index + 128] = g_palette.argb[index + 128];
}

void palette_map_line(const u8* in, u32* out, int width) {
  // Clamping comes first, so a negative width returns before the lookup.
  if (width > kVdpLinePixels) width = kVdpLinePixels;
  if (width <= 0) return;
  vdp_detail::simd_map_palette(in, out, width, g_palette.argb, &g_palette_planes);
}
