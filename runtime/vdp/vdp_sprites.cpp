// Sprite evaluation and drawing into the sprite line buffers.
//
// Walking the linked sprite list for every line would cost up to 80
// dependent table reads per line. Instead the walk is done once into a
// parsed list with per-line buckets, kept together with a copy of the table
// bytes the walk read (a 7-bit link reaches up to 128 entries). Each line
// compares that copy with VRAM before trusting the lists, so any change to
// the table - through the ports, a DMA or a raw state load - rebuilds them
// and the result always equals a fresh walk. The option that lifts the
// per-line limits lives here too: this file reads nothing of the plane
// renderer's, which takes the lines from the buffers of
// vdp_render_internal.h.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/vdp/vdp.h"
#include "runtime/vdp/vdp_render_internal.h"

using namespace vdp_detail;

namespace {

constexpr u32 kSatBytes = 1024;
constexpr int kMaxListed = 80;
constexpr int kBucketLines = 512;

// One listed sprite with everything a line needs precomputed.
struct SpriteEntry {
  int top;         // first output line covered
  int rows;        // height in lines
  int x;           // table X (0 masks later sprites)
  int span;        // width in pixels
  int cells_w;     // width in cells
  int cell_step;   // tile step between screen columns of cells
  int first_cell;  // tile offset of the leftmost screen cell
  u16 tile;
  u8 attr_byte;  // kSpritePixelDrawn | priority | palette x 16
  u8 hflip;
  u8 vflip;
  u8 palette3;  // may hold shadow/highlight operators
};

struct SpriteCache {
  int valid;
  u32 sat_base;
  int interlace2;
  int list_limit;
  u8 raw[kSatBytes];
  u32 used;  // bytes of raw the walk depends on
  int count;
  SpriteEntry entries[kMaxListed];
  u8 bucket_count[kBucketLines];
  u8 bucket[kBucketLines][kMaxListed];
};

SpriteCache g_cache;

// Whether n bytes (a multiple of 8) at a and b are equal. The table is
// compared on every line: a short one inline, as a library call costs more
// than its few words; a long one by the library's wider loop.
inline bool same_bytes(const u8* a, const u8* b, u32 n) {
  if (n > 128) return std::memcmp(a, b, n) == 0;
  u32 i = 0;
  u64 diff = 0;
#if defined(__SSE2__)
  __m128i wide = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    wide =
        _mm_or_si128(wide, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
  }
  diff = u64(_mm_movemask_epi8(_mm_cmpeq_epi8(wide, _mm_setzero_si128())) ^ 0xFFFF);
#endif
  for (; i < n; i += 8) {
    u64 x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    diff |= x ^ y;
  }
  return diff == 0;
}

// Compares the part of the table the last walk read (entries 0 up to the
// highest link it followed) with VRAM.
bool cache_matches(const VdpState* v, u32 base, int interlace2, int list_limit) {
  if (!g_cache.valid || g_cache.sat_base != base || g_cache.interlace2 != interlace2 ||
      g_cache.list_limit != list_limit)
    return false;
  const u32 used = g_cache.used;
  if (base + used <= 0x10000) return same_bytes(g_cache.raw, v->vram + base, used);
  const u32 first = 0x10000 - base;
  return same_bytes(g_cache.raw, v->vram + base, first) &&
         same_bytes(g_cache.raw + first, v->vram, used - first);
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
  c.used = 8;
  int link = 0;
  int visited = 0;
  for (;;) {
    const u8* r = c.raw + link * 8;
    c.used = std::max(c.used, u32(link) * 8 + 8);
    SpriteEntry& e = c.entries[c.count++];
    const int cells_h = (r[2] & 3) + 1;
    const u16 attr = u16(r[4] << 8 | r[5]);
    e.top = ((r[0] << 8 | r[1]) & 0x3FF) - origin;
    e.cells_w = ((r[2] >> 2) & 3) + 1;
    e.rows = cells_h * cell_h;
    e.x = (r[6] << 8 | r[7]) & 0x3FF;
    e.span = e.cells_w * 8;
    e.tile = attr & 0x7FF;
    e.hflip = (attr & 0x0800) != 0;
    e.vflip = (attr & 0x1000) != 0;
    e.palette3 = ((attr >> 13) & 3) == 3;
    e.attr_byte = u8(kSpritePixelDrawn | ((attr >> 8) & 0x80) | ((attr >> 9) & 0x30));
    // Cells run down each column first; a mirrored sprite starts from its
    // rightmost column.
    e.cell_step = e.hflip ? -cells_h : cells_h;
    e.first_cell = e.hflip ? (e.cells_w - 1) * cells_h : 0;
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
  bool vector;  // SSE2 merge allowed
};

#if defined(__SSE2__)
// Merges up to 16 expanded sprite pixels into the line at `at`: opaque
// pixels land where nothing is drawn yet, and an opaque pixel over a drawn
// one is a collision; only pixels inside the line count. `bytes` is 8 or
// 16. Returns the collision mask.
inline __m128i merge_pixels(u8* at, const u8* inside_at, __m128i px, __m128i attr, int bytes) {
  const __m128i zero = _mm_setzero_si128();
  __m128i cur, in;
  if (bytes == 16) {
    cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inside_at));
  } else {
    cur = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    in = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(inside_at));
  }
  const __m128i opaque = _mm_andnot_si128(_mm_cmpeq_epi8(px, zero), in);
  const __m128i free = _mm_cmpeq_epi8(cur, zero);
  const __m128i draw = _mm_and_si128(opaque, free);
  const __m128i out = _mm_or_si128(cur, _mm_and_si128(draw, _mm_or_si128(px, attr)));
  if (bytes == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), out);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), out);
  }
  return _mm_andnot_si128(free, opaque);
}

