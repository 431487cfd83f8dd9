// Scanline renderer: planes A and B, the window and the compositor.
//
// Each layer is drawn a whole tile row at a time into its own line buffer,
// encoded as bit 7 priority, bits 5-0 colour index and 0 for a transparent
// pixel; the compositor then merges the layers with the sprite buffers in a
// few branch-free passes. Nothing is cached between lines: every table
// address is computed from the registers of the moment and wrapped to 16
// bits, so a state loaded byte for byte renders exactly like a live one.
#include <algorithm>
#include <cstring>

#include "runtime/vdp/vdp.h"
#include "runtime/vdp/vdp_render_internal.h"

using namespace vdp_detail;

namespace {

struct OutputOptions {
  s32 extra_width;  // pixels per side, stored as given
  s32 min_width;    // 0..512
  int black_bars;
  s32 plane_b_diag;
  int sprite_limit_off;
};
OutputOptions g_options;

struct LineGeometry {
  int W;  // base width
  int E;  // extra pixels per side
  int A;  // active span
  int O;  // output width
  int P;  // left pad
};

LineGeometry line_geometry(const VdpState* v) {
  LineGeometry g;
  g.W = (v->reg[12] & 1) ? 320 : 256;
  g.E = std::clamp(g_options.extra_width, 0, (kVdpLinePixels - g.W) / 2);
  g.A = g.W + 2 * g.E;
  g.O = std::max(g.A, int(g_options.min_width));
  g.P = (g.O - g.A) / 2;
  return g;
}

// Layer line buffers by output pixel. A tile is always stored as eight
// bytes, so the last tile of a span may spill up to seven bytes past it;
// spans are drawn left to right and the slack absorbs the tail.
alignas(16) u8 g_layer_a[kVdpLinePixels + 16];
alignas(16) u8 g_layer_b[kVdpLinePixels + 16];

// One row of a name table: everything a span needs besides the x range.
struct PlaneRow {
  u32 row_address;  // name-table address of the row's first cell (unwrapped)
  int column_mask;  // plane width in pixels - 1
  int scroll;       // horizontal scroll (0 for the window)
  int fine_row;     // pixel row inside the cell
};

struct PatternInfo {
  int cell_mask;      // cell height - 1
  int pattern_shift;  // log2 of the pattern size
};

// Draws pixels x0..x1-1 of one plane row into dst (dst[x] is pixel x).
void draw_span(const u8* vram, u8* dst, int x0, int x1, const PlaneRow& row,
               const PatternInfo& pat) {
  int x = x0;
  bool first = true;
  while (x < x1) {
    const int column = (x - row.scroll) & row.column_mask;
    const int px0 = column & 7;
    const u32 name_address = (row.row_address + u32(column >> 3) * 2) & 0xFFFF;
    const u16 name = vram_word(vram, name_address);
    int fy = row.fine_row;
    if (name & 0x1000) fy ^= pat.cell_mask;
    const u32 pattern_address = ((u32(name & 0x7FF) << pat.pattern_shift) + u32(fy) * 4) & 0xFFFF;
    u64 px = pattern_row(vram, pattern_address);
    if (name & 0x0800) px = reverse_pixels(px);
    const u64 attr = u64(((name >> 8) & 0x80) | ((name >> 9) & 0x30));
    px |= opaque_mask(px) * attr;
    if (first && px0) {
      const int n = std::min(8 - px0, x1 - x);
      u8 bytes[8];
      std::memcpy(bytes, &px, 8);
      for (int k = 0; k < n; ++k) dst[x + k] = bytes[px0 + k];
      x += n;
    } else {
      std::memcpy(dst + x, &px, 8);
      x += 8;
    }
    first = false;
  }
}

struct LineSetup {
  const VdpState* v;
  const LineGeometry* g;
  PatternInfo pat;
  int cell_shift;
  int line;
  int plane_w_cells;
  int height_mask;  // VM
  int width_mask;   // HM
  bool two_cell_vscroll;
};

// Draws pixels x0..x1-1 of plane A (layer 0) or B (layer 1), splitting the
// range where the two-cell vertical scroll changes.
void draw_plane(const LineSetup& s, int layer, u32 name_base, int hscroll, u8* dst, int x0,
                int x1) {
  const VdpState* v = s.v;
  const int W = s.g->W;
  int x = x0;
  while (x < x1) {
    int vs_index = layer;
    int end = x1;
    if (s.two_cell_vscroll) {
      const int k = std::clamp(x, 0, W - 1) >> 4;
      vs_index = (2 * k + layer) % 40;
      if (k < (W - 1) >> 4) end = std::min(x1, (k + 1) * 16);
    }
    const int row = (s.line + v->vsram[vs_index]) & s.height_mask;
    PlaneRow pr;
    pr.row_address = name_base + u32(row >> s.cell_shift) * u32(s.plane_w_cells) * 2;
    pr.column_mask = s.width_mask;
    pr.scroll = hscroll;
    pr.fine_row = row & s.pat.cell_mask;
    draw_span(v->vram, dst, x, end, pr, s.pat);
    x = end;
  }
}

int plane_cells(int code) { return code == 1 ? 64 : code == 3 ? 128 : 32; }

void fill_bars(u8* out, const LineGeometry& g, u8 bar) {
  std::memset(out, bar, size_t(g.P));
  std::memset(out + g.P + g.A, bar, size_t(g.O - g.P - g.A));
}

// Merges the layers with the sprite buffers over output pixels i0..i1-1.
void composite(u8* out, int i0, int i1, u8 backdrop, bool shadow_highlight) {
  const u8* a = g_layer_a;
  const u8* b = g_layer_b;
  const u8* s = g_vdp_sprite_buffers.pixel;
  const u8* ops = g_vdp_sprite_buffers.ops;
  if (!shadow_highlight) {
    for (int i = i0; i < i1; ++i) {
      const u8 pa = a[i], pb = b[i], ps = s[i];
      u8 r = backdrop;
      r = pb ? u8(pb & 63) : r;
      r = pa ? u8(pa & 63) : r;
      r = ps ? u8(ps & 63) : r;
      r = (pb & 0x80) ? u8(pb & 63) : r;
      r = (pa & 0x80) ? u8(pa & 63) : r;
      r = (ps & 0x80) ? u8(ps & 63) : r;
      out[i] = r;
    }
    return;
  }
  for (int i = i0; i < i1; ++i) {
    const u8 pa = a[i], pb = b[i], ps = s[i], op = ops[i];
    u8 r = backdrop;
    r = pb ? u8(pb & 63) : r;
    r = pa ? u8(pa & 63) : r;
    r = ps ? u8(ps & 63) : r;
    r = (pb & 0x80) ? u8(pb & 63) : r;
    r = (pa & 0x80) ? u8(pa & 63) : r;
    r = (ps & 0x80) ? u8(ps & 63) : r;
    // Shadowed unless a high-priority opaque layer covers the pixel, and
    // always under a shadow operator; a highlight operator lifts a lit pixel
    // and cancels the shadow of a shadowed one.
    const bool shadow = !((pa | pb | ps) & 0x80) || (op & kSpriteOpShadow);
    const u8 add = (op & kSpriteOpHighlight) ? (shadow ? 0 : 128) : (shadow ? 64 : 0);
    out[i] = u8(r + add);
  }
}

}  // namespace

