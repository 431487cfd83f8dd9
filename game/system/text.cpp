// The text printer: one string as a row of font cells, and texts of several
// lines separated by "/" and ended by "F".
#include "game/system/routines.h"
#include "game/system/video_kit.h"

namespace game {

using namespace gen;
using vk::A;
using vk::D;

namespace {

using vk::kPlaneWidth;
constexpr u32 kTextPalette = 0xFF5F22;
constexpr u32 kFontTileBase = 0xFF73AC;
constexpr u32 kTileSlots = 100;  // print_text's tile buffer, in words
constexpr u32 kLineBytes = 40;   // print_lines' line buffer

constexpr u32 kSaved = D(2) | D(3) | D(4) | D(5) | D(6) | D(7) | A(2) | A(3);

// The byte classes of the character loop, in the order the loop tests them.
// A range class matches when (byte + add) as a byte is at most limit; its
// tile word is the sign-extended byte + FontTileBase + k. A single class
// matches one byte; its tile word is FontTileBase + k.
struct CharClass {
  u8 range;  // 1: range test, 0: single character
  u8 value;  // add for a range, the character for a single
  u8 limit;
  u8 k;
};
constexpr CharClass kClasses[17] = {
    {1, 0x40, 5, 64}, {0, 0xA8, 0, 6},   {0, 0x20, 0, 33}, {1, 0x3A, 25, 65}, {1, 0x20, 5, 66},
    {0, 0xB8, 0, 40}, {1, 0x1A, 25, 67}, {1, 0xD0, 9, 19}, {0, 0x21, 0, 77},  {0, 0x24, 0, 78},
    {0, 0x2C, 0, 79}, {0, 0x2E, 0, 80},  {0, 0x3A, 0, 81}, {0, 0x3F, 0, 82},  {0, 0x7C, 0, 83},
    {0, 0x2D, 0, 84}, {0, 0x2B, 0, 85},
};

inline u32 string_byte(u32 index) { return rd8(a(2) + index); }

// MOVE.L D2,D0; ADD.L D0,D0; ANDI.L #$1FFFE,D0; LEA 0(A6,D0.L),A0: the
// slot of character i (the AND strips the high word of D2).
inline void slot_address() {
  d(0) = d(2);
  vk::nz(d(0), 2);
  charge(4);
  d(0) = vk::add(d(0), d(0), 2);
  charge(8);
  d(0) &= 0x1FFFE;
  vk::nz(d(0), 2);
  charge(16);
  a(0) = a(6) + d(0);
  charge(12);
}

// MOVE.W D0,-200(A0)
inline void slot_store() {
  wr16(a(0) - 200, d16(0));
  vk::nz(d16(0), 1);
  charge(12);
}

// MOVEQ #0,D0; MOVE.W D2,D0
inline void index_to_d0() {
  d(0) = 0;
  vk::nz(0, 2);
  charge(4);
  set_d16(0, d16(2));
  vk::nz(d16(0), 1);
  charge(4);
}

// A word argument pushed as MOVE.W src,-(A7); CLR.W -(A7).
inline void push_word(u32 v) {
  sp() -= 2;
  wr16(sp(), v);
  vk::nz(v, 1);
  charge(8);
  sp() -= 2;
  wr16(sp(), 0);
  vk::nz(0, 1);
  charge(14);
}

// The line buffer of print_lines to zero: bytes -40(A6) to -1(A6), 39
// reloaded into the given register on every pass.
inline void zero_line_buffer(int limit_reg) {
  for (;;) {
    wr8(a(6) - 40 + d(0), 0);  // CLR.B -40(A6,D0.L)
    vk::nz(0, 0);
    charge(18);
    d(0) = vk::add(d(0), 1, 2);
    charge(8);
    d(limit_reg) = 39;
    vk::nz(39, 2);
    charge(4);
    vk::cmp(d(0), d(limit_reg), 2);
    charge(6);
    charge(10);  // BLE
    if (!cc_le()) break;
  }
}

// print_text's five arguments from print_lines: plane, the line buffer, the
// attribute bits, x + 1, y; y goes as a long from D5 after a "/" and as a
// word from D4 for the last line.
inline void push_print_args(bool y_from_d5) {
  if (y_from_d5) {
    set_d16(5, d16(4));  // MOVE.W D4,D5
    vk::nz(d16(5), 1);
    charge(4);
    push_move(d(5));
    charge(12);
  } else {
    push_word(d16(4));
  }
  push_word(d16(3));
  push_word(a(3) & 0xFFFF);
  push32(a(6) - 40);  // PEA -40(A6)
  charge(16);
  push_word(d16(7));
}

}  // namespace

void print_text() {
  vk::link(200);  // LINK A6,#-200
  charge(16);
  vk::movem_push(kSaved);
  charge(8 + 8 * 8);
  a(2) = rd32(a(6) + 12);  // string
  charge(16);
  d(3) = rd32(a(6) + 20);  // x, as a long
  vk::nz(d(3), 2);
  charge(16);
  set_d16(7, rd16(a(6) + 10));  // plane
  vk::nz(d16(7), 1);
  charge(12);
  set_a16(3, rd16(a(6) + 18));  // attribute bits
  charge(12);
  set_d16(5, d16(3));  // MOVE.W D3,D5: x
  vk::nz(d16(5), 1);
  charge(4);
  set_d16(6, rd16(a(6) + 26));  // y
  vk::nz(d16(6), 1);
  charge(12);
  set_d16(2, rd16(kPlaneWidth));
  vk::nz(d16(2), 1);
  charge(16);

  push32(a(2));
  vk::nz(a(2), 2);
  charge(12);
  GEN_CALL(0x002DE6, 0x002DEC, 0x0006FE, game_strlen, 20);
  sp() += 4;
  charge(8);
  d(4) = d(0);
  vk::nz(d(4), 2);
  charge(4);

  // Clip the count at the plane's right edge (unsigned: x beyond the width
  // cuts nothing).
  d(0) = 0;  // CLR.L D0
  vk::nz(0, 2);
  charge(6);
  set_d16(0, d16(2));
  vk::nz(d16(0), 1);
  charge(4);
  d(1) = 0;  // CLR.L D1
  vk::nz(0, 2);
  charge(6);
  set_d16(1, d16(5));
  vk::nz(d16(1), 1);
  charge(4);
  d(0) = vk::sub(d(0), d(1), 2);
  charge(8);
  vk::cmp(d(4), d(0), 2);  // CMP.L D0,D4
  charge(6);
  charge(10);  // BLS past the cut
  if (!cc_ls()) {
    d(4) = 0;  // CLR.L D4; MOVE.W D2,D4; SUB.L D1,D4
    vk::nz(0, 2);
    charge(6);
    set_d16(4, d16(2));
    vk::nz(d16(4), 1);
    charge(4);
    d(4) = vk::sub(d(4), d(1), 2);
    charge(8);
  }

  // The tile buffer holds 100 words and the frame link and return address
  // lie right above it: a longer count (a long string placed beyond the
  // plane's right edge, which the clip lets through) is cut to the buffer.
  if (d(4) > kTileSlots) d(4) = kTileSlots;

  d(1) = rd32(kFontTileBase);
  vk::nz(d(1), 2);
  charge(20);
  set_d16(2, 0);  // CLR.W D2: character index
  vk::nz(0, 1);
  charge(4);
  vk::nz(d(4), 2);  // TST.L D4
  charge(4);
  charge(10);  // BEQ to the call
  if (!cc_eq()) {
    d(3) = 0;
    vk::nz(0, 2);
    charge(4);
    for (;;) {
      for (u32 t = 0; t < 17; ++t) {
        const CharClass& c = kClasses[t];
        bool match;
        if (t == 0) {
          set_d16(3, d16(2));  // MOVE.W D2,D3
          vk::nz(d16(3), 1);
          charge(4);
          set_d8(0, string_byte(d(3)));  // MOVE.B 0(A2,D3.L),D0
          vk::nz(d8(0), 0);
          charge(14);
        } else if (c.range) {
          index_to_d0();
          set_d8(0, string_byte(d(0)));
          vk::nz(d8(0), 0);
          charge(14);
        }
        if (c.range) {
          set_d8(0, vk::add(d8(0), c.value, 0));  // ADDI.B #add,D0
          charge(8);
          vk::cmp(d8(0), c.limit, 0);  // CMPI.B #limit,D0
          charge(8);
          charge(10);  // BHI past the store
          match = !cc_hi();
        } else {
          index_to_d0();
          vk::cmp(string_byte(d(0)), c.value, 0);  // CMPI.B #c,0(A2,D0.L)
          charge(18);
          charge(10);  // BNE past the store
          match = cc_eq();
        }
        if (!match) continue;
        slot_address();
        if (c.range) {
          index_to_d0();
          set_d8(0, string_byte(d(0)));
          vk::nz(d8(0), 0);
          charge(14);
          set_d16(0, u32(s32(s8(u8(d8(0))))));  // EXT.W D0
          vk::nz(d16(0), 1);
          charge(4);
          set_d16(0, vk::add(d16(0), d16(1), 1));
          charge(4);
          set_d16(0, vk::add(d16(0), c.k, 1));
          charge(8);
        } else {
          set_d16(0, d16(1));  // MOVE.W D1,D0
          vk::nz(d16(0), 1);
          charge(4);
          set_d16(0, vk::add(d16(0), c.k, 1));
          charge(c.k <= 8 ? 4 : 8);  // ADDQ.W for the small constant
        }
        slot_store();
      }
      set_d16(2, vk::add(d16(2), 1, 1));  // ADDQ.W #1,D2
      charge(4);
      d(0) = 0;  // CLR.L D0
      vk::nz(0, 2);
      charge(6);
      set_d16(0, d16(2));
      vk::nz(d16(0), 1);
      charge(4);
      vk::cmp(d(4), d(0), 2);  // CMP.L D0,D4
      charge(6);
      charge(10);  // BHI.W to the loop head
      if (!cc_hi()) break;
    }
  }

  vk::pea(1);  // height
  charge(16);
  push_word(d16(4));  // width
  push_word(d16(6));  // y
  push_word(d16(5));  // x
  d(0) = rd32(kTextPalette);
  vk::nz(d(0), 2);
  charge(20);
  d(1) = 13;
  vk::nz(13, 2);
  charge(4);
  d(0) = vk::shift(kShiftLsl, d(0), 13, 2);
  charge(16);
  set_d16(0, vk::add(d16(0), 0x8000, 1));
  charge(8);
  set_d16(1, a(3));  // MOVE.W A3,D1
  vk::nz(d16(1), 1);
  charge(4);
  set_d16(0, d16(0) | d16(1));
  vk::nz(d16(0), 1);
  charge(4);
  push_word(d16(0));   // attribute word
  push32(a(6) - 200);  // PEA -200(A6): the tile buffer
  charge(16);
  push_word(d16(7));  // plane
  GEN_CALL(0x0030FE, 0x003104, 0x0020E2, put_tile_map, 20);
  sp() += 28;
  charge(8);
  vk::movem_load(a(6) - 232, kSaved);
  charge(16 + 8 * 8);
  vk::unlk();
  charge(12);
  rts(-60);
}

void print_lines() {
  vk::link(40);  // LINK A6,#-40
  charge(16);
  vk::movem_push(kSaved);
  charge(8 + 8 * 8);
  a(2) = rd32(a(6) + 12);  // the text
  charge(16);
  set_d16(7, rd16(a(6) + 10));  // plane
  vk::nz(d16(7), 1);
  charge(12);
  set_a16(3, rd16(a(6) + 18));  // attribute bits
  charge(12);
  d(1) = 0;  // write index into the line buffer
  vk::nz(0, 2);
  charge(4);
  d(3) = 0;  // CLR.L D3; MOVE.W x,D3; ADDQ.L #1,D3
  vk::nz(0, 2);
  charge(6);
  set_d16(3, rd16(a(6) + 22));
  vk::nz(d16(3), 1);
  charge(12);
  d(3) = vk::add(d(3), 1, 2);
  charge(8);
  d(4) = 0;
  vk::nz(0, 2);
  charge(4);
  set_d16(4, rd16(a(6) + 26));  // y
  vk::nz(d16(4), 1);
  charge(12);
  d(0) = 0;
  vk::nz(0, 2);
  charge(4);
  zero_line_buffer(2);
  set_d8(2, 0);  // CLR.B D2: the read index
  vk::nz(0, 0);
  charge(4);
  d(5) = 0;
  vk::nz(0, 2);
  charge(4);

  s32 adjust = -32;
  for (;;) {
    {
      vk::cmp(string_byte(d(2)), 0x2F, 0);  // CMPI.B #'/',0(A2,D2.L)
      charge(18);
      charge(10);  // BNE to the "F" test
      if (cc_eq()) {
        push_print_args(true);
        GEN_CALL(0x003164, 0x003168, 0x002DC0, print_text, 18);
        adjust -= 20;
        d(2) = vk::add(d(2), 1, 2);
        charge(8);
        d(1) = 0;
        vk::nz(0, 2);
        charge(4);
        d(4) = vk::add(d(4), 2, 2);  // two cell rows down
        charge(8);
        sp() += 20;
        charge(8);
        d(0) = 0;
        vk::nz(0, 2);
        charge(4);
        zero_line_buffer(6);
      }
    }
    // After a "/" the next byte goes straight to this test.
    vk::cmp(string_byte(d(2)), 0x46, 0);  // CMPI.B #'F',0(A2,D2.L)
    charge(18);
    charge(10);  // BNE to the copy
    if (cc_eq()) break;
    {
      // The line buffer keeps its last byte for the terminating zero and the
      // frame link lies right above it: the bytes of a line beyond 39 are
      // read but dropped.
      const u32 v = string_byte(d(2));  // MOVE.B 0(A2,D2.L),-40(A6,D1.L)
      if (d(1) < kLineBytes - 1) wr8(a(6) - 40 + d(1), v);
      vk::nz(v, 0);
      charge(24);
    }
    d(1) = vk::add(d(1), 1, 2);
    charge(8);
    d(2) = vk::add(d(2), 1, 2);
    charge(8);
    charge(10);  // BRA to the "/" test
  }

  push_print_args(false);
  GEN_CALL(0x00319C, 0x0031A0, 0x002DC0, print_text, 18);
  adjust -= 20;
  sp() += 20;
  charge(8);
  charge(10);  // BRA to the return sequence
  vk::movem_load(a(6) - 72, kSaved);
  charge(16 + 8 * 8);
  vk::unlk();
  charge(12);
  rts(adjust);
}

}  // namespace game
