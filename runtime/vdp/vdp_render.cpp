// Scanline renderer: planes A and B, the window and the compositor.
//
// Each layer's line is gathered cell by cell (name word and pattern row),
// expanded to one byte per pixel in a vector pass and encoded as bit 7
// priority, bits 5-0 colour index and 0 for a transparent pixel; the
// compositor then merges the layers with the sprite buffers with masked
// selects, free of data-dependent branches. What a line takes from the
// registers alone (geometry, masks, table bases, the window's extent) is
// worked out once and kept with a copy of the register bytes it came from;
// every line compares that copy with the registers of the moment, so a
// register write, a reset or a state loaded byte for byte renders exactly
// like a fresh computation. Table contents (VRAM, VSRAM) are read anew on
// every line, and every table address is wrapped to 16 bits.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "runtime/vdp/vdp.h"
#include "runtime/vdp/vdp_render_internal.h"

using namespace vdp_detail;

namespace {

struct OutputOptions {
  s32 extra_width;  // pixels per side, stored as given
  s32 min_width;    // 0..512
  int black_bars;
  s32 plane_b_diag;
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

// Layer line buffers by output pixel. A plane line is expanded straight
// into them in whole cells and steps of eight cells, so a few pixels left
// of the line and up to 71 right of it are written too.
constexpr int kLayerSlackLeft = 32;
constexpr int kLayerRow = kLayerSlackLeft + kVdpLinePixels + 96;
alignas(32) u8 g_layer_a_row[kLayerRow];
alignas(32) u8 g_layer_b_row[kLayerRow];
u8* const g_layer_a = g_layer_a_row + kLayerSlackLeft;
u8* const g_layer_b = g_layer_b_row + kLayerSlackLeft;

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

// A layer's line is drawn in one batch: every span of it (plane pieces,
// the window, the 16-pixel strips of two-cell vertical scroll) first
// gathers its cells' name words, then all cells are fetched and expanded
// at once and each span is copied out of the tile-aligned result. Spans
// start on a fresh tile, so a line needs at most 512 / 8 cells plus two per
// span (a partial cell at each end).
constexpr int kMaxSpans = 64;
constexpr int kBatchTiles = kVdpLinePixels / 8 + 2 * kMaxSpans + 4;

// `count` pieces of n pixels at x0, x0 + n, ...; piece j starts at offset
// start + j x stride of the expanded pixels.
struct Span {
  int x0;
  int n;
  int start;
  int count;
  int stride;
};

struct LayerBatch {
  int tiles;
  int spans;
  Span span[kMaxSpans];
};

alignas(32) u32 g_batch_cells[kBatchTiles];  // see cell_entry
alignas(32) u8 g_batch_pixels[kBatchTiles * 8];

// Gathers the cells covering pixels x0..x1-1 of one plane row.
inline void batch_span(LayerBatch& b, const u8* vram, int x0, int x1, const PlaneRow& row) {
  const int n = x1 - x0;
  if (n <= 0) return;
  const int column0 = (x0 - row.scroll) & row.column_mask;
  const int px0 = column0 & 7;
  const int tiles = (px0 + n + 7) >> 3;
  const u32 cell_mask = u32(row.column_mask) >> 3;
  const u32 row_address = row.row_address & 0xFFFF;
  const u32 fine = u32(row.fine_row) * 4;
  u32 cell = u32(column0) >> 3;
  u32* cells = g_batch_cells + b.tiles;
  const u32 first = row_address + cell * 2;
  if (cell + u32(tiles) <= cell_mask + 1 && first + u32(tiles) * 2 <= 0x10000) {
    // The usual case: the cells lie in one piece of the row and of VRAM.
    for (int t = 0; t < tiles; ++t) cells[t] = cell_entry(vram, first + u32(t) * 2, fine);
  } else {
    for (int t = 0; t < tiles; ++t, cell = (cell + 1) & cell_mask)
      cells[t] = cell_entry(vram, row_address + cell * 2, fine);
  }
  b.span[b.spans++] = {x0, n, b.tiles * 8 + px0, 1, 0};
  b.tiles += tiles;
}

// Name words of a row that wraps (in the plane or in VRAM), laid out in
// sequence.
alignas(16) u8 g_row_names[2 * kRowTilesMax];

// Pixels x0..x1-1 of one plane row, expanded straight into dst[x0..x1-1]
// (see the layer buffers for what else is written).
void direct_span(const u8* vram, int x0, int x1, const PlaneRow& row, int pattern_shift, u8* dst) {
  const int n = x1 - x0;
  if (n <= 0) return;
  const int column0 = (x0 - row.scroll) & row.column_mask;
  const int px0 = column0 & 7;
  const int tiles = (px0 + n + 7) >> 3;
  const int padded = (tiles + 7) & ~7;
  const u32 row_cells = (u32(row.column_mask) >> 3) + 1;
  const u32 row_address = row.row_address & 0xFFFF;
  const u32 cell = u32(column0) >> 3;
  const u32 first = row_address + cell * 2;
  const u8* names = vram + first;
  if (cell + u32(tiles) > row_cells || first + u32(padded) * 2 > 0x10000) {
    // The cells wrap to the row's start (more than once in a narrow
    // plane), or the eight-cell steps would read past VRAM's end. A row
    // itself never crosses that end: the table base is a multiple of
    // $2000 and the row's offset a multiple of the row's size.
    names = g_row_names;
    for (u32 done = 0, c = cell; done < u32(tiles); c = 0) {
      const u32 k = std::min(u32(tiles) - done, row_cells - c);
      std::memcpy(g_row_names + 2 * done, vram + row_address + 2 * c, 2 * k);
      done += k;
    }
  }
  simd_expand_row(vram, names, tiles, u32(row.fine_row) * 4, pattern_shift, dst + x0 - px0);
}

// Fetches and expands the gathered cells and places the spans.
void batch_finish(LayerBatch& b, const u8* vram, int pattern_shift, u8* dst) {
  simd_expand_cells(vram, g_batch_cells, b.tiles, pattern_shift, g_batch_pixels);
  for (int k = 0; k < b.spans; ++k) {
    const Span& sp = b.span[k];
    if (sp.count == 1) {
      std::memcpy(dst + sp.x0, g_batch_pixels + sp.start, size_t(sp.n));
      continue;
    }
    // Runs of 16-pixel strips (two-cell vertical scroll).
    u8* to = dst + sp.x0;
    const u8* from = g_batch_pixels + sp.start;
    for (int j = 0; j < sp.count; ++j, to += 16, from += sp.stride) std::memcpy(to, from, 16);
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

// The row of plane A (layer 0) or B (layer 1) a line shows under
// full-screen vertical scroll.
PlaneRow plane_row(const LineSetup& s, int layer, u32 name_base, int hscroll) {
  const int row = (s.line + s.v->vsram[layer]) & s.height_mask;
  PlaneRow pr;
  pr.row_address = name_base + u32(row >> s.cell_shift) * u32(s.plane_w_cells) * 2;
  pr.column_mask = s.width_mask;
  pr.scroll = hscroll;
  pr.fine_row = row & s.pat.cell_mask;
  return pr;
}

// Gathers pixels x0..x1-1 of plane A (layer 0) or B (layer 1), splitting the
// range where the two-cell vertical scroll changes the plane row.
void batch_plane(LayerBatch& b, const LineSetup& s, int layer, u32 name_base, int hscroll, int x0,
                 int x1) {
  const VdpState* v = s.v;
  if (!s.two_cell_vscroll) {
    batch_span(b, v->vram, x0, x1, plane_row(s, layer, name_base, hscroll));
    return;
  }
  // Everything the loops need is held in locals: the stores into the cell
  // list could otherwise alias the batch counters and the setup, forcing a
  // reload of each after every cell.
  const u8* vram = v->vram;
  const u16* vsram = v->vsram + layer;
  const int W = s.g->W;
  const int line = s.line;
  const int height_mask = s.height_mask;
  const int width_mask = s.width_mask;
  const int cell_shift = s.cell_shift;
  const int fine_mask = s.pat.cell_mask;
  const u32 cell_mask = u32(width_mask) >> 3;
  const u32 row_bytes = u32(s.plane_w_cells) * 2;
  u32* const cells = g_batch_cells;
  int tiles = b.tiles;
  int spans = b.spans;
  // Column k covers pixels 16k..16k+15; the first column also takes the
  // extra pixels left of the picture and the last those right of it. Its
  // VSRAM entry is 2k + layer (k <= 19, so the table's 40 entries suffice).
  const int last = (W - 1) >> 4;
  auto column_row = [&](int k) { return (line + vsram[2 * k]) & height_mask; };
  // Cells of plane row `row` from pixel x on.
  auto gather = [&](int x, int row, int count) {
    const int column0 = (x - hscroll) & width_mask;
    const u32 row_address = name_base + u32(row >> cell_shift) * row_bytes;
    const u32 fine = u32(row & fine_mask) * 4;
    u32 cell = u32(column0) >> 3;
    for (int t = 0; t < count; ++t, cell = (cell + 1) & cell_mask)
      cells[tiles + t] = cell_entry(vram, row_address + cell * 2, fine);
  };
  // A piece of one column, or of several neighbouring columns on the same
  // plane row; returns its end.
  auto piece = [&](int x) {
    int k = std::clamp(x, 0, W - 1) >> 4;
    const int row = column_row(k);
    while (k < last && (k + 1) * 16 < x1 && column_row(k + 1) == row) ++k;
    const int end = k < last ? std::min(x1, (k + 1) * 16) : x1;
    const int px0 = (x - hscroll) & 7;
    const int count = (px0 + end - x + 7) >> 3;
    gather(x, row, count);
    b.span[spans++] = {x, end - x, tiles * 8 + px0, 1, 0};
    tiles += count;
    return end;
  };
  int x = x0;
  if (x < x1 && (x < 0 || (x & 15))) x = piece(x);
  // Whole columns: 16 pixels from 16k, all at the same offset into their
  // first cell, so they form one run of two or three cells each. A column
  // on the same plane row as the next shares its last cell with the next
  // one's first; that costs one fetch more than a merged piece, but keeps
  // the run regular.
  const int px0 = (-hscroll) & 7;
  const int per = px0 ? 3 : 2;
  // Extra pixels right of the last column are left to the piece after.
  const int k0 = x >> 4;
  const int k1 = std::min(k0 + (x1 - x) / 16, last + 1);
  if (k1 > k0) {
    u32 cell = u32((x - hscroll) & width_mask) >> 3;
    u32* to = cells + tiles;
    // Unrolled by the cell count, with the row's wrap and the 64 KB wrap
    // applied to every cell.
    auto run = [&](auto per_column) {
      constexpr int kPer = decltype(per_column)::value;
      for (int k = k0; k < k1; ++k, to += kPer, cell = (cell + 2) & cell_mask) {
        const int row = column_row(k);
        const u32 row_address = name_base + u32(row >> cell_shift) * row_bytes;
        const u32 fine = u32(row & fine_mask) * 4;
        for (int t = 0; t < kPer; ++t)
          to[t] = cell_entry(vram, row_address + ((cell + u32(t)) & cell_mask) * 2, fine);
      }
    };
    if (per == 3) {
      run(std::integral_constant<int, 3>());
    } else {
      run(std::integral_constant<int, 2>());
    }
    b.span[spans++] = {x, 16, tiles * 8 + px0, k1 - k0, per * 8};
    tiles += per * (k1 - k0);
    x += 16 * (k1 - k0);
  }
  if (x < x1) x = piece(x);
  b.tiles = tiles;
  b.spans = spans;
}

int plane_cells(int code) { return code == 1 ? 64 : code == 3 ? 128 : 32; }

void fill_bars(u8* out, const LineGeometry& g, u8 bar) {
  if (g.O == g.A) return;
  std::memset(out, bar, size_t(g.P));
  std::memset(out + g.P + g.A, bar, size_t(g.O - g.P - g.A));
}

// What a line takes from the registers and the output options alone. It is
// worked out again whenever registers 0-18 differ from the copy kept here
// (the renderer reads no other register: 19-23 only set up DMA) or an
// output option was set since.
constexpr int kModeRegisters = 19;
struct ModeSetup {
  u8 reg[kModeRegisters];
  bool valid;
  bool display_on;
  bool shadow_highlight;
  bool two_cell_vscroll;
  bool window_right;  // register 17 bit 7: the window lies right of WH
  bool window_down;   // register 18 bit 7: the window lies from WV down
  u8 backdrop;
  u8 bar;
  LineGeometry g;
  CellGeometry cg;
  int plane_w_cells;
  int width_mask;   // plane width in pixels - 1
  int height_mask;  // plane height in pixels - 1
  int hs_mode;      // register 11 bits 1-0
  u32 hs_table;
  int WH;         // window split column in pixels
  int WV;         // window split row in lines
  int win_cells;  // window row width in cells
  u32 base_a;
  u32 base_b;
  u32 win_base;
};
ModeSetup g_mode;

// Registers 0-18 compared as three overlapping words.
inline bool same_registers(const u8* kept, const u8* now) {
  u64 a0, a1, b0, b1;
  u32 a2, b2;
  std::memcpy(&a0, kept, 8);
  std::memcpy(&b0, now, 8);
  std::memcpy(&a1, kept + 8, 8);
  std::memcpy(&b1, now + 8, 8);
  std::memcpy(&a2, kept + kModeRegisters - 4, 4);
  std::memcpy(&b2, now + kModeRegisters - 4, 4);
  return ((a0 ^ b0) | (a1 ^ b1) | u64(a2 ^ b2)) == 0;
}

void mode_build(const VdpState* v) {
  ModeSetup& m = g_mode;
  std::memcpy(m.reg, v->reg, kModeRegisters);
  m.g = line_geometry(v);
  m.cg = cell_geometry(v);
  m.display_on = (v->reg[1] & 0x40) != 0;
  m.shadow_highlight = (v->reg[12] & 0x08) != 0;
  m.two_cell_vscroll = (v->reg[11] & 4) != 0;
  m.backdrop = v->reg[7] & 0x3F;
  m.bar = g_options.black_bars ? u8(kPaletteBlackBar) : m.backdrop;
  m.plane_w_cells = plane_cells(v->reg[16] & 3);
  const int plane_h_cells = plane_cells((v->reg[16] >> 4) & 3);
  m.width_mask = m.plane_w_cells * 8 - 1;
  m.height_mask = plane_h_cells * m.cg.height - 1;
  m.hs_mode = v->reg[11] & 3;
  m.hs_table = u32(v->reg[13]) * 0x400;
  m.WH = (v->reg[17] & 0x1F) * 16;
  m.WV = (v->reg[18] & 0x1F) * 8;
  m.window_right = (v->reg[17] & 0x80) != 0;
  m.window_down = (v->reg[18] & 0x80) != 0;
  m.win_cells = m.g.W == 320 ? 64 : 32;
  // Table bases wrap in 16 bits and every name-table address is wrapped
  // again per cell, so no register value can reach past VRAM.
  m.base_a = (u32(v->reg[2] >> 3) * 0x2000) & 0xFFFF;
  m.base_b = (u32(v->reg[4]) * 0x2000) & 0xFFFF;
  u32 win_base = u32(v->reg[3]);
  if (m.g.W == 320) win_base &= ~1u;
  m.win_base = (win_base * 0x400) & 0xFFFF;
  m.valid = true;
}

inline const ModeSetup& mode_setup(const VdpState* v) {
  if (!g_mode.valid || !same_registers(g_mode.reg, v->reg)) mode_build(v);
  return g_mode;
}

}  // namespace

int vdp_active_width(const VdpState* v) { return (v->reg[12] & 1) ? 320 : 256; }

int vdp_output_width(const VdpState* v) { return line_geometry(v).O; }

void vdp_set_extra_width(s32 pixels_per_side) {
  g_options.extra_width = pixels_per_side;
  g_mode.valid = false;
}

s32 vdp_set_min_width(s32 width) {
  g_options.min_width = std::clamp(width, 0, kVdpLinePixels);
  g_mode.valid = false;
  return g_options.min_width;
}

int vdp_set_black_bars(int flag) {
  g_options.black_bars = flag ? 1 : 0;
  g_mode.valid = false;
  return g_options.black_bars;
}

void vdp_set_plane_b_diag(s32 on) {
  g_options.plane_b_diag = on;
  g_mode.valid = false;
}

const char* vdp_renderer_name() { return "SCALAR"; }

const u32* vdp_extra_palette(const VdpState*) { return nullptr; }
int vdp_tile_palettes_present(const VdpState*) { return 0; }
u16 vdp_tile_palette_color(const VdpState*, int) { return 0; }

void vdp_sprite_pass(VdpState* v, int line) {
  const ModeSetup& m = mode_setup(v);
  if (!m.display_on) return;
  vdp_sprite_line(v, line, m.g.O, (m.g.O - m.g.W) / 2);
}

int vdp_render_line(VdpState* v, int line, u8* out) {
  const ModeSetup& m = mode_setup(v);
  const LineGeometry& g = m.g;
  fill_bars(out, g, m.bar);
  if (!m.display_on) {
    std::memset(out + g.P, m.backdrop, size_t(g.A));
    return g.O;
  }

  const CellGeometry cg = m.cg;
  LineSetup s;
  s.v = v;
  s.g = &g;
  s.pat = {cg.height - 1, cg.pattern_shift};
  s.cell_shift = cg.shift;
  s.line = line;
  s.plane_w_cells = m.plane_w_cells;
  s.width_mask = m.width_mask;
  s.height_mask = m.height_mask;
  s.two_cell_vscroll = m.two_cell_vscroll;

  // Scroll line: interlace mode 2 scrolls in field lines.
  const int L = cg.height == 16 ? (line >> 1) : line;
  int hs_index = 0;
  switch (m.hs_mode) {
    case 0:
      hs_index = 0;
      break;
    case 2:
      hs_index = L & ~7;
      break;
    default:
      hs_index = L;
      break;
  }
  const int hs_a = vram_word(v->vram, (m.hs_table + u32(hs_index) * 4) & 0xFFFF) & 0x3FF;
  const int hs_b_index = g_options.plane_b_diag ? 0 : hs_index;
  const int hs_b = vram_word(v->vram, (m.hs_table + u32(hs_b_index) * 4 + 2) & 0xFFFF) & 0x3FF;

  // Window span in picture pixels: [wx0, wx1) within 0..W-1.
  const bool win_v = m.window_down ? (L >= m.WV) : (L < m.WV);
  int wx0 = 0, wx1 = 0;
  if (win_v) {
    wx1 = g.W;
  } else if (m.window_right) {
    wx0 = std::min(m.WH, g.W);
    wx1 = g.W;
  } else {
    wx1 = std::min(m.WH, g.W);
  }

  vdp_sprite_line(v, line, g.O, g.P + g.E);

  const int x_begin = -g.E;
  const int x_end = g.W + g.E;
  u8* layer_a = g_layer_a + g.P + g.E;
  u8* layer_b = g_layer_b + g.P + g.E;
  const u32 base_a = m.base_a;
  const u32 base_b = m.base_b;

  // Layer A: plane, window, plane. A line of one plane row (no window,
  // full-screen vertical scroll) is expanded in place; others are gathered
  // span by span and copied.
  LayerBatch batch;
  batch.tiles = 0;
  batch.spans = 0;
  if (wx1 <= wx0 && !s.two_cell_vscroll) {
    direct_span(v->vram, x_begin, x_end, plane_row(s, 0, base_a, hs_a), cg.pattern_shift, layer_a);
  } else if (wx1 <= wx0) {
    batch_plane(batch, s, 0, base_a, hs_a, x_begin, x_end);
    batch_finish(batch, v->vram, cg.pattern_shift, layer_a);
  } else {
    batch_plane(batch, s, 0, base_a, hs_a, x_begin, wx0);
    const int row = line & s.height_mask;
    PlaneRow pr;
    pr.row_address = m.win_base + u32(row >> cg.shift) * u32(m.win_cells) * 2;
    pr.column_mask = m.win_cells * 8 - 1;
    pr.scroll = 0;
    pr.fine_row = row & s.pat.cell_mask;
    batch_span(batch, v->vram, wx0, wx1, pr);
    batch_plane(batch, s, 0, base_a, hs_a, wx1, x_end);
    batch_finish(batch, v->vram, cg.pattern_shift, layer_a);
  }

  if (!s.two_cell_vscroll) {
    direct_span(v->vram, x_begin, x_end, plane_row(s, 1, base_b, hs_b), cg.pattern_shift, layer_b);
  } else {
    batch.tiles = 0;
    batch.spans = 0;
    batch_plane(batch, s, 1, base_b, hs_b, x_begin, x_end);
    batch_finish(batch, v->vram, cg.pattern_shift, layer_b);
  }

  CompositeArgs c;
  c.out = out;
  c.a = g_layer_a;
  c.b = g_layer_b;
  c.s = g_sprite_buffers.pixel();
  c.ops = g_sprite_buffers.ops();
  c.backdrop = m.backdrop;
  c.shadow_highlight = m.shadow_highlight;
  simd_composite(c, g.P, g.P + g.A);

  if (g_options.plane_b_diag) {
    for (int x = x_begin; x < x_end; ++x) {
      u8& px = out[g.P + g.E + x];
      if (px <= kPaletteBlackBar && ((x - hs_b) & s.width_mask) == 0) px = u8((px & 0x3F) + 64);
    }
  }
  return g.O;
}
