// The in-level displays: the health meter (portrait and icons in the top
// rows) and the status bar (the framed box of rows 22-27 with its numbers,
// the edge columns, the pause marks and panel, the level timer and the
// health drain). Everything goes to plane A.
#include "game/flow/flow_kit.h"
#include "game/flow/routines.h"
#include "game/system/video_kit.h"

namespace game {

using namespace fk;
using vk::A;
using vk::D;

namespace {

constexpr u32 kPutTile = 0x001F5A;
constexpr u32 kPutTileRect = 0x002040;
constexpr u32 kCurrentSlot = 0xFF910A;
constexpr u32 kHealth0 = 0xFF87FE;

// MOVE.L Dn,-(A7)
inline void push_d(int n) { push_reg(d(n)); }

// MOVEQ #k,D0; CMP.L Dn,D0: flags of k - Dn.
inline void cmp_k_dn(int n, s32 k) {
  moveq(0, k);
  cmp(kL, d(0), d(n));
  charge(6);
}

// MOVEQ #k,D0; CMP.L D0,Dn: flags of Dn - k.
inline void cmp_dn_k(int n, s32 k) {
  moveq(0, k);
  cmp(kL, d(n), d(0));
  charge(6);
}

// ADDQ.L #1,Dn
inline void inc_d(int n) {
  d(n) = add(kL, d(n), 1);
  charge(8);
}

// The cell of health icon i (0-9): D0 = x, D1 = y. MOVEQ #4,D0; CMP.L D2,D0;
// BLT.S; then MOVE.L D2,D0; ADDQ.L #4,D0; MOVEQ #1,D1; BRA.S, or MOVE.L
// D2,D0; SUBQ.L #1,D0; MOVEQ #2,D1.
inline void icon_cell() {
  cmp_k_dn(2, 4);
  const bool second_row = branch(cc_lt());
  move_d(0, kL, d(2));
  charge(4);
  if (!second_row) {
    d(0) = add(kL, d(0), 4);
    charge(8);
    moveq(1, 1);
    branch(true);
  } else {
    d(0) = sub(kL, d(0), 1);
    charge(8);
    moveq(1, 2);
  }
}

// The tile word and plane of a put_tile after its cell: PEA tile (absolute
// long); PEA $C000 (absolute long).
inline void push_tile_plane(u32 tile_word) {
  pea_l(tile_word);
  pea_l(0xC000);
}

// put_tile_rect arguments of a 2 x 2 portrait, then the tile word and plane.
inline void push_portrait(u32 tile_word) {
  pea_w(2);
  pea_w(2);
  pea_w(1);
  pea_w(2);
  push_tile_plane(tile_word);
}

}  // namespace

// $00969A
void draw_health_meter() {
  constexpr u32 kSaved = D(2) | D(3) | A(2);
  vk::movem_push(kSaved);
  charge(8 + 8 * 3);
  clr_abs(0xFF87C2);  // HealthMeterDirty: one request, one drawing
  // A1: Form of the slot CurrentSlot names, read afresh by every test.
  load_d(0, kCurrentSlot);
  move_d(1, kL, d(0));
  charge(4);
  d(1) = shift(kShiftLsl, kL, d(1), 3);
  charge(14);
  d(1) = add(kL, d(1), d(0));
  charge(8);
  d(1) = shift(kShiftLsl, kL, d(1), 4);
  charge(16);
  a(1) = d(1);
  charge(4);
  a(1) += 0xFF881E;
  charge(16);
  tst(rd32(a(1)), kL);
  charge(12);
  if (!branch(cc_ne())) {
    a(2) = kPutTileRect;  // LEA $2040.W,A2
    charge(8);
    push_portrait(0xA48C);
    FK_JSR_AN(0x0096E0, 2);
    pea_w(1);  // the strip of row 2, under the icons
    pea_w(4);
    pea_w(2);
    pea_w(4);
    push_tile_plane(0xA49C);
    FK_JSR_AN(0x0096FE, 2);
    lea_sp(48);
  }
  const u32 kPortraits[3][2] = {{0xA490, 0x00973C}, {0xA494, 0x00977E}, {0xA498, 0x0097C0}};
  for (u32 form = 1; form <= 3; ++form) {
    moveq(0, s32(form));
    cmp(kL, d(0), rd32(a(1)));
    charge(14);
    if (branch(cc_ne())) continue;
    push_portrait(kPortraits[form - 1][0]);
    FK_JSR(kPortraits[form - 1][1], kPutTileRect, &put_tile_rect);
    lea_sp(24);
  }
  // Icons in form 0, as many as slot 0's health.
  tst(rd32(a(1)), kL);
  charge(12);
  if (!branch(cc_ne())) {
    tst_abs(kHealth0);
    if (!branch(cc_le())) {
      moveq(2, 0);
      do {
        icon_cell();
        push_d(1);
        push_d(0);
        push_tile_plane(0xA4A0);
        FK_JSR(0x00981E, kPutTile, &put_tile);
        lea_sp(16);
        inc_d(2);
        cmp(kL, d(2), rd32(kHealth0));
        charge(22);
      } while (branch(cc_lt()));
    }
  }
  vk::movem_pop(kSaved);
  charge(12 + 8 * 3);
  rts();
}

namespace {

constexpr u32 kStatusBarRedraw = 0xFF5FFC;
constexpr u32 kGamePaused = 0xFF99AE;
constexpr u32 kStatusPanelRedraw = 0xFF7380;
constexpr u32 kFontTileBase = 0xFF73AC;
constexpr u32 kTextPalette = 0xFF5F22;
constexpr u32 kLevelTimer = 0xFF87AE;
constexpr u32 kLevelTimerTally = 0xFF55EE;
constexpr u32 kHealthDrainTally = 0xFF5E22;
constexpr u32 kTopScore = 0xFF6018;
constexpr u32 kLivesShown = 0xFF9CE2;
constexpr u32 kItemCountShown = 0xFF6048;
constexpr u32 kLevelTimerShown = 0xFF746E;
constexpr u32 kTopScoreShown = 0xFF604C;
constexpr u32 kScoreShown = 0xFF95EA;
constexpr u32 kLives0 = 0xFF8802;
constexpr u32 kForm0 = 0xFF881E;
constexpr u32 kScore0 = 0xFF883E;
constexpr u32 kItems0 = 0xFF884A;

constexpr u32 kSavedBar = D(2) | D(3) | D(4) | D(5) | D(6) | A(2) | A(3) | A(4);

// A line of single cells by put_tile: the cell's two coordinates pushed
// (y, then x) from the counter in D2 or a constant, the tile word and the
// plane, the call, the pop, then ADDQ.L #1,D2; MOVEQ #last,D0; CMP.L D0,D2
// and BLT (last excluded) or BLE (last included).
enum class Coord { kCounter, kConstant, kClear };
struct CellLine {
  Coord y_kind;
  u32 y;
  Coord x_kind;
  u32 x;
  u32 first, last;
  bool inclusive;
  u32 tile_word, site;
};

inline void push_coord(Coord kind, u32 value) {
  if (kind == Coord::kCounter) push_d(2);
  else if (kind == Coord::kClear) clr_push();
  else pea_w(value);
}

// Returns false when an unwind is in progress (the caller must return).
bool cell_line(const CellLine& l) {
  moveq(2, s32(l.first));
  for (;;) {
    push_coord(l.y_kind, l.y);
    push_coord(l.x_kind, l.x);
    push_tile_plane(l.tile_word);
    if (gen::call(l.site, l.site + 6, kPutTile, &put_tile, 20)) return false;
    lea_sp(16);
    inc_d(2);
    cmp_dn_k(2, s32(l.last));
    const bool more = l.inclusive ? cc_le() : cc_lt();
    if (!branch(more)) return true;
  }
}

// put_tile_rect (A2) of a run of tile words: the six arguments pushed from
// the last.
inline void push_rect(u32 plane_tile, u32 x, u32 y, u32 w, u32 h) {
  pea_w(h);
  pea_w(w);
  pea_w(y);
  pea_w(x);
  push_tile_plane(plane_tile);
}

// A number: number_to_text into the buffer at A3, print_text of it at
// (x, y); x from D0 after MOVEQ #k,D0; SUB.L D4,D0 when counted.
struct NumberCall {
  u32 digits, ntt_site, print_site;
};

bool number(const NumberCall& n, bool counted, u32 x, u32 y) {
  pea_w(n.digits);
  push_reg(a(3));
  push_d(3);
  if (gen::call(n.ntt_site, n.ntt_site + 6, 0x000724, &number_to_text, 20)) return false;
  pea_w(y);
  if (counted) {
    moveq(0, s32(x));
    d(0) = sub(kL, d(0), d(4));
    charge(8);
    push_d(0);
  } else {
    pea_w(x);
  }
  clr_push();
  push_reg(a(3));
  pea_w(0xC000);
  if (gen::call(n.print_site, n.print_site + 6, 0x002DC0, &print_text, 20)) return false;
  return true;
}

// MOVE.L value,D3; CMP.L copy,D3; Bcc: true when the value differs, which
// then becomes the copy.
bool differs(u32 value, u32 copy) {
  load_d(3, value);
  cmp_abs(3, copy);
  if (branch(cc_eq())) return false;
  store_d(copy, 3);
  return true;
}

// LEA -12(A7),A7; MOVEA.L A7,A3: a text of more than five characters is
// converted below the frame rather than over the return address.
inline void take_wide_buffer() {
  sp() -= 12;
  charge(8);
  a(3) = sp();
  charge(4);
}

// MOVEA.L A4,A7
inline void back_to_frame() {
  sp() = a(4);
  charge(4);
}

}  // namespace

// $009838
void draw_status_bar() {
  sp() -= 8;  // LEA -8(A7),A7: the local area
  charge(8);
  vk::movem_push(kSavedBar);
  charge(8 + 8 * 8);
  clr_abs(kCurrentSlot);
  move_imm(kFontTileBase, 0x472);
  moveq(0, 1);
  store_d(kTextPalette, 0);
  a(4) = sp();  // MOVEA.L A7,A4
  charge(4);
  a(3) = sp() + 34;  // LEA 34(A7),A3: the frame's 6-byte text buffer
  charge(8);

  moveq(0, 1);
  cmp_abs(0, kStatusBarRedraw);
  if (!branch(cc_ne())) {
    clr_abs(kStatusBarRedraw);
    // The edge columns, then the box: corners, edges and interior.
    if (!cell_line({Coord::kCounter, 0, Coord::kClear, 0, 0, 64, false, 0xA4FA, 0x009884})) return;
    if (!cell_line({Coord::kCounter, 0, Coord::kConstant, 31, 0, 64, false, 0xA4FA, 0x0098B8}))
      return;
    a(2) = kPutTile;  // LEA $1F5A.W,A2
    charge(8);
    pea_w(22);
    pea_w(1);
    push_tile_plane(0xA4A1);
    FK_JSR_AN(0x0098E8, 2);
    pea_w(22);
    pea_w(30);
    push_tile_plane(0xA4A3);
    FK_JSR_AN(0x009906, 2);
    lea_sp(32);
    if (!cell_line({Coord::kConstant, 22, Coord::kCounter, 0, 2, 29, true, 0xA4A2, 0x009932})) return;
    if (!cell_line({Coord::kCounter, 0, Coord::kConstant, 1, 23, 26, true, 0xA4A4, 0x009968})) return;
    if (!cell_line({Coord::kCounter, 0, Coord::kConstant, 30, 23, 26, true, 0xA4A6, 0x0099A8}))
      return;
    moveq(3, 23);
    for (;;) {
      // One interior row: y from D3, x from D2.
      moveq(2, 2);
      for (;;) {
        push_d(3);
        push_d(2);
        push_tile_plane(0xA4A5);
        FK_JSR(0x0099E6, kPutTile, &put_tile);
        lea_sp(16);
        inc_d(2);
        cmp_dn_k(2, 29);
        if (!branch(cc_le())) break;
      }
      inc_d(3);
      cmp_dn_k(3, 26);
      if (!branch(cc_le())) break;
    }
    pea_w(27);
    pea_w(1);
    push_tile_plane(0xA4A7);
    FK_JSR_AN(0x009A22, 2);
    pea_w(27);
    pea_w(30);
    push_tile_plane(0xA4A9);
    FK_JSR_AN(0x009A40, 2);
    lea_sp(32);
    if (!cell_line({Coord::kConstant, 27, Coord::kCounter, 0, 2, 29, true, 0xA4A8, 0x009A6C})) return;
    // The two labels and the three icons.
    a(2) = kPutTileRect;
    charge(8);
    push_rect(0xA4AD, 2, 23, 5, 1);
    FK_JSR_AN(0x009AAA, 2);
    push_rect(0xA4AA, 15, 23, 8, 1);
    FK_JSR_AN(0x009AD6, 2);
    lea_sp(48);
    push_rect(0xA4B4, 5, 25, 1, 1);
    FK_JSR_AN(0x009B00, 2);
    lea_sp(16);  // width and height stay for the next icon
    pea_w(25);
    pea_w(17);
    push_tile_plane(0xA4B4);
    FK_JSR_AN(0x009B1C, 2);
    lea_sp(24);
    push_rect(0xA4BF, 25, 25, 1, 1);
    FK_JSR_AN(0x009B4A, 2);
    lea_sp(24);
  }

  // Pause marks and the paused panel, or the marks erased on resume.
  move_d(5, kL, 0x4A1);  // MOVE.L #$4A1,D5: the panel's tile base
  charge(12);
  moveq(0, 1);
  cmp_abs(0, kGamePaused);
  if (!branch(cc_ne())) {
    a(2) = kPutTileRect;
    charge(8);
    push_rect(0xA4B2, 5, 24, 2, 1);
    FK_JSR_AN(0x009B8C, 2);
    lea_sp(16);
    pea_w(24);
    pea_w(14);
    push_tile_plane(0xA4B2);
    FK_JSR_AN(0x009BA8, 2);
    lea_sp(24);
    move_d(5, kL, 0x4BE);
    charge(12);
    branch(true);
  } else {
    tst_abs(kGamePaused);
    if (!branch(cc_ne())) {
      moveq(0, 1);
      cmp_abs(0, kStatusPanelRedraw);
      if (!branch(cc_ne())) {
        if (!cell_line({Coord::kConstant, 24, Coord::kCounter, 0, 5, 6, true, 0xA4A5, 0x009BE8}))
          return;
        if (!cell_line({Coord::kConstant, 24, Coord::kCounter, 0, 14, 15, true, 0xA4A5, 0x009C20}))
          return;
      }
    }
  }

  // The four panel pictures, normal or paused.
  moveq(0, 1);
  cmp_abs(0, kStatusPanelRedraw);
  if (!branch(cc_ne())) {
    clr_abs(kStatusPanelRedraw);
    a(2) = kPutTileRect;
    charge(8);
    struct Panel {
      u32 x, y, w, h, offset, site;
    };
    const Panel kPanels[4] = {{2, 24, 3, 3, 0xA033, 0x009C70},
                              {9, 25, 6, 2, 0xA023, 0x009C96},
                              {15, 25, 2, 2, 0xA02F, 0x009CC4},
                              {21, 25, 4, 1, 0xA01F, 0x009CEC}};
    for (u32 i = 0; i < 4; ++i) {
      const Panel& p = kPanels[i];
      pea_w(p.h);
      pea_w(p.w);
      pea_w(p.y);
      pea_w(p.x);
      move_d(0, kL, d(5));
      charge(4);
      d(0) = add(kL, d(0), p.offset);  // ADDI.L #offset,D0
      charge(16);
      push_d(0);
      pea_l(0xC000);
      FK_JSR_AN(p.site, 2);
      if (i & 1) lea_sp(48);
    }
  }

  // The numbers, each drawn only when it differs from its copy.
  if (differs(kLives0, kLivesShown)) {
    if (!number({2, 0x009D26, 0x009D3E}, false, 6, 25)) return;
    lea_sp(32);
  }
  if (differs(kItems0, kItemCountShown)) {
    if (!number({2, 0x009D6A, 0x009D82}, false, 18, 25)) return;
    lea_sp(32);
  }
  tst_abs(kLevelTimer);
  if (!branch(cc_le())) {
    addq_abs(kLevelTimerTally, 1);
    moveq(0, 59);
    cmp_abs(0, kLevelTimerTally);
    if (!branch(cc_ge())) {
      clr_abs(kLevelTimerTally);
      wr32(kLevelTimer, sub(kL, rd32(kLevelTimer), 1));  // SUBQ.L #1,abs.l
      charge(28);
    }
    if (differs(kLevelTimer, kLevelTimerShown)) {
      if (!number({3, 0x009DD0, 0x009DE8}, false, 26, 25)) return;
      lea_sp(32);
    }
  }

  // Top score: raised to the score, then drawn ending in column 29.
  load_d(3, kTopScore);
  load_d(0, kScore0);
  cmp(kL, d(0), d(3));
  charge(6);
  if (!branch(cc_le())) {
    move_d(3, kL, d(0));
    charge(4);
    store_d(kTopScore, 3);
  }
  cmp_abs(3, kTopScoreShown);
  if (!branch(cc_eq())) {
    store_d(kTopScoreShown, 3);
    moveq(4, 0);
    moveq(6, 10);
    // n: digits beyond five, counted with p x 10000; at most two.
    for (;;) {
      cmp_dn_k(4, 2);
      if (branch(cc_ge())) break;
      pea_w(10000);
      push_d(6);
      FK_JSR(0x009E30, 0x073B18, &mul32);
      addq_sp(8);
      cmp(kL, d(3), d(0));
      charge(6);
      if (branch(cc_lt())) break;
      inc_d(4);
      d(6) = mulu(d(6), 10);  // MULU.W #10,D6
      charge(58);
      branch(true);
    }
    tst(d(4), kL);
    charge(4);
    if (!branch(cc_eq())) take_wide_buffer();
    if (!number({3, 0x009E58, 0x009E74}, true, 25, 23)) return;
    back_to_frame();
    a(3) = sp() + 34;
    charge(8);
  }

  // Score: drawn ending in column 13.
  if (differs(kScore0, kScoreShown)) {
    moveq(4, -1);
    moveq(6, 10);
    // n: digits beyond two; at most five.
    for (;;) {
      inc_d(4);
      move_d(0, kL, d(6));
      charge(4);
      d(6) = shift(kShiftLsl, kL, d(6), 2);
      charge(12);
      d(6) = add(kL, d(6), d(0));
      charge(8);
      d(6) = add(kL, d(6), d(6));
      charge(8);
      cmp(kL, d(3), d(6));
      charge(6);
      if (branch(cc_lt())) break;
      cmp_dn_k(4, 5);
      if (!branch(cc_lt())) break;
    }
    cmp_dn_k(4, 3);
    if (!branch(cc_le())) take_wide_buffer();
    if (!number({2, 0x009EC0, 0x009EDC}, true, 12, 23)) return;
    back_to_frame();
  }

  // The health drain of a player in a form other than 0.
  tst_abs(kForm0);
  if (!branch(cc_eq())) {
    tst_abs(kHealth0);
    if (!branch(cc_le())) {
      addq_abs(kHealthDrainTally, 1);
      move_d(0, kL, 299);  // MOVE.L #299,D0
      charge(12);
      cmp_abs(0, kHealthDrainTally);
      if (!branch(cc_ge())) {
        clr_abs(kHealthDrainTally);
        wr32(kHealth0, sub(kL, rd32(kHealth0), 1));
        charge(28);
        if (!branch(cc_gt())) {
          load_d(0, kCurrentSlot);
          d(0) = mulu(d(0), 144);  // MULU.W #144,D0
          charge(58);
          a(0) = d(0);
          charge(4);
          a(0) += 0xFF8846;
          charge(16);
          moveq(0, 2);
          wr32(a(0), d(0));
          tst(d(0), kL);
          charge(12);
        }
        load_d(2, kHealth0);
        cmp_dn_k(2, 9);
        if (!branch(cc_gt())) {
          do {
            icon_cell();
            push_d(1);
            push_d(0);
            push_tile_plane(0xA000);
            FK_JSR(0x009F70, kPutTile, &put_tile);
            lea_sp(16);
            inc_d(2);
            cmp_dn_k(2, 9);
          } while (branch(cc_le()));
        }
      }
    }
  }
  vk::movem_pop(kSavedBar);
  charge(12 + 8 * 8);
  addq_sp(8);
  rts();
}

}  // namespace game
