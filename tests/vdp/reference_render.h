// A deliberately plain model of one rendered line: every pixel fetched on
// its own, the sprite list walked entry by entry, the six sprite arrays and
// the priority table spelled out row by row. The fast renderer must produce
// the same indices and status flags for any state.
#pragma once
#include <algorithm>
#include <cstring>

#include "runtime/vdp/vdp.h"

namespace vdpref {

// Switches for the model. extra is clamped in render_line, and min_width pads the line with bars
// split between both sides. black_bars fills those bars with index 192 instead of the backdrop.
// plane_b_diag makes plane B use the first H-scroll entry and remaps pixels in plane B's column 0.
// limit_off drops the sprite count and pixel limits.
struct Options {
  int extra = 0;
  int min_width = 0;
  int black_bars = 0;
  int plane_b_diag = 0;
  int limit_off = 0;
};

// Per-pixel sprite results, indexed by output position. written marks a pixel already taken by an
// earlier sprite in the list. shadow and highlight mark the palette-3 operator colours, which set
// no colour.
struct Sprites {
  u8 colour[512], opaque[512], priority[512], shadow[512], highlight[512], written[512];
};

// Addresses wrap to 64 KB. A word is big-endian and each byte wraps on its own, so a word at $FFFF
// takes its low byte from $0000.
inline int vram_byte(const VdpState* v, u32 a) { return v->vram[a & 0xFFFF]; }
inline int vram_word(const VdpState* v, u32 a) {
  return vram_byte(v, a) << 8 | vram_byte(v, a + 1);
}
// Plane size code to cells: 1 is 64, 3 is 128, and 0 or 2 give 32.
inline int cells(int code) { return code == 1 ? 64 : code == 3 ? 128 : 32; }

// Walks the sprite link list from register 5 * $200, eight bytes per entry. Each sprite covering
// the line is drawn into s at x - 128 + offset. Earlier sprites keep their pixels; later ones only
// raise the collision flag.
inline void sprite_line(VdpState* v, int line, int width, int offset, const Options& o,
                        Sprites& s) {
  for (int i = 0; i < width; ++i) s.opaque[i] = s.shadow[i] = s.highlight[i] = s.written[i] = 0;
  // Double interlace: cells are 16 rows, patterns are 64 bytes, and Y counts from 256 instead of
  // 128.
  const bool il2 = (v->reg[12] & 6) == 6;
  const bool wide = v->reg[12] & 1;
  const int ch = il2 ? 16 : 8, cshift = il2 ? 4 : 3, psize = il2 ? 64 : 32;
  const int origin = il2 ? 256 : 128;
  // The per-line count limit is 20 when wide and 16 otherwise, and the pixel budget is the width
  // passed in. The walk stops after 80 or 64 entries, which also ends a list whose links loop.
  const int per_line = wide ? 20 : 16, list_limit = wide ? 80 : 64;
  int budget = width, found = 0, visited = 0, link = 0;
  for (;;) {
    const u32 e = u32(v->reg[5]) * 0x200 + u32(link) * 8;
    const int y = vram_word(v, e) & 0x3FF;
    // In the size byte, bits 3-2 are width - 1 and bits 1-0 are height - 1, in cells. For example,
    // $09 gives 3 by 2 cells, 24 by 16 pixels.
    const int hs = (vram_byte(v, e + 2) >> 2) & 3, vs = vram_byte(v, e + 2) & 3;
    const int next = vram_byte(v, e + 3) & 0x7F;
    const int attr = vram_word(v, e + 4);
    const int x = vram_word(v, e + 6) & 0x3FF;
    const int top = y - origin, rows = (vs + 1) * ch, columns = (hs + 1) * 8;
    if (top <= line && line < top + rows) {
      ++found;
      // The 17th or 21st sprite on the line sets overflow before it is drawn and ends the scan.
      if (found > per_line && !o.limit_off) {
        v->sprite_overflow = 1;
        return;
      }
      // A sprite at X 0 that is not the first found on the line ends the scan without drawing; it
      // still counted toward found.
      if (x == 0 && found > 1) return;
      int r = line - top;
      if (attr & 0x1000) r = top + rows - 1 - line;
      const int cell_row = r >> cshift, fine = r & (ch - 1);
      const int pal = (attr >> 13) & 3;
      for (int k = 0; k < columns; ++k) {
        const int i = x - 128 + offset + k;
        if (i < 0 || i >= width) continue;
        const int sx = (attr & 0x0800) ? columns - 1 - k : k;
        // Cells run down columns: each cell column sx >> 3 skips vs + 1 tiles. In a 3 by 2 sprite,
        // pixel column 9 on cell row 1 uses tile base + 1 * 2 + 1.
        const int tile = ((attr & 0x7FF) + (sx >> 3) * (vs + 1) + cell_row) & 0x7FF;
        const int byte = vram_byte(v, u32(tile * psize + fine * 4 + ((sx & 7) >> 1)));
        const int nib = (sx & 1) ? byte & 15 : byte >> 4;
        if (nib == 0) continue;
        // Operator colours are only considered on unwritten pixels, and they never mark a pixel
        // written.
        if (s.written[i]) {
          v->sprite_collision = 1;
        } else if ((v->reg[12] & 8) && pal == 3 && nib == 14) {
          s.highlight[i] = 1;
        } else if ((v->reg[12] & 8) && pal == 3 && nib == 15) {
          s.shadow[i] = 1;
        } else {
          s.colour[i] = u8(pal * 16 + nib);
          s.opaque[i] = 1;
          s.priority[i] = attr >> 15;
          s.written[i] = 1;
        }
      }
      // The budget is charged the sprite's full width, including columns clipped off the line.
      // Once the budget drops below 1, the line overflows.
      budget -= columns;
      if (budget < 1 && !o.limit_off) {
        v->sprite_overflow = 1;
        return;
      }
    }
    if (next == 0) return;
    if (++visited >= list_limit) return;
    link = next;
  }
}

// Index and priority of one plane pixel; opaque false for colour 0.
struct LayerPixel {
  bool opaque, priority;
  int index;
};

// Name word bits: 0-10 pattern, 11 and 12 horizontal and vertical flip, 13-14 palette, 15
// priority. Each pattern byte holds two pixels, the even one in the high nibble. Colour 0 still
// yields palette * 16 as index, but opaque is false.
inline LayerPixel plane_pixel(const VdpState* v, u32 name_addr, int column, int row, int ch,
                              int psize) {
  const int n = vram_word(v, name_addr & 0xFFFF);
  int px = column & 7, py = row & (ch - 1);
  if (n & 0x0800) px ^= 7;
  if (n & 0x1000) py ^= ch - 1;
  const int byte = vram_byte(v, u32((n & 0x7FF) * psize + py * 4 + (px >> 1)));
  const int nib = (px & 1) ? byte & 15 : byte >> 4;
  return {nib != 0, (n & 0x8000) != 0, ((n >> 13) & 3) * 16 + nib};
}

// Returns the output width O. W is 320 or 256 active pixels, and E is extra per side clamped to
// (512 - W) / 2. A = W + 2E, and O pads A to min_width with P bars on the left: W 256, E 0,
// min_width 320 gives A 256, O 320, P 32.
inline int render_line(VdpState* v, int line, u8* out, const Options& o) {
  const int W = (v->reg[12] & 1) ? 320 : 256;
  const int E = std::min(std::max(o.extra, 0), (512 - W) / 2);
  const int A = W + 2 * E, O = std::max(A, o.min_width), P = (O - A) / 2;
  const int backdrop = v->reg[7] & 0x3F;
  const int bar = o.black_bars ? 192 : backdrop;
  for (int i = 0; i < P; ++i) out[i] = u8(bar);
  for (int i = P + A; i < O; ++i) out[i] = u8(bar);
  // With the display off, the active area is backdrop and there is no sprite scan, so the status
  // flags stay as they were.
  if (!(v->reg[1] & 0x40)) {
    for (int i = P; i < P + A; ++i) out[i] = u8(backdrop);
    return O;
  }
  const bool il2 = (v->reg[12] & 6) == 6;
  const int ch = il2 ? 16 : 8, cshift = il2 ? 4 : 3, psize = il2 ? 64 : 32;
  const int L = il2 ? line >> 1 : line;
  const int PW = cells(v->reg[16] & 3), PH = cells((v->reg[16] >> 4) & 3);
  const int HM = PW * 8 - 1, VM = PH * ch - 1;
  const int mode = v->reg[11] & 3;
  // H-scroll entry: mode 0 uses entry 0 for every line, mode 2 one per eight lines, and modes 1
  // and 3 one per line. Each entry is four bytes, plane A's word then plane B's.
  const int index = mode == 0 ? 0 : mode == 2 ? (L & ~7) : L;
  const u32 hbase = u32(v->reg[13]) * 0x400;
  const int HS_A = vram_word(v, hbase + u32(index) * 4) & 0x3FF;
  const int HS_B = vram_word(v, hbase + u32(o.plane_b_diag ? 0 : index) * 4 + 2) & 0x3FF;
  // Register 17 counts 16-pixel steps and register 18 counts 8-line steps. Bit 7 of each puts the
  // window right of or below the edge. A pixel is window if its line is inside vertically or its
  // column is inside horizontally.
  const int WH = (v->reg[17] & 0x1F) * 16, WV = (v->reg[18] & 0x1F) * 8;
  const bool winV = (v->reg[18] & 0x80) ? L >= WV : L < WV;
  Sprites s;
  sprite_line(v, line, O, P + E, o, s);
  for (int x = -E; x < W + E; ++x) {
    const int i = P + E + x;
    int VS_A = v->vsram[0], VS_B = v->vsram[1];
    // Two-cell vertical scroll: 16-pixel column k reads the VSRAM pair 2k and 2k + 1. Extra
    // columns clamp to the first or last column.
    if (v->reg[11] & 4) {
      const int k = std::min(std::max(x, 0), W - 1) >> 4;
      VS_A = v->vsram[(2 * k) % 40];
      VS_B = v->vsram[(2 * k + 1) % 40];
    }
    LayerPixel a;
    const bool window = x >= 0 && x < W &&
                        (winV || ((v->reg[17] & 0x80) ? x >= WH : x < WH));
    if (window) {
      // The window ignores scroll. Its rows are 64 cells in 320 mode, with register 3 bit 0
      // dropped, and 32 cells otherwise; extra columns are never window.
      const int WW = W == 320 ? 64 : 32;
      const int column = x & (WW * 8 - 1), row = line & VM;
      const u32 base = u32(W == 320 ? (v->reg[3] & ~1) : v->reg[3]) * 0x400;
      a = plane_pixel(v, base + u32(((row >> cshift) * WW + (column >> 3)) * 2), column, row, ch,
                      psize);
    } else {
      const int column = (x - HS_A) & HM, row = (line + VS_A) & VM;
      a = plane_pixel(v, u32(v->reg[2] >> 3) * 0x2000 + u32(((row >> cshift) * PW + (column >> 3)) * 2),
                      column, row, ch, psize);
    }
    const int bcol = (x - HS_B) & HM, brow = (line + VS_B) & VM;
    const LayerPixel b = plane_pixel(
        v, u32(v->reg[4]) * 0x2000 + u32(((brow >> cshift) * PW + (bcol >> 3)) * 2), bcol, brow,
        ch, psize);
    int result;
    // Priority from the top: high sprite, high A, high B, low sprite, low A, low B, backdrop.
    if (s.opaque[i] && s.priority[i]) result = s.colour[i];
    else if (a.opaque && a.priority) result = a.index;
    else if (b.opaque && b.priority) result = b.index;
    else if (s.opaque[i]) result = s.colour[i];
    else if (a.opaque) result = a.index;
    else if (b.opaque) result = b.index;
    else result = backdrop;
    // Only indices below 64 take shadow or highlight. A pixel with no high-priority layer is
    // shadowed (+64), as is one under a sprite shadow operator. A highlight operator adds 128 to
    // an unshadowed pixel and cancels the shadow otherwise, leaving the normal colour.
    if ((v->reg[12] & 8) && result < 64) {
      const bool covered = (s.opaque[i] && s.priority[i]) || (a.opaque && a.priority) ||
                           (b.opaque && b.priority);
      const bool shadow = !covered || s.shadow[i];
      if (s.highlight[i]) {
        if (!shadow) result += 128;
      } else if (shadow) {
        result += 64;
      }
    }
    out[i] = u8(result);
    // Where plane B's column is 0, the pixel becomes the shadow entry of the same colour.
    if (o.plane_b_diag && out[i] <= 192 && bcol == 0) out[i] = u8((out[i] & 0x3F) + 64);
  }
  return O;
}

// One line rendered by the fast renderer on `state` and by the model on a
// copy of it, both outputs pre-filled with a marker.
struct LinePair {
  int fast_width, model_width;
  bool pixels_equal;  // over the fast width
  bool state_equal;   // status flags and everything else afterwards
};
inline LinePair render_both(VdpState* state, VdpState* model, int line, const Options& o,
                            u8* fast, u8* slow) {
  // The model is copied from state first, so both start identical.
  std::memcpy(model, state, sizeof(VdpState));
  std::memset(fast, 0xEE, kVdpLinePixels);
  // Both buffers hold $EE beforehand, so bytes neither renderer writes compare equal.
  std::memset(slow, 0xEE, kVdpLinePixels);
  LinePair p;
  p.fast_width = vdp_render_line(state, line, fast);
  p.model_width = render_line(model, line, slow, o);
  p.pixels_equal = std::memcmp(fast, slow, size_t(p.fast_width)) == 0;
  // The whole state is compared, so both renderers must leave the same sprite flags.
  p.state_equal = std::memcmp(state, model, sizeof(VdpState)) == 0;
  return p;
}

}  // namespace vdpref
