// The compiler's 32-bit multiply and divide helpers. The 68000 multiplies
// only 16 x 16 and divides only 32 / 16, so these build the long forms from
// word operations on the stack arguments (a at 4(A7), b at 8(A7) on entry).
#include "game/kit/gen.h"
#include "game/system/routines.h"

using namespace gen;

namespace game {

// $073B18: D0 = a x b modulo 2^32. The a.hi x b.hi product never matters.
void mul32() {
  move_d(0, kW, rd16(sp() + 4));  // MOVE.W 4(A7),D0: a.hi
  charge(12);
  d(0) = mulu(d(0), rd16(sp() + 10));  // MULU 10(A7),D0: x b.lo
  charge(62);
  move_d(1, kW, rd16(sp() + 6));  // MOVE.W 6(A7),D1: a.lo
  charge(12);
  d(1) = mulu(d(1), rd16(sp() + 8));  // MULU 8(A7),D1: x b.hi
  charge(62);
  set_d16(0, add(kW, d(0), d(1)));  // ADD.W D1,D0
  charge(4);
  swap_d(0);
  charge(4);
  move_d(0, kW, 0);  // CLR.W D0
  charge(4);
  move_d(1, kW, rd16(sp() + 6));  // MOVE.W 6(A7),D1
  charge(12);
  d(1) = mulu(d(1), rd16(sp() + 10));  // MULU 10(A7),D1: a.lo x b.lo
  charge(62);
  d(0) = add(kL, d(0), d(1));  // ADD.L D1,D0
  charge(8);
  rts();
}

// $073B3C: D0 = floor(a / b), unsigned; b = 0 gives a (DIVU leaves its
// destination alone on a zero divisor).
void udiv32() {
  push_move(d(2));  // MOVE.L D2,-(A7)
  charge(12);
  move_d(1, kL, rd32(sp() + 12));  // MOVE.L 12(A7),D1: b
  charge(16);
  move_d(0, kL, rd32(sp() + 8));  // MOVE.L 8(A7),D0: a
  charge(16);
  cmp(kL, d(1), 0x10000);  // CMPI.L #$10000,D1
  charge(14);
  charge(10);  // BCC long_divisor
  if (cc_cs()) {
    // Short divisor: two DIVU steps, high word then low word of a.
    move_d(2, kL, d(0));  // MOVE.L D0,D2
    charge(4);
    move_d(2, kW, 0);  // CLR.W D2
    charge(4);
    swap_d(2);
    charge(4);
    d(2) = divu(d(2), d(1));  // DIVU D1,D2
    charge(140);
    move_d(0, kW, d(2));  // MOVE.W D2,D0
    charge(4);
    swap_d(0);
    charge(4);
    move_d(2, kW, rd16(sp() + 10));  // MOVE.W 10(A7),D2: a.lo
    charge(12);
    d(2) = divu(d(2), d(1));  // DIVU D1,D2
    charge(140);
    move_d(0, kW, d(2));  // MOVE.W D2,D0
    charge(4);
    charge(10);  // BRA done
  } else {
    // Long divisor: shift both until the divisor fits in a word, divide,
    // and correct the trial quotient by at most one.
    move_d(2, kL, d(1));  // MOVE.L D1,D2
    charge(4);
    do {
      d(1) = shift(kShiftLsr, kL, d(1), 1);
      charge(10);
      d(0) = shift(kShiftLsr, kL, d(0), 1);
      charge(10);
      cmp(kL, d(1), 0x10000);  // CMPI.L #$10000,D1
      charge(14);
      charge(10);  // BCC
    } while (cc_cc());
    d(0) = divu(d(0), d(1));  // DIVU D1,D0
    charge(140);
    d(0) = logic(kL, d(0) & 0xFFFF);  // ANDI.L #$FFFF,D0
    charge(16);
    move_d(1, kL, d(2));  // MOVE.L D2,D1
    charge(4);
    d(1) = mulu(d(1), d(0));  // MULU D0,D1: q x b.lo
    charge(54);
    swap_d(2);
    charge(4);
    d(2) = mulu(d(2), d(0));  // MULU D0,D2: q x b.hi
    charge(54);
    swap_d(2);
    charge(4);
    tst(d(2), kW);  // TST.W D2
    charge(4);
    charge(10);  // BNE too_large
    bool too_large = cc_ne();
    if (!too_large) {
      d(1) = add(kL, d(1), d(2));  // ADD.L D2,D1
      charge(8);
      charge(10);  // BCS too_large
      too_large = cc_cs();
      if (!too_large) {
        cmp(kL, d(1), rd32(sp() + 8));  // CMP.L 8(A7),D1
        charge(18);
        charge(10);  // BLS done
        too_large = !cc_ls();
      }
    }
    if (too_large) {
      d(0) = sub(kL, d(0), 1);  // SUBQ.L #1,D0
      charge(8);
    }
  }
  move_d(2, kL, pop32());  // MOVE.L (A7)+,D2
  charge(12);
  rts();
}

// $073B98: signed quotient through udiv32 on the magnitudes; the low byte of
// D2 tracks the sign (negated once per negative operand).
void sdiv32() {
  push_move(d(2));  // MOVE.L D2,-(A7)
  charge(12);
  move_d(2, kL, 1);  // MOVEQ #1,D2
  charge(4);
  move_d(1, kL, rd32(sp() + 12));  // MOVE.L 12(A7),D1: b
  charge(16);
  charge(10);  // BPL
  if (cc_mi()) {
    d(1) = neg(kL, d(1));
    charge(6);
    set_d8(2, neg(kB, d(2)));  // NEG.B D2
    charge(4);
  }
  move_d(0, kL, rd32(sp() + 8));  // MOVE.L 8(A7),D0: a
  charge(16);
  charge(10);  // BPL
  if (cc_mi()) {
    d(0) = neg(kL, d(0));
    charge(6);
    set_d8(2, neg(kB, d(2)));
    charge(4);
  }
  push_move(d(1));  // MOVE.L D1,-(A7)
  charge(12);
  push_move(d(0));  // MOVE.L D0,-(A7)
  charge(12);
  GEN_CALL(0x073BB4, 0x073BBA, 0x073B3C, &udiv32, 20);
  a(7) += 8;  // ADDQ.L #8,A7
  charge(8);
  tst(d(2), kB);  // TST.B D2
  charge(4);
  charge(10);  // BPL
  if (cc_mi()) {
    d(0) = neg(kL, d(0));
    charge(6);
  }
  move_d(2, kL, pop32());  // MOVE.L (A7)+,D2
  charge(12);
  rts();
}

// $073BC8: a - (a / b) x b through udiv32 and mul32.
void umod32() {
  move_d(1, kL, rd32(sp() + 8));  // MOVE.L 8(A7),D1: b
  charge(16);
  move_d(0, kL, rd32(sp() + 4));  // MOVE.L 4(A7),D0: a
  charge(16);
  push_move(d(1));
  charge(12);
  push_move(d(0));
  charge(12);
  GEN_CALL(0x073BD4, 0x073BDA, 0x073B3C, &udiv32, 20);
  a(7) += 8;  // ADDQ.L #8,A7
  charge(8);
  move_d(1, kL, rd32(sp() + 8));  // MOVE.L 8(A7),D1: b
  charge(16);
  push_move(d(1));
  charge(12);
  push_move(d(0));  // the quotient
  charge(12);
  GEN_CALL(0x073BE4, 0x073BEA, 0x073B18, &mul32, 20);
  a(7) += 8;
  charge(8);
  move_d(1, kL, rd32(sp() + 4));  // MOVE.L 4(A7),D1: a
  charge(16);
  d(1) = sub(kL, d(1), d(0));  // SUB.L D0,D1
  charge(8);
  move_d(0, kL, d(1));  // MOVE.L D1,D0
  charge(4);
  rts();
}

}  // namespace game
