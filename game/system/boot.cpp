// The game's reset code, its two interrupt handlers with their work
// routines, the start-up sequence and the frame-hook setter.
#include <initializer_list>

#include "game/kit/gen.h"
#include "game/spec.h"
#include "game/system/routines.h"
#include "runtime/bus/machine_record.h"
#include "runtime/engine/resume.h"

using namespace gen;

namespace game {

namespace {

constexpr u32 kFrameHook = 0xFF0000;
constexpr u32 kLineHook = 0xFF0004;
constexpr u32 kRequestLong = 0xFF034C;
constexpr u32 kVblankRequest = 0xFF0350;
constexpr u32 kRandomSeed = 0xFF0354;
constexpr u32 kFrameCounter = 0xFF55EA;

constexpr u32 kSetupTable = 0x000298;

// MOVEM.L D0-D1/A0-A1,-(A7) and its counterpart, the handlers' register save.
void save_scratch() {
  const u32 base = sp() - 16;
  wr32(base + 12, a(1));
  wr32(base + 8, a(0));
  wr32(base + 4, d(1));
  wr32(base + 0, d(0));
  a(7) = base;
  charge(40);
}
void restore_scratch() {
  d(0) = rd32(sp() + 0);
  d(1) = rd32(sp() + 4);
  a(0) = rd32(sp() + 8);
  a(1) = rd32(sp() + 12);
  a(7) += 16;
  charge(44);
}

// MOVE.L (A5)+,(A4): the next long of the set-up table to the VDP control
// port.
void table_long_to_a4() {
  const u32 v = rd32(a(5));
  a(5) += 4;
  wr32(a(4), v);
  tst(v, kL);
  charge(20);
}

// Steps 4-24 of the reset: console set-up from the table at $000298 (VDP
// registers, Z80 program, VRAM/CRAM/VSRAM clears, PSG), then the registers
// from the freshly cleared top of work RAM.
void console_setup() {
  a(5) = kSetupTable;  // LEA
  charge(8);
  // MOVEM.W (A5)+,D5-D7: sign-extended words.
  d(5) = m68k_sign_extend(rd16(a(5)), kW);
  d(6) = m68k_sign_extend(rd16(a(5) + 2), kW);
  d(7) = m68k_sign_extend(rd16(a(5) + 4), kW);
  a(5) += 6;
  charge(24);
  // MOVEM.L (A5)+,A0-A4
  for (int r = 0; r < 5; ++r) a(r) = rd32(a(5) + 4 * u32(r));
  a(5) += 20;
  charge(52);
  move_d(0, kW, rd16(a(4)));  // MOVE.W (A4),D0
  charge(8);
  move_d(0, kL, 0);  // MOVEQ #0,D0
  charge(4);
  a(6) = d(0);  // MOVEA.L D0,A6
  charge(4);
  g_regs.usp = a(6);  // MOVE.L A6,USP
  charge(4);
  move_d(1, kL, 23);  // MOVEQ #23,D1
  charge(4);
  do {
    move_d(5, kB, rd8(a(5)));  // MOVE.B (A5)+,D5
    a(5) += 1;
    charge(8);
    wr16(a(4), d(5));  // MOVE.W D5,(A4)
    tst(d(5), kW);
    charge(8);
    set_d16(5, add(kW, d(5), d(7)));  // ADD.W D7,D5
    charge(4);
    charge(10);  // DBF D1
  } while (dbf(1));
  table_long_to_a4();
  wr16(a(3), d(0));  // MOVE.W D0,(A3)
  tst(d(0), kW);
  charge(8);
  wr16(a(1), d(7));  // MOVE.W D7,(A1): Z80 bus request
  tst(d(7), kW);
  charge(8);
  wr16(a(2), d(7));  // MOVE.W D7,(A2): Z80 reset released
  tst(d(7), kW);
  charge(8);
  do {
    btst(rd8(a(1)), d(0) & 7);  // BTST D0,(A1)
    charge(8);
    charge(10);  // BNE
  } while (cc_ne());
  move_d(2, kL, 37);  // MOVEQ #37,D2
  charge(4);
  do {
    const u32 v = rd8(a(5));  // MOVE.B (A5)+,(A0)+
    a(5) += 1;
    wr8(a(0), v);
    a(0) += 1;
    tst(v, kB);
    charge(12);
    charge(10);  // DBF D2
  } while (dbf(2));
  wr16(a(2), d(0));  // MOVE.W D0,(A2)
  tst(d(0), kW);
  charge(8);
  wr16(a(1), d(0));  // MOVE.W D0,(A1)
  tst(d(0), kW);
  charge(8);
  wr16(a(2), d(7));  // MOVE.W D7,(A2)
  tst(d(7), kW);
  charge(8);
  do {
    a(6) -= 4;  // MOVE.L D0,-(A6)
    wr32(a(6), d(0));
    tst(d(0), kL);
    charge(12);
    charge(10);  // DBF D6
  } while (dbf(6));
  table_long_to_a4();
  table_long_to_a4();
  move_d(3, kL, 31);  // MOVEQ #31,D3
  charge(4);
  do {
    wr32(a(3), d(0));  // MOVE.L D0,(A3)
    tst(d(0), kL);
    charge(12);
    charge(10);
  } while (dbf(3));
  table_long_to_a4();
  move_d(4, kL, 19);  // MOVEQ #19,D4
  charge(4);
  do {
    wr32(a(3), d(0));
    tst(d(0), kL);
    charge(12);
    charge(10);
  } while (dbf(4));
  move_d(5, kL, 3);  // MOVEQ #3,D5
  charge(4);
  do {
    const u32 v = rd8(a(5));  // MOVE.B (A5)+,17(A3): PSG
    a(5) += 1;
    wr8(a(3) + 17, v);
    tst(v, kB);
    charge(16);
    charge(10);
  } while (dbf(5));
  wr16(a(2), d(0));  // MOVE.W D0,(A2)
  tst(d(0), kW);
  charge(8);
  // MOVEM.L (A6),D0-D7/A0-A6
  {
    const u32 base = a(6);
    for (int r = 0; r < 8; ++r) d(r) = rd32(base + 4 * u32(r));
    for (int r = 0; r < 7; ++r) a(r) = rd32(base + 32 + 4 * u32(r));
  }
  charge(132);
  sr() = 0x2700;  // MOVE #$2700,SR
  charge(16);
}

}  // namespace

// $000200: entered with SR = $2700 on the reset stack. Sets the console up
// unless the I/O control registers show it was done before, clears work RAM
// and jumps to main_startup.
void reset_entry() {
  tst(rd32(0xA10008), kL);  // TST.L $A10008
  charge(20);
  charge(10);  // BNE to the second test's branch, flags kept
  if (cc_eq()) {
    tst(rd16(0xA1000C), kW);  // TST.W $A1000C
    charge(16);
  }
  charge(10);  // BNE skip
  if (cc_eq()) console_setup();
  charge(10);  // BRA
  tst(rd16(0xC00004), kW);  // TST.W $C00004
  charge(16);
  a(7) = 0;
  charge(8);
  sr() = 0x2300;  // MOVE #$2300,SR
  charge(16);
  a(0) = 0xFF0000;  // LEA $FF0000,A0
  charge(12);
  move_d(0, kL, 0);  // MOVEQ #0,D0
  charge(4);
  do {
    wr16(a(0), 0);  // CLR.W (A0)+
    tst(0, kW);
    a(0) += 2;
    charge(12);
    set_d16(0, sub(kW, d(0), 2));  // SUBQ.W #2,D0
    charge(4);
    charge(10);  // BNE
  } while (cc_ne());
  charge(12);  // JMP $000512
  tail(0x000512);
}

// $00032A: a jump back to the reset code.
void restart_jump() {
  charge(10);
  tail(0x000200);
}

// $00032E: level-4 interrupt.
void hblank_handler() {
  save_scratch();
  GEN_CALL(0x000332, 0x000336, 0x0004FE, &hblank_work, 18);
  restore_scratch();
  rte();
}

// hblank_handler with the line hook clear, for the engine's quick level-4
// interrupt. All the handler leaves but its bookkeeping the engine puts back
// after every handler (registers, the unwind counter, the interrupt stack
// window it writes into), and in handler mode each of its accesses only
// counts; so this makes the same ring entries in the same order, watchdog
// steps, bus cycles, instruction and cycle counts and save marks in one go.
// Declines where another routine is installed at $00032E, the hook is set, a
// write or charge observer would see the stores or charges, the SRAM window
// is mapped, the stack
// is not work RAM clear of the hook, the call's stack clamp would move it, or
// a watchdog could trip inside (its report would show other registers).
int hblank_handler_quick(u32 stack_top) {
  constexpr u32 kAccesses = 12, kInstructions = 7;
  static u32 hint = 0;
  if (dispatch_lookup_hinted(0x00032E, &hint) != &hblank_handler) return 0;
  const u8* ram = g_work_ram.bytes;
  const u32 hook = kLineHook & 0xFFFF;
  if (ram[hook] | ram[hook + 1] | ram[hook + 2] | ram[hook + 3]) return 0;
  if (g_bus_write_observer || g_charge_observer || g_machine.bus.sram_enabled) return 0;
  const u32 base = stack_top - 16;  // save_scratch's frame
  const u32 slot = base - 4;        // the call's return address
  const u32 low = slot & 0xFFFFFF;
  if (low < 0xFF0008 || low > 0xFFFFEC) return 0;
  const u32 clamp = g_spec->main_stack_top;
  if (clamp != 0 && base > clamp) return 0;
  if (g_sched.bus_watchdog_count + kAccesses >= kBusWatchdogLimit ||
      g_insn_count - g_slice_start_insn + kInstructions >= kInstructionWatchdogLimit)
    return 0;

  const BusRingEntry accesses[kAccesses] = {
      {base + 12, kBusW32},  // MOVEM.L D0-D1/A0-A1,-(A7)
      {base + 8, kBusW32},
      {base + 4, kBusW32},
      {base + 0, kBusW32},
      {slot, kBusW32},       // JSR hblank_work
      {kLineHook, kBusR32},  // TST.L $FF0004
      {base + 0, kBusR32},   // MOVEM.L (A7)+,D0-D1/A0-A1
      {base + 4, kBusR32},
      {base + 8, kBusR32},
      {base + 12, kBusR32},
      {stack_top, kBusR16},  // RTE
      {stack_top + 2, kBusR32},
  };
  bus_note_handler_accesses(accesses, kAccesses);
  // MOVEM 40, TST 20, BEQ 10, RTS 16, the JSR 18, MOVEM 44, RTE 20; the
  // call's charge leaves the marks as finish_call does.
  m68k_charge_run(kInstructions, 40 + 20 + 10 + 16 + 18 + 44 + 20);
  g_native_resume_kind = kResumeNone;
  g_native_resume_pc = 0x000336;
  return 1;
}

// $00033C: level-6 interrupt.
void vblank_handler() {
  {
    const u32 v = rd32(kFrameCounter);  // ADDQ.L #1,$FF55EA
    wr32(kFrameCounter, add(kL, v, 1));
    charge(28);
  }
  save_scratch();
  GEN_CALL(0x000346, 0x00034A, 0x0004C0, &vblank_work, 18);
  restore_scratch();
  rte();
}

// $0004C0: pads, the requested palette fade step, then the frame hook.
void vblank_work() {
  GEN_CALL(0x0004C0, 0x0004C6, 0x002B92, &pads_poll, 20);
  tst(rd32(kVblankRequest), kL);  // TST.L $FF0350
  charge(20);
  charge(10);  // BEQ hook
  if (cc_ne()) {
    btst(rd8(kVblankRequest + 3), 0);  // BTST #0,$FF0353
    charge(20);
    charge(10);  // BEQ hook
    if (cc_ne()) {
      // palette_fade_step belongs to the video library: dispatched by address.
      GEN_CALL(0x0004D8, 0x0004DE, 0x0016A4, nullptr, 20);
      tst(d(0), kW);  // TST.W D0
      charge(4);
      charge(10);  // BNE hook
      if (cc_eq()) {
        move_d(0, kL, 0xFFFFFFFEu);  // MOVEQ #-2,D0
        charge(4);
        const u32 v = rd32(kVblankRequest);  // AND.L D0,$FF0350
        const u32 r = logic(kL, v & d(0));
        wr32(kVblankRequest, r);
        charge(28);
      }
    }
  }
  tst(rd32(kFrameHook), kL);  // TST.L $FF0000
  charge(20);
  charge(10);  // BEQ done
  if (cc_ne()) {
    a(0) = rd32(kFrameHook);  // MOVEA.L $FF0000,A0
    charge(20);
    GEN_CALL_DYNAMIC(0x0004F8, 0x0004FA, a(0), 16);
  }
  rts();
}

// $0004FE: the line hook, when one is set.
void hblank_work() {
  tst(rd32(kLineHook), kL);  // TST.L $FF0004
  charge(20);
  charge(10);  // BEQ done
  if (cc_ne()) {
    a(0) = rd32(kLineHook);  // MOVEA.L $FF0004,A0
    charge(20);
    GEN_CALL_DYNAMIC(0x00050C, 0x00050E, a(0), 16);
  }
  rts();
}

// $000512: seeds the generator, clears the hooks and requests, sets the
// hardware up and enters the game's top-level flow for good.
void main_startup() {
  wr16(kRandomSeed, 0xD94B);  // MOVE.W #$D94B,$FF0354
  tst(0xD94B, kW);
  charge(20);
  for (u32 address : {kFrameHook, kLineHook, kVblankRequest, kRequestLong}) {
    wr32(address, 0);  // CLR.L
    tst(0, kL);
    charge(28);
  }
  // setup_vdp and game_main_flow belong to other libraries: by address.
  GEN_CALL(0x000532, 0x000538, 0x000E90, nullptr, 20);
  GEN_CALL(0x000538, 0x00053E, 0x002918, &silence_psg, 20);
  GEN_CALL(0x00053E, 0x000544, 0x002A2C, &pads_init, 20);
  GEN_CALL(0x000544, 0x00054A, 0x0027BC, &setup_z80, 20);
  GEN_CALL(0x00054A, 0x000550, 0x00366C, nullptr, 20);
  rts();
}

// $000552 (address): the per-VBlank hook; 0 removes it.
void set_frame_hook() {
  const u32 v = rd32(sp() + 4);  // MOVE.L 4(A7),$FF0000
  wr32(kFrameHook, v);
  tst(v, kL);
  charge(32);
  rts();
}

}  // namespace game
