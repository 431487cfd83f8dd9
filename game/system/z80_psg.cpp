// Sound-hardware set-up: the Z80 is given its bus back with zeroed RAM,
// bank 0 and its reset held (the game drives the chips from the 68000), and
// the PSG's tone channels 0 and 2 are silenced.
#include "game/kit/gen.h"
#include "game/system/routines.h"

using namespace gen;

namespace game {

namespace {
constexpr u32 kZ80BusReq = 0xA11100;
constexpr u32 kZ80Reset = 0xA11200;
constexpr u32 kZ80Bank = 0xA06000;
constexpr u32 kPsgPort = 0xC00011;
}  // namespace

// $0027BC
void setup_z80() {
  push32(1);  // PEA 1.W
  charge(16);
  GEN_CALL(0x0027C0, 0x0027C2, 0x0027FA, &request_z80_bus, 18);
  push32(0x2000);  // PEA $2000.W
  charge(16);
  push32(0);  // CLR.L -(A7)
  tst(0, kL);
  charge(22);
  push_move(0xA00000);  // MOVE.L #$A00000,-(A7)
  charge(20);
  GEN_CALL(0x0027CE, 0x0027D4, 0x0006C2, &game_memset_bytes, 20);
  GEN_CALL(0x0027D4, 0x0027D6, 0x002824, &release_z80_bus, 18);
  push32(0);  // CLR.L -(A7)
  tst(0, kL);
  charge(22);
  GEN_CALL(0x0027D8, 0x0027DA, 0x002842, &set_z80_bank, 18);
  GEN_CALL(0x0027DA, 0x0027DC, 0x00282E, &hold_z80_reset, 18);
  a(7) += 20;  // LEA 20(A7),A7
  charge(8);
  rts(-20);
}

// $0027FA (wait): requests the Z80 bus, releases the reset and, when the low
// word of the argument is non-zero, waits for the grant.
void request_z80_bus() {
  move_d(0, kL, rd32(sp() + 4));  // MOVE.L 4(A7),D0
  charge(16);
  a(0) = kZ80BusReq;  // LEA $A11100,A0
  charge(12);
  wr16(a(0), 0x0100);  // MOVE.W #$100,(A0)
  tst(0x0100, kW);
  charge(12);
  wr16(kZ80Reset, 0x0100);  // MOVE.W #$100,$A11200
  tst(0x0100, kW);
  charge(20);
  tst(d(0), kW);  // TST.W D0
  charge(4);
  charge(10);  // BEQ done
  if (cc_ne()) {
    move_d(1, kL, 0);  // MOVEQ #0,D1
    charge(4);
    do {
      move_d(0, kW, rd16(a(0)));  // MOVE.W (A0),D0
      charge(8);
      move_d(1, kW, d(0));  // MOVE.W D0,D1
      charge(4);
      btst(d(1), 8);  // BTST #8,D1
      charge(10);
      charge(10);  // BNE
    } while (cc_ne());
  }
  rts();
}

// $002824
void release_z80_bus() {
  wr16(kZ80BusReq, 0);  // MOVE.W #0,$A11100
  tst(0, kW);
  charge(20);
  rts();
}

// $00282E
void hold_z80_reset() {
  wr16(kZ80Reset, 0);  // MOVE.W #0,$A11200
  tst(0, kW);
  charge(20);
  rts();
}

// $002842 (bank): nine single-bit writes, least significant bit first.
void set_z80_bank() {
  a(0) = kZ80Bank;  // LEA $A06000,A0
  charge(12);
  move_d(1, kW, rd16(sp() + 6));  // MOVE.W 6(A7),D1
  charge(12);
  move_d(0, kL, 8);  // MOVEQ #8,D0
  charge(4);
  do {
    wr8(a(0), d(1));  // MOVE.B D1,(A0)
    tst(d(1), kB);
    charge(8);
    set_d16(1, shift(kShiftLsr, kW, d(1), 1));  // LSR.W #1,D1
    charge(8);
    charge(10);  // DBF D0
  } while (dbf(0));
  rts();
}

// $002918: tone period 0 and attenuation 15 on channels 0 and 2, twice.
void silence_psg() {
  push_move(d(2));  // MOVE.L D2,-(A7)
  charge(12);
  a(0) = kPsgPort;  // LEA $C00011,A0
  charge(12);
  move_d(1, kW, 0);  // CLR.W D1
  charge(4);
  move_d(2, kL, 0);  // MOVEQ #0,D2
  charge(4);
  do {
    move_d(2, kW, d(1));  // MOVE.W D1,D2
    charge(4);
    move_d(0, kL, d(2));  // MOVE.L D2,D0
    charge(4);
    d(0) = shift(kShiftLsl, kL, d(0), 6);  // LSL.L #6,D0
    charge(20);
    set_d8(0, logic(kB, d(0) | 0x80));  // ORI.B #$80,D0
    charge(8);
    wr8(a(0), d(0));  // MOVE.B D0,(A0)
    tst(d(0), kB);
    charge(8);
    wr8(a(0), 0);  // CLR.B (A0)
    tst(0, kB);
    charge(12);
    move_d(0, kL, d(1));  // MOVE.L D1,D0
    charge(4);
    d(0) = shift(kShiftLsl, kL, d(0), 6);  // LSL.L #6,D0
    charge(20);
    d(0) = logic(kL, d(0) & 0x3FFFC0);  // ANDI.L #$3FFFC0,D0
    charge(16);
    set_d8(0, logic(kB, d(0) | 0x9F));  // ORI.B #$9F,D0
    charge(8);
    wr8(a(0), d(0));  // MOVE.B D0,(A0)
    tst(d(0), kB);
    charge(8);
    set_d16(1, add(kW, d(1), 1));  // ADDQ.W #1,D1
    charge(4);
    cmp(kW, d(1), 3);  // CMPI.W #3,D1
    charge(8);
    charge(10);  // BLS
  } while (cc_ls());
  move_d(2, kL, pop32());  // MOVE.L (A7)+,D2
  charge(12);
  rts();
}

}  // namespace game
