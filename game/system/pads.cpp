// Joypad library: port set-up, the three-button read, the per-VBlank poll
// with its input hook, button queries and the frame wait.
#include "game/kit/gen.h"
#include "game/system/routines.h"

using namespace gen;

namespace game {

namespace {

constexpr u32 kPadWords = 0xFF0338;
constexpr u32 kPortFlag1 = 0xFF0348;
constexpr u32 kPortFlag2 = 0xFF0349;
constexpr u32 kInputHook = 0xFF55E6;

// MOVE.W Dn,-(A7) then CLR.W -(A7): a word pushed as a zero-extended long.
void push_word_as_long(u32 v) {
  a(7) -= 2;
  wr16(a(7), v);
  tst(v, kW);
  charge(8);
  a(7) -= 2;
  wr16(a(7), 0);
  tst(0, kW);
  charge(14);
}

// The hook call of a polled slot: (slot, changed, buttons) once the slot
// argument is pushed by the caller. JSR (A0) and LEA 12(A7),A7 follow.
// Returns false when the poll must stop (an unwind runs through it).
bool call_hook(u32 site) {
  a(0) = rd32(kInputHook);  // MOVEA.L $FF55E6,A0
  charge(20);
  if (call_dynamic(site, site + 2, a(0), 16)) return false;
  a(7) += 12;  // LEA 12(A7),A7
  charge(8);
  return true;
}

// The adaptor slots of one port (never enabled by the game: the port flags
// are only ever 1). Returns false on an unwind.
bool poll_adaptor(u32 first, u32 last, u32 read_site, u32 hook_site, int* hooks) {
  move_d(2, kL, first);  // MOVEQ #first,D2
  charge(4);
  move_d(4, kL, 0);  // MOVEQ #0,D4
  charge(4);
  a(2) = kPadWords;  // LEA $FF0338,A2
  charge(12);
  do {
    move_d(4, kW, d(2));  // MOVE.W D2,D4
    charge(4);
    push_move(d(4));  // MOVE.L D4,-(A7)
    charge(12);
    if (call(read_site, read_site + 4, 0x002B48, &read_three_button_pad, 18)) return false;
    move_d(1, kW, d(0));  // MOVE.W D0,D1
    charge(4);
    move_d(0, kL, d(2));  // MOVE.L D2,D0
    charge(4);
    d(0) = add(kL, d(0), d(0));  // ADD.L D0,D0
    charge(8);
    d(0) = logic(kL, d(0) & 0x1FFFE);  // ANDI.L #$1FFFE,D0
    charge(16);
    move_d(3, kW, rd16(a(2) + d(0)));  // MOVE.W 0(A2,D0.L),D3
    charge(14);
    set_d16(3, logic(kW, d(3) ^ d(1)));  // EOR.W D1,D3
    charge(4);
    move_d(0, kL, d(2));
    charge(4);
    d(0) = add(kL, d(0), d(0));
    charge(8);
    d(0) = logic(kL, d(0) & 0x1FFFE);
    charge(16);
    wr16(a(2) + d(0), d(1));  // MOVE.W D1,0(A2,D0.L)
    tst(d(1), kW);
    charge(14);
    a(7) += 4;  // ADDQ.L #4,A7
    charge(8);
    tst(rd32(kInputHook), kL);  // TST.L $FF55E6
    charge(20);
    charge(10);  // BEQ next
    if (cc_ne()) {
      tst(d(3), kW);  // TST.W D3
      charge(4);
      charge(10);  // BEQ next
      if (cc_ne()) {
        push_word_as_long(d(1));
        push_word_as_long(d(3));
        push_word_as_long(d(2));
        if (!call_hook(hook_site)) return false;
        *hooks += 1;
      }
    }
    set_d16(2, add(kW, d(2), 1));  // ADDQ.W #1,D2
    charge(4);
    cmp(kW, d(2), last);  // CMPI.W #last,D2
    charge(8);
    charge(10);  // BLS
  } while (cc_ls());
  return true;
}

// One port's pad: read, store, report a change to the hook. slot_arg_pea
// tells whether the slot number is pushed by PEA (port 2) or CLR.L (port 1).
// Returns false on an unwind.
bool poll_port(u32 flag, u32 slot, u32 read_site, u32 read_ret, u32 hook_site,
               u32 adaptor_read_site, u32 adaptor_hook_site, u32 adaptor_first,
               u32 adaptor_last, int* hooks) {
  if (slot == 0) {
    push32(0);  // CLR.L -(A7)
    tst(0, kL);
    charge(22);
  } else {
    push32(slot);  // PEA 1.W
    charge(16);
  }
  if (call(read_site, read_ret, 0x002B48, &read_three_button_pad, 18)) return false;
  a(0) = kPadWords + 2 * slot;  // LEA
  charge(12);
  move_d(3, kW, rd16(a(0)));  // MOVE.W (A0),D3
  charge(8);
  set_d16(3, logic(kW, d(3) ^ d(0)));  // EOR.W D0,D3
  charge(4);
  wr16(a(0), d(0));  // MOVE.W D0,(A0)
  tst(d(0), kW);
  charge(8);
  a(7) += 4;  // ADDQ.L #4,A7
  charge(8);
  tst(rd32(kInputHook), kL);  // TST.L $FF55E6
  charge(20);
  charge(10);  // BEQ
  if (cc_ne()) {
    tst(d(3), kW);  // TST.W D3
    charge(4);
    charge(10);  // BEQ
    if (cc_ne()) {
      push_word_as_long(d(0));
      push_word_as_long(d(3));
      if (slot == 0) {
        push32(0);  // CLR.L -(A7)
        tst(0, kL);
        charge(22);
      } else {
        push32(slot);  // PEA 1.W
        charge(16);
      }
      if (!call_hook(hook_site)) return false;
      *hooks += 1;
    }
  }
  btst(rd8(flag), 3);  // BTST #3,flag
  charge(20);
  charge(10);  // BEQ
  if (cc_ne())
    return poll_adaptor(adaptor_first, adaptor_last, adaptor_read_site, adaptor_hook_site, hooks);
  return true;
}

}  // namespace

// $002A2C: TH as an output on all three ports, pad words cleared, both
// ports enabled, no input hook.
void pads_init() {
  a(0) = 0xA10009;  // LEA $A10009,A0
  charge(12);
  for (int port = 0; port < 3; ++port) {
    if (port) {
      a(0) += 2;  // ADDQ.L #2,A0
      charge(8);
    }
    wr8(a(0), 0x40);  // MOVE.B #$40,(A0)
    tst(0x40, kB);
    charge(12);
  }
  push32(16);  // PEA $10.W
  charge(16);
  push32(0);  // CLR.L -(A7)
  tst(0, kL);
  charge(22);
  push32(kPadWords);  // PEA $FF0338
  charge(20);
  GEN_CALL(0x002A4E, 0x002A54, 0x000568, &game_memset_fast, 20);
  wr8(kPortFlag1, 1);  // MOVE.B #1,$FF0348
  tst(1, kB);
  charge(20);
  wr8(kPortFlag2, 1);  // MOVE.B #1,$FF0349
  tst(1, kB);
  charge(20);
  wr32(kInputHook, 0);  // CLR.L $FF55E6
  tst(0, kL);
  charge(28);
  a(7) += 12;  // LEA 12(A7),A7
  charge(8);
  rts(-12);
}

// $002A70 (address)
void set_input_hook() {
  const u32 v = rd32(sp() + 4);  // MOVE.L 4(A7),$FF55E6
  wr32(kInputHook, v);
  tst(v, kL);
  charge(32);
  rts();
}

// $002A9C (slot): one slot's buttons, or the OR of all eight for $FFFF.
void pad_buttons() {
  push_move(d(3));  // MOVE.L D3,-(A7)
  charge(12);
  push_move(d(2));  // MOVE.L D2,-(A7)
  charge(12);
  move_d(0, kW, rd16(sp() + 14));  // MOVE.W 14(A7),D0
  charge(12);
  cmp(kW, d(0), 0xFFFF);  // CMPI.W #-1,D0
  charge(8);
  charge(10);  // BNE one
  if (cc_eq()) {
    move_d(3, kW, 0);  // CLR.W D3
    charge(4);
    move_d(2, kL, 7);  // MOVEQ #7,D2
    charge(4);
    move_d(1, kL, 0);  // MOVEQ #0,D1
    charge(4);
    a(0) = kPadWords;  // LEA $FF0338,A0
    charge(12);
    do {
      move_d(1, kW, d(2));  // MOVE.W D2,D1
      charge(4);
      move_d(0, kL, d(1));  // MOVE.L D1,D0
      charge(4);
      d(0) = add(kL, d(0), d(0));  // ADD.L D0,D0
      charge(8);
      set_d16(3, logic(kW, d(3) | rd16(a(0) + d(0))));  // OR.W 0(A0,D0.L),D3
      charge(14);
      charge(10);  // DBF D2
    } while (dbf(2));
    move_d(0, kL, 0);  // CLR.L D0
    charge(6);
    move_d(0, kW, d(3));  // MOVE.W D3,D0
    charge(4);
    charge(10);  // BRA done
  } else {
    d(0) = add(kL, d(0), d(0));  // ADD.L D0,D0
    charge(8);
    d(0) = logic(kL, d(0) & 0x1FFFE);  // ANDI.L #$1FFFE,D0
    charge(16);
    a(0) = kPadWords;  // LEA $FF0338,A0
    charge(12);
    move_d(0, kW, rd16(a(0) + d(0)));  // MOVE.W 0(A0,D0.L),D0
    charge(14);
    d(0) = logic(kL, d(0) & 0xFFFF);  // ANDI.L #$FFFF,D0
    charge(16);
  }
  move_d(2, kL, pop32());  // MOVE.L (A7)+,D2
  charge(12);
  move_d(3, kL, pop32());  // MOVE.L (A7)+,D3
  charge(12);
  rts();
}

// $002B48 (port): TH high reads Up, Down, Left, Right, B, C; TH low reads A
// and Start. Returns the pressed buttons (1 = pressed).
void read_three_button_pad() {
  move_d(1, kL, rd32(sp() + 4));  // MOVE.L 4(A7),D1
  charge(16);
  cmp(kW, d(1), 1);  // CMPI.W #1,D1
  charge(8);
  charge(10);  // BHI none
  if (cc_hi()) {
    move_d(0, kL, 0);  // MOVEQ #0,D0
    charge(4);
    rts();
    return;
  }
  d(1) = add(kL, d(1), d(1));  // ADD.L D1,D1
  charge(8);
  move_d(0, kL, d(1));  // MOVE.L D1,D0
  charge(4);
  d(0) = logic(kL, d(0) & 0x1FFFE);  // ANDI.L #$1FFFE,D0
  charge(16);
  a(0) = d(0);  // MOVEA.L D0,A0
  charge(4);
  a(0) += 0xA10003;  // ADDA.L #$A10003,A0
  charge(16);
  wr8(a(0), 0x40);  // MOVE.B #$40,(A0): TH high
  tst(0x40, kB);
  charge(12);
  charge(4);  // NOP
  charge(4);  // NOP
  move_d(1, kB, rd8(a(0)));  // MOVE.B (A0),D1
  charge(8);
  set_d8(1, logic(kB, d(1) & 0x3F));  // ANDI.B #$3F,D1
  charge(8);
  wr8(a(0), 0);  // CLR.B (A0): TH low
  tst(0, kB);
  charge(12);
  charge(4);  // NOP
  charge(4);  // NOP
  move_d(0, kB, rd8(a(0)));  // MOVE.B (A0),D0
  charge(8);
  set_d8(0, logic(kB, d(0) & 0x30));  // ANDI.B #$30,D0
  charge(8);
  set_d8(0, shift(kShiftLsl, kB, d(0), 2));  // LSL.B #2,D0
  charge(10);
  set_d8(1, logic(kB, d(1) | d(0)));  // OR.B D0,D1
  charge(4);
  set_d16(1, logic(kW, ~d(1)));  // NOT.W D1
  charge(4);
  move_d(0, kL, 0);  // CLR.L D0
  charge(6);
  move_d(0, kB, d(1));  // MOVE.B D1,D0
  charge(4);
  rts();
}

// $002B92: once per VBlank. Reads the enabled ports into PadWords and calls
// the input hook with (slot, changed, buttons) for a slot that changed.
void pads_poll() {
  int hooks = 0;
  {
    const u32 base = sp() - 16;  // MOVEM.L D2-D4/A2,-(A7)
    wr32(base + 12, a(2));
    wr32(base + 8, d(4));
    wr32(base + 4, d(3));
    wr32(base + 0, d(2));
    a(7) = base;
    charge(40);
  }
  tst(rd8(kPortFlag1), kB);  // TST.B $FF0348
  charge(16);
  charge(10);  // BEQ.W port 2
  if (cc_ne() && !poll_port(kPortFlag1, 0, 0x002BA2, 0x002BA4, 0x002BCE, 0x002BEC, 0x002C30, 2, 4,
                            &hooks))
    return;
  tst(rd8(kPortFlag2), kB);  // TST.B $FF0349
  charge(16);
  charge(10);  // BEQ.W done
  if (cc_ne() && !poll_port(kPortFlag2, 1, 0x002C4C, 0x002C50, 0x002C7C, 0x002C9A, 0x002CDE, 5, 7,
                            &hooks))
    return;
  d(2) = rd32(sp() + 0);  // MOVEM.L (A7)+,D2-D4/A2
  d(3) = rd32(sp() + 4);
  d(4) = rd32(sp() + 8);
  a(2) = rd32(sp() + 12);
  a(7) += 16;
  charge(44);
  rts(-12 * hooks);
}

// $002DA4 (count): waits count & $FFFF vertical blankings.
void wait_frames() {
  push_move(d(2));  // MOVE.L D2,-(A7)
  charge(12);
  move_d(2, kW, rd16(sp() + 10));  // MOVE.W 10(A7),D2
  charge(12);
  set_d16(2, sub(kW, d(2), 1));  // SUBQ.W #1,D2
  charge(4);
  cmp(kW, d(2), 0xFFFF);  // CMPI.W #-1,D2
  charge(8);
  charge(10);  // BEQ done
  if (cc_ne()) {
    do {
      // wait_next_vblank belongs to the video library: by address.
      GEN_CALL(0x002DB2, 0x002DB8, 0x00120A, nullptr, 20);
      charge(10);  // DBF D2
    } while (dbf(2));
  }
  move_d(2, kL, pop32());  // MOVE.L (A7)+,D2
  charge(12);
  rts();
}

}  // namespace game
