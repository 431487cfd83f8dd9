// The game's general library: two memory fills, string length and copy,
// signed number to decimal text, and the random generator. Arguments are the
// caller's longs at 4(A7), 8(A7), 12(A7); results in D0.
#include "game/kit/gen.h"
#include "game/system/routines.h"

using namespace gen;

namespace game {

// $000568 (dst, value, count): fills count & $FFFF bytes. Short fills go a
// byte at a time; longer ones align to a long, then write 16-byte blocks,
// longs and trailing bytes of a long built from the value byte.
void game_memset_fast() {
  push_move(d(3));  // MOVE.L D3,-(A7)
  charge(12);
  push_move(d(2));  // MOVE.L D2,-(A7)
  charge(12);
  move_d(0, kL, rd32(sp() + 20));  // MOVE.L 20(A7),D0: count
  charge(16);
  move_d(2, kB, rd8(sp() + 19));  // MOVE.B 19(A7),D2: value
  charge(12);
  move_d(3, kW, d(0));  // MOVE.W D0,D3
  charge(4);
  a(0) = rd32(sp() + 12);  // MOVEA.L 12(A7),A0: dst
  charge(16);
  cmp(kW, d(3), 15);  // CMPI.W #15,D3
  charge(8);
  charge(10);  // BLS bytes
  if (cc_ls()) {
    set_d16(0, sub(kW, d(0), 1));  // SUBQ.W #1,D0
    charge(4);
    cmp(kW, d(0), 0xFFFF);  // CMPI.W #-1,D0
    charge(8);
    charge(10);  // BEQ done
    if (cc_ne()) {
      do {
        wr8(a(0), d(2));  // MOVE.B D2,(A0)+
        tst(d(2), kB);
        a(0) += 1;
        charge(8);
        charge(10);  // DBF D0
      } while (dbf(0));
      charge(10);  // BRA done
    }
  } else {
    move_d(0, kL, a(0));  // MOVE.L A0,D0
    charge(4);
    move_d(1, kL, 3);  // MOVEQ #3,D1
    charge(4);
    d(0) = logic(kL, d(0) & d(1));  // AND.L D1,D0
    charge(8);
    charge(10);  // BNE align
    if (cc_ne()) {
      set_d16(3, sub(kW, d(3), 1));  // SUBQ.W #1,D3
      charge(4);
      cmp(kW, d(3), 0xFFFF);  // CMPI.W #-1,D3
      charge(8);
      charge(10);  // BEQ aligned
      if (cc_ne()) {
        for (;;) {
          wr8(a(0), d(2));  // MOVE.B D2,(A0)+
          tst(d(2), kB);
          a(0) += 1;
          charge(8);
          move_d(0, kL, a(0));  // MOVE.L A0,D0
          charge(4);
          move_d(1, kL, 3);  // MOVEQ #3,D1
          charge(4);
          d(0) = logic(kL, d(0) & d(1));  // AND.L D1,D0
          charge(8);
          charge(10);  // DBEQ D3
          if (cc_eq() || !dbf(3)) break;
        }
      }
      charge(10);  // BRA aligned
    }
    // The fill long: the value byte in all four bytes.
    move_d(1, kL, d(2));  // MOVE.L D2,D1
    charge(4);
    d(1) = shift(kShiftLsl, kL, d(1), 8);
    charge(24);
    d(1) = logic(kL, d(1) & 0xFF00);  // ANDI.L #$FF00,D1
    charge(16);
    set_d8(1, logic(kB, d(1) | d(2)));  // OR.B D2,D1
    charge(4);
    move_d(0, kL, d(2));  // MOVE.L D2,D0
    charge(4);
    swap_d(0);
    charge(4);
    move_d(0, kW, 0);  // CLR.W D0
    charge(4);
    d(0) = logic(kL, d(0) & 0xFF0000);  // ANDI.L #$FF0000,D0
    charge(16);
    d(1) = logic(kL, d(1) | d(0));  // OR.L D0,D1
    charge(8);
    move_d(0, kL, 0);  // MOVEQ #0,D0
    charge(4);
    move_d(0, kW, d(2));  // MOVE.W D2,D0
    charge(4);
    set_d16(0, shift(kShiftLsl, kW, d(0), 8));  // LSL.W #8,D0
    charge(22);
    swap_d(0);
    charge(4);
    move_d(0, kW, 0);  // CLR.W D0
    charge(4);
    d(1) = logic(kL, d(1) | d(0));  // OR.L D0,D1
    charge(8);
    // 16-byte blocks.
    move_d(0, kW, d(3));  // MOVE.W D3,D0
    charge(4);
    set_d16(0, shift(kShiftLsr, kW, d(0), 4));  // LSR.W #4,D0
    charge(14);
    set_d16(0, sub(kW, d(0), 1));  // SUBQ.W #1,D0
    charge(4);
    cmp(kW, d(0), 0xFFFF);  // CMPI.W #-1,D0
    charge(8);
    charge(10);  // BEQ longs
    if (cc_ne()) {
      do {
        for (int k = 0; k < 4; ++k) {
          wr32(a(0), d(1));  // MOVE.L D1,(A0)+
          tst(d(1), kL);
          a(0) += 4;
          charge(12);
        }
        charge(10);  // DBF D0
      } while (dbf(0));
    }
    // Remaining longs.
    move_d(0, kW, d(3));  // MOVE.W D3,D0
    charge(4);
    set_d16(0, shift(kShiftLsr, kW, d(0), 2));  // LSR.W #2,D0
    charge(10);
    set_d16(0, logic(kW, d(0) & 3));  // ANDI.W #3,D0
    charge(8);
    set_d16(0, sub(kW, d(0), 1));  // SUBQ.W #1,D0
    charge(4);
    cmp(kW, d(0), 0xFFFF);
    charge(8);
    charge(10);  // BEQ bytes
    if (cc_ne()) {
      do {
        wr32(a(0), d(1));  // MOVE.L D1,(A0)+
        tst(d(1), kL);
        a(0) += 4;
        charge(12);
        charge(10);  // DBF D0
      } while (dbf(0));
    }
    // Trailing bytes.
    move_d(0, kW, d(3));  // MOVE.W D3,D0
    charge(4);
    set_d16(0, logic(kW, d(0) & 3));  // ANDI.W #3,D0
    charge(8);
    set_d16(0, sub(kW, d(0), 1));  // SUBQ.W #1,D0
    charge(4);
    cmp(kW, d(0), 0xFFFF);
    charge(8);
    charge(10);  // BEQ done
    if (cc_ne()) {
      do {
        wr8(a(0), d(2));  // MOVE.B D2,(A0)+
        tst(d(2), kB);
        a(0) += 1;
        charge(8);
        charge(10);  // DBF D0
      } while (dbf(0));
    }
  }
  move_d(2, kL, pop32());  // MOVE.L (A7)+,D2
  charge(12);
  move_d(3, kL, pop32());  // MOVE.L (A7)+,D3
  charge(12);
  rts();
}

// $0006C2 (dst, value, count): count & $FFFF single byte writes.
void game_memset_bytes() {
  move_d(1, kB, rd8(sp() + 11));  // MOVE.B 11(A7),D1
  charge(12);
  a(0) = rd32(sp() + 4);  // MOVEA.L 4(A7),A0
  charge(16);
  move_d(0, kW, rd16(sp() + 14));  // MOVE.W 14(A7),D0
  charge(12);
  set_d16(0, sub(kW, d(0), 1));  // SUBQ.W #1,D0
  charge(4);
  cmp(kW, d(0), 0xFFFF);  // CMPI.W #-1,D0
  charge(8);
  charge(10);  // BEQ done
  if (cc_ne()) {
    do {
      wr8(a(0), d(1));  // MOVE.B D1,(A0)+
      tst(d(1), kB);
      a(0) += 1;
      charge(8);
      charge(10);  // DBF D0
    } while (dbf(0));
  }
  rts();
}

// $0006FE (s): length of a zero-terminated string. Each pass of the scan
// hands the rest of the slice back (the game polls in such loops).
void game_strlen() {
  move_d(0, kL, rd32(sp() + 4));  // MOVE.L 4(A7),D0
  charge(16);
  a(0) = d(0);  // MOVEA.L D0,A0
  charge(4);
  for (;;) {
    tst(rd8(a(0)), kB);  // TST.B (A0)+
    a(0) += 1;
    charge(8);
    charge(10);  // BNE loop
    if (cc_eq()) break;
    irq_poll_yield();
  }
  a(0) -= d(0);  // SUBA.L D0,A0
  charge(8);
  move_d(0, kL, a(0));  // MOVE.L A0,D0
  charge(4);
  d(0) = sub(kL, d(0), 1);  // SUBQ.L #1,D0
  charge(8);
  rts();
}

// $000710 (dst, src): copies src with its zero byte; D0 = dst.
void game_strcpy() {
  move_d(1, kL, rd32(sp() + 4));  // MOVE.L 4(A7),D1
  charge(16);
  a(1) = rd32(sp() + 8);  // MOVEA.L 8(A7),A1
  charge(16);
  a(0) = d(1);  // MOVEA.L D1,A0
  charge(4);
  do {
    move_d(0, kB, rd8(a(1)));  // MOVE.B (A1)+,D0
    a(1) += 1;
    charge(8);
    wr8(a(0), d(0));  // MOVE.B D0,(A0)+
    tst(d(0), kB);
    a(0) += 1;
    charge(8);
    charge(10);  // BNE loop
  } while (cc_ne());
  move_d(0, kL, d(1));  // MOVE.L D1,D0
  charge(4);
  rts();
}

// $000724 (value, dst, width): decimal text of a signed long, zero-padded to
// width digits, built backwards in a 16-byte buffer on the stack.
void number_to_text() {
  a(7) -= 16;  // LEA -16(A7),A7
  charge(8);
  // MOVEM.L D2-D5/A2,-(A7): A2 first at the highest address.
  {
    const u32 base = sp() - 20;
    wr32(base + 16, a(2));
    wr32(base + 12, d(5));
    wr32(base + 8, d(4));
    wr32(base + 4, d(3));
    wr32(base + 0, d(2));
    a(7) = base;
  }
  charge(48);
  move_d(4, kL, rd32(sp() + 40));  // MOVE.L 40(A7),D4: value
  charge(16);
  move_d(5, kL, rd32(sp() + 44));  // MOVE.L 44(A7),D5: dst
  charge(16);
  move_d(3, kL, rd32(sp() + 48));  // MOVE.L 48(A7),D3: width
  charge(16);
  a(2) = sp() + 36;  // LEA 36(A7),A2
  charge(8);
  a(2) -= 1;  // CLR.B -(A2)
  wr8(a(2), 0);
  tst(0, kB);
  charge(14);
  move_d(2, kL, d(4));  // MOVE.L D4,D2
  charge(4);
  d(2) = neg(kL, d(2));  // NEG.L D2
  charge(6);
  tst(d(4), kL);  // TST.L D4
  charge(4);
  charge(10);  // BLT
  if (!cc_lt()) {
    move_d(2, kL, d(4));  // MOVE.L D4,D2
    charge(4);
  }
  tst(d(2), kL);  // TST.L D2
  charge(4);
  charge(10);  // BEQ pad
  if (cc_ne()) {
    do {
      push32(0x0A);  // PEA $A.W
      charge(16);
      push_move(d(2));  // MOVE.L D2,-(A7)
      charge(12);
      GEN_CALL(0x000752, 0x000758, 0x073BC8, &umod32, 20);
      a(7) += 8;  // ADDQ.L #8,A7
      charge(8);
      set_d8(0, add(kB, d(0), 0x30));  // ADDI.B #$30,D0
      charge(8);
      a(2) -= 1;  // MOVE.B D0,-(A2)
      wr8(a(2), d(0));
      tst(d(0), kB);
      charge(8);
      push32(0x0A);  // PEA $A.W
      charge(16);
      push_move(d(2));  // MOVE.L D2,-(A7)
      charge(12);
      GEN_CALL(0x000766, 0x00076C, 0x073B3C, &udiv32, 20);
      a(7) += 8;
      charge(8);
      move_d(2, kL, d(0));  // MOVE.L D0,D2
      charge(4);
      d(3) = sub(kL, d(3), 1);  // SUBQ.L #1,D3
      charge(8);
      tst(d(0), kL);  // TST.L D0
      charge(4);
      charge(10);  // BNE loop
    } while (cc_ne());
  }
  tst(d(3), kL);  // TST.L D3
  charge(4);
  charge(10);  // BLE sign
  if (!cc_le()) {
    do {
      a(2) -= 1;  // MOVE.B #$30,-(A2)
      wr8(a(2), 0x30);
      tst(0x30, kB);
      charge(12);
      d(3) = sub(kL, d(3), 1);  // SUBQ.L #1,D3
      charge(8);
      tst(d(3), kL);  // TST.L D3
      charge(4);
      charge(10);  // BGT loop
    } while (cc_gt());
  }
  tst(d(4), kL);  // TST.L D4
  charge(4);
  charge(10);  // BGE copy
  if (cc_lt()) {
    a(2) -= 1;  // MOVE.B #$2D,-(A2)
    wr8(a(2), 0x2D);
    tst(0x2D, kB);
    charge(12);
  }
  push_move(a(2));  // MOVE.L A2,-(A7)
  charge(12);
  push_move(d(5));  // MOVE.L D5,-(A7)
  charge(12);
  GEN_CALL(0x000790, 0x000794, 0x000710, &game_strcpy, 18);
  push_move(d(5));  // MOVE.L D5,-(A7)
  charge(12);
  GEN_CALL(0x000796, 0x00079A, 0x0006FE, &game_strlen, 18);
  a(7) += 12;  // LEA 12(A7),A7
  charge(8);
  // MOVEM.L (A7)+,D2-D5/A2
  d(2) = rd32(sp() + 0);
  d(3) = rd32(sp() + 4);
  d(4) = rd32(sp() + 8);
  d(5) = rd32(sp() + 12);
  a(2) = rd32(sp() + 16);
  a(7) += 20;
  charge(52);
  a(7) += 16;  // LEA 16(A7),A7
  charge(8);
  rts(-12);
}

// $000E52: next RandomSeed from the seed and the VDP's H/V counter.
void random_word() {
  move_d(0, kW, rd16(0xFF0354));  // MOVE.W $FF0354,D0
  charge(16);
  set_d16(0, shift(kShiftLsr, kW, d(0), 1));  // LSR.W #1,D0
  charge(8);
  move_d(1, kW, rd16(0xC00008));  // MOVE.W $C00008,D1
  charge(16);
  set_d16(0, logic(kW, d(0) ^ d(1)));  // EOR.W D1,D0
  charge(4);
  move_d(1, kW, rd16(0xFF0354));  // MOVE.W $FF0354,D1
  charge(16);
  set_d16(0, logic(kW, d(0) ^ d(1)));  // EOR.W D1,D0
  charge(4);
  wr16(0xFF0354, d(0));  // MOVE.W D0,$FF0354
  tst(d(0), kW);
  charge(16);
  d(0) = add(kL, d(0), d(0));  // ADD.L D0,D0
  charge(8);
  d(0) = logic(kL, d(0) & 0x1FFFE);  // ANDI.L #$1FFFE,D0
  charge(16);
  move_d(1, kW, rd16(0xFF0354));  // MOVE.W $FF0354,D1
  charge(16);
  set_d16(0, logic(kW, d(0) ^ d(1)));  // EOR.W D1,D0
  charge(4);
  wr16(0xFF0354, d(0));  // MOVE.W D0,$FF0354
  tst(d(0), kW);
  charge(16);
  d(0) = logic(kL, d(0) & 0xFFFF);  // ANDI.L #$FFFF,D0
  charge(16);
  rts();
}

}  // namespace game
