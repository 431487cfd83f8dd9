// Tile pattern and name-table uploads: tiles by CPU or DMA, the font, one
// cell, a rectangle of consecutive tile words, a tile map from memory, and a
// tile map by one DMA per row.
#include "game/system/routines.h"
#include "game/system/video_kit.h"

namespace game {

using namespace gen;
using vk::A;
using vk::D;

namespace {

using vk::kPlaneWidth;

constexpr u32 kTilesSaved = D(2) | D(3) | D(4) | D(5);
constexpr u32 kRectSaved = D(2) | D(3) | D(4) | D(5) | D(6) | D(7) | A(2) | A(3) | A(4) | A(5);
constexpr u32 kMapDmaSaved = D(2) | D(3) | D(4) | D(5) | D(6) | D(7) | A(2);

// MOVE.L off(A7),Dn; ANDI.L #$FFFF,Dn: a word argument zero-extended.
inline void arg_word_long(int n, u32 offset) {
  d(n) = rd32(sp() + offset);
  vk::nz(d(n), 2);
  charge(16);
  d(n) &= 0xFFFF;
  vk::nz(d(n), 2);
  charge(16);
}
// MOVEQ #0,Dn; MOVE.W off(A7),Dn.
inline void arg_word_zero(int n, u32 offset) {
  d(n) = 0;
  vk::nz(0, 2);
  charge(4);
  set_d16(n, rd16(sp() + offset));
  vk::nz(d16(n), 1);
  charge(12);
}
// MOVE.W off(A7),Dn.
inline void arg_word(int n, u32 offset) {
  set_d16(n, rd16(sp() + offset));
  vk::nz(d16(n), 1);
  charge(12);
}

// put_tile_rect / put_tile_map: auto-increment 2 and the data port in A2.
// Returns false when an unwind ends the routine.
inline bool rect_increment(u32 site, u32 ret) {
  vk::pea(2);
  charge(16);
  if (call(site, ret, 0x00116C, set_auto_increment, 20)) return false;
  a(2) = vk::kVdpData;
  charge(12);
  return true;
}

// The first cell's address a = base + 2 x (x + y x W) into D2 (base in D2,
// x in D4, y in D5), the product from mul32.
inline bool rect_multiply(u32 site_mul, u32 ret_mul) {
  d(0) = 0;
  vk::nz(0, 2);
  charge(4);
  set_d16(0, rd16(kPlaneWidth));
  vk::nz(d16(0), 1);
  charge(16);
  push_move(d(0));  // the width, as a long
  charge(12);
  push_move(d(5));  // y, zero-extended
  charge(12);
  if (call(site_mul, ret_mul, 0x073B18, mul32, 20)) return false;
  d(0) = vk::add(d(0), d(4), 2);  // ADD.L D4,D0
  charge(8);
  d(0) = vk::shift(kShiftLsl, d(0), 1, 2);
  charge(10);
  d(0) = vk::add(d(0), d(2), 2);  // ADD.L D2,D0
  charge(8);
  d(2) = d(0);
  vk::nz(d(2), 2);
  charge(4);
  sp() += 12;  // LEA 12(A7),A7
  charge(8);
  return true;
}

// One row's address command from D2 (shift count 14 in D5) through A4.
inline void row_command() {
  d(0) = d(2);
  vk::nz(d(0), 2);
  charge(4);
  set_d16(0, d16(0) & 0x3FFF);
  vk::nz(d16(0), 1);
  charge(8);
  d(0) = vk::add(d(0), 0x4000, 2);
  charge(16);
  swap_d(0);
  charge(4);
  d(1) = d(2);
  vk::nz(d(1), 2);
  charge(4);
  d(1) = vk::shift(kShiftLsr, d(1), d(5) & 63, 2);
  charge(16);
  set_d16(0, d16(1));
  vk::nz(d16(0), 1);
  charge(4);
  wr32(a(4), d(0));
  vk::nz(d(0), 2);
  charge(12);
}

// The next plane row: a = a + 2 x W, the width read again.
inline void row_stride() {
  d(0) = 0;
  vk::nz(0, 2);
  charge(4);
  set_d16(0, rd16(kPlaneWidth));
  vk::nz(d16(0), 1);
  charge(16);
  d(0) = vk::add(d(0), d(0), 2);
  charge(8);
  d(2) = vk::add(d(2), d(0), 2);
  charge(8);
}

}  // namespace

void load_tiles() {
  vk::movem_push(kTilesSaved);
  charge(8 + 8 * 4);
  d(4) = rd32(sp() + 20);  // source
  vk::nz(d(4), 2);
  charge(16);
  set_d16(3, rd16(sp() + 30));  // count
  vk::nz(d16(3), 1);
  charge(12);
  set_d16(2, rd16(sp() + 26));  // first tile
  vk::nz(d16(2), 1);
  charge(12);
  set_d16(2, vk::shift(kShiftLsl, d16(2), 5, 1));  // x 32, wrapping at 64 KiB
  charge(16);
  vk::nz(rd8(sp() + 35), 0);  // TST.B: use DMA?
  charge(12);
  charge(10);  // BNE to the DMA path
  s32 adjust = 0;
  if (cc_eq()) {
    vk::pea(2);
    charge(16);
    GEN_CALL(0x001ED4, 0x001EDA, 0x00116C, set_auto_increment, 20);
    a(1) = vk::kVdpData;
    charge(12);
    // Command for VRAM address first x 32.
    d(0) = 0;
    vk::nz(0, 2);
    charge(4);
    set_d16(0, d16(2));
    vk::nz(d16(0), 1);
    charge(4);
    d(0) &= 0x3FE0;
    vk::nz(d(0), 2);
    charge(16);
    d(0) = vk::add(d(0), 0x4000, 2);
    charge(16);
    swap_d(0);
    charge(4);
    d(1) = 0;
    vk::nz(0, 2);
    charge(4);
    set_d16(1, d16(2));
    vk::nz(d16(1), 1);
    charge(4);
    d(5) = 14;
    vk::nz(14, 2);
    charge(4);
    set_d16(1, vk::shift(kShiftLsr, d16(1), 14, 1));
    charge(14);
    set_d16(1, d16(1) & 3);
    vk::nz(d16(1), 1);
    charge(8);
    set_d16(0, d16(1));
    vk::nz(d16(0), 1);
    charge(4);
    wr32(vk::kVdpCtrl, d(0));
    vk::nz(d(0), 2);
    charge(20);
    a(0) = d(4);  // MOVEA.L D4,A0
    charge(4);
    sp() += 4;
    charge(8);
    // MOVE.W D3,D5; BRA to the DBF; eight long moves per tile.
    set_d16(5, d16(3));
    vk::nz(d16(5), 1);
    charge(4);
    charge(10);
    for (;;) {
      charge(10);  // DBF D5
      if (!dbf(5)) break;
      for (int i = 0; i < 8; ++i) {  // MOVE.L (A0)+,(A1)
        const u32 v = rd32(a(0));
        a(0) += 4;
        wr32(a(1), v);
        vk::nz(v, 2);
        charge(12);
      }
    }
    charge(10);  // BRA to the exit
  } else {
    // Length count x 32 and address first x 32, both cut to 16 bits.
    d(0) = 0;
    vk::nz(0, 2);
    charge(4);
    set_d16(0, d16(3));
    vk::nz(d16(0), 1);
    charge(4);
    d(1) = 5;
    vk::nz(5, 2);
    charge(4);
    d(0) = vk::shift(kShiftLsl, d(0), 5, 2);
    charge(16);
    d(0) &= 0xFFE0;
    vk::nz(d(0), 2);
    charge(16);
    push_move(d(0));
    charge(12);
    d(1) = 0;
    vk::nz(0, 2);
    charge(4);
    set_d16(1, d16(2));
    vk::nz(d16(1), 1);
    charge(4);
    d(1) &= 0xFFE0;
    vk::nz(d(1), 2);
    charge(16);
    push_move(d(1));
    charge(12);
    push_move(d(4));  // source
    charge(12);
    vk::clr_push();  // CLR.L -(A7): target VRAM
    charge(22);
    GEN_CALL(0x001EC4, 0x001ECA, 0x001318, dma_to_vram, 20);
    sp() += 16;  // ADDA.W #16,A7
    charge(12);
    adjust = -16;
  }
  vk::movem_pop(kTilesSaved);
  charge(12 + 8 * 4);
  rts(adjust);
}

void load_font() {
  d(0) = 0;
  vk::nz(0, 2);
  charge(4);
  set_d8(0, rd8(sp() + 11));  // the use-DMA byte
  vk::nz(d8(0), 0);
  charge(12);
  push_move(d(0));
  charge(12);
  vk::pea(0x80);  // 128 tiles
  charge(16);
  vk::pea(0x500);  // from tile $500
  charge(16);
  {
    const u32 source = rd32(sp() + 16);  // MOVE.L 16(A7),-(A7)
    push32(source);
    vk::nz(source, 2);
    charge(24);
  }
  GEN_CALL(0x001F50, 0x001F54, 0x001E90, load_tiles, 18);
  sp() += 16;
  charge(8);
  rts(-16);
}

void put_tile() {
  push_move(d(2));
  charge(12);
  a(0) = rd32(sp() + 12);  // the tile argument, whole
  charge(16);
  arg_word_long(2, 8);                                   // base
  arg_word_zero(0, 18);                                  // x
  arg_word_zero(1, 22);                                  // y
  d(1) = m68k_mulu(g_regs.sr, d(1), rd16(kPlaneWidth));  // MULU PlaneSize,D1
  charge(66);
  d(0) = vk::add(d(0), d(1), 2);
  charge(8);
  d(0) = vk::add(d(0), d(0), 2);
  charge(8);
  d(0) = vk::add(d(0), d(2), 2);
  charge(8);
  d(1) = d(0);
  vk::nz(d(1), 2);
  charge(4);
  d(1) &= 0x3FFF;
  vk::nz(d(1), 2);
  charge(16);
  set_d16(1, vk::add(d16(1), 0x4000, 1));
  charge(8);
  swap_d(1);
  charge(4);
  d(2) = 14;
  vk::nz(14, 2);
  charge(4);
  d(0) = vk::shift(kShiftLsr, d(0), 14, 2);  // a 32-bit shift, not masked
  charge(16);
  set_d16(1, d16(0));
  vk::nz(d16(1), 1);
  charge(4);
  wr32(vk::kVdpCtrl, d(1));
  vk::nz(d(1), 2);
  charge(20);
  wr16(vk::kVdpData, a(0));
  vk::nz(a(0), 1);
  charge(16);
  vk::pop_move(2);
  charge(12);
  rts();
}

void put_tile_rect() {
  vk::movem_push(kRectSaved);
  charge(8 + 8 * 10);
  arg_word_long(2, 44);  // base
  arg_word(3, 50);       // first tile word
  arg_word_zero(4, 54);  // x
  arg_word_long(5, 56);  // y
  arg_word_zero(6, 62);  // width
  arg_word(7, 66);       // height
  if (!rect_increment(0x002060, 0x002066)) return;
  if (!rect_multiply(0x002088, 0x00208E)) return;
  set_a16(0, rd16(sp() + 50));  // MOVEA.W 50(A7),A0: the first tile word
  charge(12);
  d(5) = 14;
  vk::nz(14, 2);
  charge(4);
  vk::nz(d16(7), 1);  // TST.W D7
  charge(4);
  charge(10);  // BEQ to the exit
  if (!cc_eq()) {
    a(4) = vk::kVdpCtrl;
    charge(12);
    for (;;) {
      row_command();
      set_d16(1, d16(6));  // MOVE.W D6,D1
      vk::nz(d16(1), 1);
      charge(4);
      charge(10);  // BEQ past the cells
      if (!cc_eq()) {
        for (;;) {
          wr16(a(2), a(0));  // MOVE.W A0,(A2)
          vk::nz(a(0), 1);
          charge(8);
          a(0) += 1;  // ADDQ.L #1,A0
          charge(8);
          set_d16(1, vk::sub(d16(1), 1, 1));
          charge(4);
          charge(10);  // BNE
          if (cc_eq()) break;
        }
      }
      row_stride();
      set_d16(7, vk::sub(d16(7), 1, 1));  // SUBQ.W #1,D7
      charge(4);
      charge(10);  // BNE to the next row
      if (cc_eq()) break;
    }
  }
  vk::movem_pop(kRectSaved);
  charge(12 + 8 * 10);
  rts(-12);
}

void put_tile_map() {
  vk::movem_push(kRectSaved);
  charge(8 + 8 * 10);
  arg_word_long(2, 44);    // base
  d(3) = rd32(sp() + 52);  // attribute bits (low word used)
  vk::nz(d(3), 2);
  charge(16);
  arg_word_zero(4, 58);    // x
  arg_word_long(5, 60);    // y
  arg_word_zero(6, 66);    // width
  d(7) = rd32(sp() + 68);  // height (low word used)
  vk::nz(d(7), 2);
  charge(16);
  if (!rect_increment(0x002102, 0x002108)) return;
  a(4) = vk::kVdpCtrl;
  charge(12);
  if (!rect_multiply(0x00212E, 0x002134)) return;
  a(0) = rd32(sp() + 48);  // MOVEA.L 48(A7),A0: the source
  charge(16);
  vk::nz(d16(7), 1);
  charge(4);
  charge(10);  // BEQ to the exit
  if (!cc_eq()) {
    d(5) = 14;
    vk::nz(14, 2);
    charge(4);
    set_d16(7, vk::sub(d16(7), 1, 1));
    charge(4);
    d(1) = 0;
    vk::nz(0, 2);
    charge(4);
    for (;;) {
      row_command();
      set_d16(1, d16(6));  // MOVE.W D6,D1; SUBQ.W #1,D1; BCS past the cells
      vk::nz(d16(1), 1);
      charge(4);
      set_d16(1, vk::sub(d16(1), 1, 1));
      charge(4);
      charge(10);
      if (!cc_cs()) {
        for (;;) {
          set_d16(0, rd16(a(0)));  // MOVE.W (A0)+,D0
          a(0) += 2;
          vk::nz(d16(0), 1);
          charge(8);
          set_d16(0, d16(0) | d16(3));  // OR.W D3,D0
          vk::nz(d16(0), 1);
          charge(4);
          wr16(a(2), d16(0));
          vk::nz(d16(0), 1);
          charge(8);
          charge(10);  // DBF D1
          if (!dbf(1)) break;
        }
      }
      row_stride();
      charge(10);  // DBF D7
      if (!dbf(7)) break;
    }
  }
  vk::movem_pop(kRectSaved);
  charge(12 + 8 * 10);
  rts(-12);
}

void put_tile_map_dma() {
  vk::movem_push(kMapDmaSaved);
  charge(8 + 8 * 7);
  d(3) = rd32(sp() + 36);  // source
  vk::nz(d(3), 2);
  charge(16);
  set_d16(6, rd16(sp() + 50));  // width
  vk::nz(d16(6), 1);
  charge(12);
  set_a16(2, rd16(sp() + 54));  // height, sign-extended
  charge(12);

  // D2.w = base + 2 x (x + y x W), all on 16 bits after the multiply.
  set_d16(0, rd16(sp() + 46));  // y
  vk::nz(d16(0), 1);
  charge(12);
  d(0) = m68k_mulu(g_regs.sr, d(0), rd16(kPlaneWidth));
  charge(66);
  set_d16(0, vk::add(d16(0), rd16(sp() + 42), 1));  // ADD.W x,D0
  charge(12);
  set_d16(0, vk::shift(kShiftLsl, d16(0), 1, 1));
  charge(8);
  set_d16(2, rd16(sp() + 34));  // base
  vk::nz(d16(2), 1);
  charge(12);
  set_d16(2, vk::add(d16(2), d16(0), 1));
  charge(4);

  set_d16(6, vk::add(d16(6), d16(6), 1));  // width in bytes
  charge(4);
  set_d16(7, d16(6));
  vk::nz(d16(7), 1);
  charge(4);
  set_d16(7, vk::shift(kShiftLsr, d16(7), 1, 1));
  charge(8);
  d(5) = 0;  // CLR.L D5: the row counter
  vk::nz(0, 2);
  charge(6);

  s32 adjust = 0;
  // MOVE.W A2,D0; CMP.W D0,D5: rows left while the counter is below the
  // height (unsigned); tested before the first row and after every row.
  const auto rows_left = [] {
    set_d16(0, a(2));
    vk::nz(d16(0), 1);
    charge(4);
    vk::cmp(d16(5), d16(0), 1);
    charge(4);
    charge(10);  // BCC to the exit / BCS back to the row
    return !cc_cc();
  };
  if (rows_left()) {
    d(2) &= 0xFFFF;  // ANDI.L #$FFFF,D2: the address as a clean long
    vk::nz(d(2), 2);
    charge(16);
    for (;;) {
      d(0) = 0;
      vk::nz(0, 2);
      charge(4);
      set_d16(0, d16(6));
      vk::nz(d16(0), 1);
      charge(4);
      push_move(d(0));  // length
      charge(12);
      d(0) = 0;
      vk::nz(0, 2);
      charge(4);
      set_d16(0, d16(2));
      vk::nz(d16(0), 1);
      charge(4);
      push_move(d(0));  // VRAM address
      charge(12);
      push_move(d(3));  // source
      charge(12);
      vk::clr_push();  // target VRAM
      charge(22);
      GEN_CALL(0x00226A, 0x002270, 0x001318, dma_to_vram, 20);

      d(0) = 0;  // the next plane row
      vk::nz(0, 2);
      charge(4);
      set_d16(0, rd16(kPlaneWidth));
      vk::nz(d16(0), 1);
      charge(16);
      d(0) = vk::add(d(0), d(0), 2);
      charge(8);
      d(0) &= 0x1FFFE;
      vk::nz(d(0), 2);
      charge(16);
      set_d16(2, vk::add(d16(2), d16(0), 1));
      charge(4);
      d(0) = 0;  // CLR.L D0: the next source row
      vk::nz(0, 2);
      charge(6);
      set_d16(0, d16(7));
      vk::nz(d16(0), 1);
      charge(4);
      d(0) = vk::add(d(0), d(0), 2);
      charge(8);
      d(3) = vk::add(d(3), d(0), 2);
      charge(8);
      sp() += 16;
      charge(8);
      adjust -= 16;
      set_d16(5, vk::add(d16(5), 1, 1));
      charge(4);
      if (!rows_left()) break;
    }
  }
  vk::movem_pop(kMapDmaSaved);
  charge(12 + 8 * 7);
  rts(adjust);
}

}  // namespace game