// The same for a palette-3 sprite under shadow/highlight: colours 14 and
// 15 where nothing is drawn yet become highlight and shadow operators
// instead of pixels. A collision is tested before that choice.
inline __m128i merge_operators(u8* at, u8* ops_at, const u8* inside_at, __m128i px, __m128i attr,
                               int bytes) {
  const __m128i zero = _mm_setzero_si128();
  __m128i cur, in, ops;
  if (bytes == 16) {
    cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inside_at));
    ops = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ops_at));
  } else {
    cur = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    in = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(inside_at));
    ops = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ops_at));
  }
  const __m128i opaque = _mm_andnot_si128(_mm_cmpeq_epi8(px, zero), in);
  const __m128i free = _mm_cmpeq_epi8(cur, zero);
  const __m128i place = _mm_and_si128(opaque, free);
  const __m128i light = _mm_and_si128(place, _mm_cmpeq_epi8(px, _mm_set1_epi8(14)));
  const __m128i dark = _mm_and_si128(place, _mm_cmpeq_epi8(px, _mm_set1_epi8(15)));
  const __m128i draw = _mm_andnot_si128(_mm_or_si128(light, dark), place);
  const __m128i out = _mm_or_si128(cur, _mm_and_si128(draw, _mm_or_si128(px, attr)));
  ops = _mm_or_si128(ops, _mm_or_si128(_mm_and_si128(light, _mm_set1_epi8(kSpriteOpHighlight)),
                                       _mm_and_si128(dark, _mm_set1_epi8(kSpriteOpShadow))));
  if (bytes == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), out);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ops_at), ops);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), out);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(ops_at), ops);
  }
  return _mm_andnot_si128(free, opaque);
}
#endif