SpriteLineBuffers g_vdp_sprite_buffers;

int vdp_active_width(const VdpState* v) { return (v->reg[12] & 1) ? 320 : 256; }

int vdp_output_width(const VdpState* v) { return line_geometry(v).O; }

void vdp_set_extra_width(s32 pixels_per_side) { g_options.extra_width = pixels_per_side; }

s32 vdp_set_min_width(s32 width) {
  g_options.min_width = std::clamp(width, 0, kVdpLinePixels);
  return g_options.min_width;
}

int vdp_set_black_bars(int flag) {
  g_options.black_bars = flag ? 1 : 0;
  return g_options.black_bars;
}

void vdp_set_plane_b_diag(s32 on) { g_options.plane_b_diag = on; }

int vdp_set_sprite_limit_off(int flag) {
  g_options.sprite_limit_off = flag ? 1 : 0;
  return g_options.sprite_limit_off;
}

int vdp_sprite_limit_off() { return g_options.sprite_limit_off; }

const char* vdp_renderer_name() { return "SCALAR"; }

const u32* vdp_extra_palette(const VdpState*) { return nullptr; }
int vdp_tile_palettes_present(const VdpState*) { return 0; }
u16 vdp_tile_palette_color(const VdpState*, int) { return 0; }

void vdp_sprite_pass(VdpState* v, int line) {
  if (!(v->reg[1] & 0x40)) return;
  const LineGeometry g = line_geometry(v);
  vdp_sprite_line(v, line, g.O, (g.O - g.W) / 2);
}

