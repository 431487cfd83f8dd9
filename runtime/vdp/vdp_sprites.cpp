// Sprite evaluation and drawing into the sprite line buffers.
//
// Walking the linked sprite list for every line would cost up to 80
// dependent table reads per line. Instead the walk is done once into a
// parsed list with per-line buckets, kept together with a copy of the 1 KiB
// of VRAM the walk can reach (a 7-bit link addresses 128 entries). Each line
// compares that copy with VRAM before trusting the lists, so any change to
// the table - through the ports, a DMA or a raw state load - rebuilds them
// and the result always equals a fresh walk.
#include <algorithm>
#include <cstring>

#include "runtime/vdp/vdp.h"
#include "runtime/vdp/vdp_render_internal.h"

using namespace vdp_detail;

namespace {

constexpr u32 kSatBytes = 1024;
constexpr int kMaxListed = 80;
constexpr int kBucketLines = 512;

struct SpriteEntry {
  int top;      // first output line covered
  int rows;     // height in lines
  int cells_w;  // width in cells
  int cells_h;  // height in cells
  u16 attr;
  u16 x;
};

struct SpriteCache {
  int valid;
  u32 sat_base;
  int interlace2;
  int list_limit;
  u8 raw[kSatBytes];
  int count;
  SpriteEntry entries[kMaxListed];
  u8 bucket_count[kBucketLines];
  u8 bucket[kBucketLines][kMaxListed];
};

SpriteCache g_cache;

bool cache_matches(const VdpState* v, u32 base, int interlace2, int list_limit) {
  if (!g_cache.valid || g_cache.sat_base != base || g_cache.interlace2 != interlace2 ||
      g_cache.list_limit != list_limit)
    return false;
  if (base + kSatBytes <= 0x10000) return std::memcmp(g_cache.raw, v->vram + base, kSatBytes) == 0;
  const u32 first = 0x10000 - base;
  return std::memcmp(g_cache.raw, v->vram + base, first) == 0 &&
         std::memcmp(g_cache.raw + first, v->vram, kSatBytes - first) == 0;
}

void cache_build(const VdpState* v, u32 base, int interlace2, int list_limit) {
  SpriteCache& c = g_cache;
  if (base + kSatBytes <= 0x10000) {
    std::memcpy(c.raw, v->vram + base, kSatBytes);
  } else {
    const u32 first = 0x10000 - base;
    std::memcpy(c.raw, v->vram + base, first);
    std::memcpy(c.raw + first, v->vram, kSatBytes - first);
  }
  c.sat_base = base;
  c.interlace2 = interlace2;
  c.list_limit = list_limit;
  const int origin = interlace2 ? 256 : 128;
  const int cell_h = interlace2 ? 16 : 8;

  c.count = 0;
  int link = 0;
  int visited = 0;
  for (;;) {
    const u8* r = c.raw + link * 8;
    SpriteEntry& e = c.entries[c.count++];
    e.top = ((r[0] << 8 | r[1]) & 0x3FF) - origin;
    e.cells_w = ((r[2] >> 2) & 3) + 1;
    e.cells_h = (r[2] & 3) + 1;
    e.rows = e.cells_h * cell_h;
    e.attr = u16(r[4] << 8 | r[5]);
    e.x = u16((r[6] << 8 | r[7]) & 0x3FF);
    const int next = r[3] & 0x7F;
    if (next == 0) break;
    if (++visited >= list_limit) break;
    link = next;
  }

  std::memset(c.bucket_count, 0, sizeof(c.bucket_count));
  for (int j = 0; j < c.count; ++j) {
    const SpriteEntry& e = c.entries[j];
    const int l0 = std::max(e.top, 0);
    const int l1 = std::min(e.top + e.rows, kBucketLines);
    for (int l = l0; l < l1; ++l) c.bucket[l][c.bucket_count[l]++] = u8(j);
  }
  c.valid = 1;
}

struct DrawContext {
  VdpState* v;
  int line;
  int width;
  int offset;
  int cell_shift;
  int cell_mask;
  int pattern_shift;
  bool shadow_highlight;
};

// Draws one sprite's row on this line; earlier sprites keep their pixels.
void draw_sprite(const DrawContext& d, const SpriteEntry& e) {
  VdpState* v = d.v;
  u8* pixel = g_vdp_sprite_buffers.pixel;
  u8* ops = g_vdp_sprite_buffers.ops;
  int r = d.line - e.top;
  if (e.attr & 0x1000) r = e.rows - 1 - r;
  const int cell_row = r >> d.cell_shift;
  const int fine = r & d.cell_mask;
  const bool hflip = (e.attr & 0x0800) != 0;
  const int palette = (e.attr >> 13) & 3;
  const u8 attr_byte = u8(kSpritePixelDrawn | ((e.attr >> 8) & 0x80) | (palette << 4));
  const bool operators = d.shadow_highlight && palette == 3;
  const int left = int(e.x) - 128 + d.offset;
  bool collided = false;
  for (int c = 0; c < e.cells_w; ++c) {
    const int i0 = left + 8 * c;
    if (i0 >= d.width || i0 + 8 <= 0) continue;
    const int src_cell = hflip ? e.cells_w - 1 - c : c;
    const u32 tile = (u32(e.attr & 0x7FF) + u32(src_cell * e.cells_h + cell_row)) & 0x7FF;
    const u32 address = ((tile << d.pattern_shift) + u32(fine) * 4) & 0xFFFF;
    u64 px = pattern_row(v->vram, address);
    if (!px) continue;
    if (hflip) px = reverse_pixels(px);
    if (!operators && i0 >= 0 && i0 + 8 <= d.width) {
      const u64 m = opaque_mask(px);
      u64 cur;
      std::memcpy(&cur, pixel + i0, 8);
      const u64 taken = (cur >> 6) & 0x0101010101010101ull;
      if (m & taken) collided = true;
      const u64 draw = m & ~taken;
      if (draw) {
        const u64 sel = draw * 0xFF;
        const u64 val = px | draw * attr_byte;
        cur = (cur & ~sel) | (val & sel);
        std::memcpy(pixel + i0, &cur, 8);
      }
      continue;
    }
    u8 bytes[8];
    std::memcpy(bytes, &px, 8);
    for (int k = 0; k < 8; ++k) {
      const int i = i0 + k;
      const u8 nib = bytes[k];
      if (!nib || i < 0 || i >= d.width) continue;
      if (pixel[i]) {
        collided = true;
        continue;
      }
      if (operators && nib >= 14) {
        // Operators change brightness only: nothing is drawn and later
        // sprites may still draw (and collide) here.
        ops[i] |= nib == 14 ? kSpriteOpHighlight : kSpriteOpShadow;
        continue;
      }
      pixel[i] = u8(attr_byte | nib);
    }
  }
  if (collided) v->sprite_collision = 1;
}

}  // namespace