// Draws one sprite's row on this line; earlier sprites keep their pixels.
void draw_sprite(const DrawContext& d, const SpriteEntry& e) {
  VdpState* v = d.v;
  u8* pixel = g_sprite_buffers.pixel();
  u8* ops = g_sprite_buffers.ops();
  const int down = d.line - e.top;
  const int r = e.vflip ? e.rows - 1 - down : down;
  const int cell_row = r >> d.cell_shift;
  const u32 fine = u32(r & d.cell_mask) * 4;
  const u8 attr_byte = e.attr_byte;
  const bool operators = d.shadow_highlight && e.palette3;
  const int left = e.x - 128 + d.offset;
  const int span = e.span;
  if (left + span <= 0 || left >= d.width) return;
  SpriteLineBuffers& buf = g_sprite_buffers;
  const int lo = std::max(left, 0), hi = std::min(left + span, d.width);
  buf.pixel_lo = std::min(buf.pixel_lo, lo);
  buf.pixel_hi = std::max(buf.pixel_hi, hi);
  if (operators) {
    buf.ops_lo = std::min(buf.ops_lo, lo);
    buf.ops_hi = std::max(buf.ops_hi, hi);
  }

  // Pattern rows of the sprite's cells on this line, left to right on
  // screen, already mirrored for a flipped sprite.
  const u32 flip_mask = 0u - u32(e.hflip);
  const int tile0 = e.tile + e.first_cell + cell_row;
  auto cell_row_bits = [&](int c) -> u32 {
    if (c >= e.cells_w) return 0;
    const int tile = tile0 + c * e.cell_step;
    const u32 address = ((u32(tile & 0x7FF) << d.pattern_shift) + fine) & 0xFFFF;
    u32 p;
    std::memcpy(&p, v->vram + address, 4);
    // Mirrored: bytes reversed and nibbles swapped. Selected without a
    // branch, since neighbouring sprites flip independently.
    u32 m = __builtin_bswap32(p);
    m = ((m >> 4) & 0x0F0F0F0Fu) | ((m & 0x0F0F0F0Fu) << 4);
    return (p & ~flip_mask) | (m & flip_mask);
  };
  const u32 row0 = cell_row_bits(0), row1 = cell_row_bits(1);
  const u32 row2 = cell_row_bits(2), row3 = cell_row_bits(3);

#if defined(__SSE2__)
  // The slack around the rows takes whatever hangs over an edge.
  if (d.vector) {
    const u8* inside = g_sprite_buffers.inside();
    const __m128i low4 = _mm_set1_epi8(0x0F);
    // Built in registers: a wide load right after narrow stores would stall.
    const __m128i all = _mm_unpacklo_epi64(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(row0)), _mm_cvtsi32_si128(int(row1))),
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(row2)), _mm_cvtsi32_si128(int(row3))));
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(all, 4), low4);
    const __m128i lo = _mm_and_si128(all, low4);
    const __m128i attr = _mm_set1_epi8(char(attr_byte));
    const __m128i left16 = _mm_unpacklo_epi8(hi, lo);
    const __m128i right16 = _mm_unpackhi_epi8(hi, lo);
    const int first = span >= 16 ? 16 : 8;
    __m128i hit;
    if (!operators) {
      hit = merge_pixels(pixel + left, inside + left, left16, attr, first);
      if (span > 16) {
        hit = _mm_or_si128(
            hit, merge_pixels(pixel + left + 16, inside + left + 16, right16, attr, span - 16));
      }
    } else {
      hit = merge_operators(pixel + left, ops + left, inside + left, left16, attr, first);
      if (span > 16) {
        hit = _mm_or_si128(hit, merge_operators(pixel + left + 16, ops + left + 16,
                                                inside + left + 16, right16, attr, span - 16));
      }
    }
    if (_mm_movemask_epi8(hit)) v->sprite_collision = 1;
    return;
  }
#endif

  bool collided = false;
  const u32 rows[4] = {row0, row1, row2, row3};
  for (int c = 0; c < e.cells_w; ++c) {
    const int i0 = left + 8 * c;
    if (i0 >= d.width || i0 + 8 <= 0) continue;
    const u64 px = pattern_row(reinterpret_cast<const u8*>(rows + c), 0);
    if (!px) continue;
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

// Zeroes bytes lo..hi-1 of a sprite row, in whole 16-byte blocks (the
// rows have room for them): a string store of a few hundred bytes costs
// more to start than the stores themselves. Leaves the range empty.
void clear_row(u8* row, int& lo, int& hi) {
  if (hi > lo) {
#if defined(__SSE2__)
    for (int i = lo & ~15; i < hi; i += 16)
      _mm_store_si128(reinterpret_cast<__m128i*>(row + i), _mm_setzero_si128());
#else
    std::memset(row + lo, 0, size_t(hi - lo));
#endif
  }
  lo = kVdpLinePixels;
  hi = 0;
}

}  // namespace

SpriteLineBuffers vdp_detail::g_sprite_buffers;

namespace {
int g_sprite_limit_off;  // 1: no per-line sprite or pixel limit
}  // namespace

int vdp_set_sprite_limit_off(int flag) {
  g_sprite_limit_off = flag ? 1 : 0;
  return g_sprite_limit_off;
}

int vdp_sprite_limit_off() { return g_sprite_limit_off; }

void vdp_sprite_line(VdpState* v, int line, int width, int offset) {
  width = std::clamp(width, 0, kVdpLinePixels);
  SpriteLineBuffers& buf = g_sprite_buffers;
  const bool shadow_highlight = (v->reg[12] & 0x08) != 0;
  // Only what earlier lines drew is cleared: a line without sprites
  // leaves nothing behind. Operators exist (and are read) only under
  // shadow/highlight.
  clear_row(buf.pixel(), buf.pixel_lo, buf.pixel_hi);
  if (shadow_highlight) clear_row(buf.ops(), buf.ops_lo, buf.ops_hi);
  if (buf.inside_width != width) {
    std::memset(buf.inside_row, 0, sizeof(buf.inside_row));
    std::memset(buf.inside(), 0xFF, size_t(width));
    buf.inside_width = width;
  }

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
  d.shadow_highlight = shadow_highlight;
  d.vector = simd_level() >= kSimdSse2;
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
    budget -= e.span;
    if (budget < 1 && limits) {
      v->sprite_overflow = 1;
      return;
    }
  }
}