int vdp_render_line(VdpState* v, int line, u8* out) {
  const LineGeometry g = line_geometry(v);
  const u8 backdrop = v->reg[7] & 0x3F;
  const u8 bar = g_options.black_bars ? u8(kPaletteBlackBar) : backdrop;
  fill_bars(out, g, bar);
  if (!(v->reg[1] & 0x40)) {
    std::memset(out + g.P, backdrop, size_t(g.A));
    return g.O;
  }

  const CellGeometry cg = cell_geometry(v);
  LineSetup s;
  s.v = v;
  s.g = &g;
  s.pat = {cg.height - 1, cg.pattern_shift};
  s.cell_shift = cg.shift;
  s.line = line;
  s.plane_w_cells = plane_cells(v->reg[16] & 3);
  const int plane_h_cells = plane_cells((v->reg[16] >> 4) & 3);
  s.width_mask = s.plane_w_cells * 8 - 1;
  s.height_mask = plane_h_cells * cg.height - 1;
  s.two_cell_vscroll = (v->reg[11] & 4) != 0;

  // Scroll line: interlace mode 2 scrolls in field lines.
  const int L = cg.height == 16 ? (line >> 1) : line;
  int hs_index = 0;
  switch (v->reg[11] & 3) {
    case 0: hs_index = 0; break;
    case 2: hs_index = L & ~7; break;
    default: hs_index = L; break;
  }
  const u32 hs_table = u32(v->reg[13]) * 0x400;
  const int hs_a = vram_word(v->vram, (hs_table + u32(hs_index) * 4) & 0xFFFF) & 0x3FF;
  const int hs_b_index = g_options.plane_b_diag ? 0 : hs_index;
  const int hs_b = vram_word(v->vram, (hs_table + u32(hs_b_index) * 4 + 2) & 0xFFFF) & 0x3FF;

  // Window span in picture pixels: [wx0, wx1) within 0..W-1.
  const int WH = (v->reg[17] & 0x1F) * 16;
  const int WV = (v->reg[18] & 0x1F) * 8;
  const bool win_v = (v->reg[18] & 0x80) ? (L >= WV) : (L < WV);
  int wx0 = 0, wx1 = 0;
  if (win_v) {
    wx1 = g.W;
  } else if (v->reg[17] & 0x80) {
    wx0 = std::min(WH, g.W);
    wx1 = g.W;
  } else {
    wx1 = std::min(WH, g.W);
  }

  vdp_sprite_line(v, line, g.O, g.P + g.E);

  const int x_begin = -g.E;
  const int x_end = g.W + g.E;
  u8* layer_a = g_layer_a + g.P + g.E;
  u8* layer_b = g_layer_b + g.P + g.E;

  // Table bases wrap in 16 bits; the per-cell address is wrapped again in
  // draw_span, so no register value can reach past VRAM.
  const u32 base_a = (u32(v->reg[2] >> 3) * 0x2000) & 0xFFFF;
  const u32 base_b = (u32(v->reg[4]) * 0x2000) & 0xFFFF;
  u32 win_base = u32(v->reg[3]);
  if (g.W == 320) win_base &= ~1u;
  win_base = (win_base * 0x400) & 0xFFFF;

  // Layer A, left to right: plane, window, plane.
  if (wx1 <= wx0) {
    draw_plane(s, 0, base_a, hs_a, layer_a, x_begin, x_end);
  } else {
    draw_plane(s, 0, base_a, hs_a, layer_a, x_begin, wx0);
    const int win_cells = g.W == 320 ? 64 : 32;
    const int row = line & s.height_mask;
    PlaneRow pr;
    pr.row_address = win_base + u32(row >> cg.shift) * u32(win_cells) * 2;
    pr.column_mask = win_cells * 8 - 1;
    pr.scroll = 0;
    pr.fine_row = row & s.pat.cell_mask;
    draw_span(v->vram, layer_a, wx0, wx1, pr, s.pat);
    draw_plane(s, 0, base_a, hs_a, layer_a, wx1, x_end);
  }

  draw_plane(s, 1, base_b, hs_b, layer_b, x_begin, x_end);

  composite(out, g.P, g.P + g.A, backdrop, (v->reg[12] & 0x08) != 0);

  if (g_options.plane_b_diag) {
    for (int x = x_begin; x < x_end; ++x) {
      u8& px = out[g.P + g.E + x];
      if (px <= kPaletteBlackBar && ((x - hs_b) & s.width_mask) == 0) px = u8((px & 0x3F) + 64);
    }
  }
  return g.O;
}