void vdp_sprite_line(VdpState* v, int line, int width, int offset) {
  width = std::clamp(width, 0, kVdpLinePixels);
  std::memset(g_vdp_sprite_buffers.pixel, 0, size_t(width));
  std::memset(g_vdp_sprite_buffers.ops, 0, size_t(width));

  const bool wide = (v->reg[12] & 1) != 0;
  const int interlace2 = vdp_interlace2(v);
  const int list_limit = wide ? 80 : 64;
  const int line_limit = wide ? 20 : 16;
  const u32 base = (u32(v->reg[5]) * 0x200) & 0xFFFF;
  if (!cache_matches(v, base, interlace2, list_limit)) cache_build(v, base, interlace2, list_limit);

  const u8* order;
  int n;
  u8 scanned[kMaxListed];
  if (line >= 0 && line < kBucketLines) {
    order = g_cache.bucket[line];
    n = g_cache.bucket_count[line];
  } else {
    n = 0;
    for (int j = 0; j < g_cache.count; ++j) {
      const SpriteEntry& e = g_cache.entries[j];
      if (line >= e.top && line < e.top + e.rows) scanned[n++] = u8(j);
    }
    order = scanned;
  }
  if (n == 0) return;

  const CellGeometry cg = cell_geometry(v);
  DrawContext d;
  d.v = v;
  d.line = line;
  d.width = width;
  d.offset = offset;
  d.cell_shift = cg.shift;
  d.cell_mask = cg.height - 1;
  d.pattern_shift = cg.pattern_shift;
  d.shadow_highlight = (v->reg[12] & 0x08) != 0;
  const bool limits = vdp_sprite_limit_off() == 0;

  int budget = width;
  for (int found = 1; found <= n; ++found) {
    const SpriteEntry& e = g_cache.entries[order[found - 1]];
    if (found > line_limit && limits) {
      v->sprite_overflow = 1;
      return;
    }
    // A sprite at X = 0 behind another on this line hides all later ones.
    if (e.x == 0 && found > 1) return;
    draw_sprite(d, e);
    // The budget counts the whole width, clipped or not.
    budget -= e.cells_w * 8;
    if (budget < 1 && limits) {
      v->sprite_overflow = 1;
      return;
    }
  }
}
