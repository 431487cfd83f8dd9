// The charge the native routines make for one 68000 instruction: the
// published MC68000 execution times, effective-address time included,
// except for the forms they charge at a fixed value (every Bcc and DBcc 10,
// Scc to a register 6, MULU 54 plus its operand's time, DIVU 140, a shift by
// a register count 14 or 16, calls charged as JSR/BSR whatever the callee
// does). The interpreter's own table is simpler; code that must keep the
// native routines' time (a game resumed from a save file outside the
// forced-interpreter mode) charges this one.
#pragma once
#include "runtime/common/types.h"
#include "runtime/interp/m68k_interp.h"

// -1 for the forms whose time depends on data the model does not follow
// (MULS, DIVS) and for the kinds no routine uses.
s32 m68k_native_cycles(const DecodedInsn& d);

// What the native routines of the game image charge otherwise than the
// model above.
//
// Layout: the 68000 versions of routines that do not fit between two entries
// reach a body placed in the image's free space, and their fixed call sites
// from it, through JMP abs.L, and NOPs fill the room up to a fixed call site.
// Those jumps and fills are not the game's instructions, and the hand-written
// native routines do not charge them; the routines generated from their
// 68000 version charge every instruction of it, these included. An image
// without such bodies has free_space_start 0.
//
// Stated charges: instructions that the game's documented cycle figures
// charge otherwise than the published time, where the native routine meets
// the documented total.
struct NativeStatedCharge {
  u32 routine;  // entry of the routine whose own code holds the instruction
  u16 opcode;
  s32 cycles;
};
struct NativeChargeRules {
  u32 free_space_start;
  // The one routine whose NOPs are the game's own.
  u32 own_nops_start, own_nops_end;
  // Entries of the generated routines whose versions hold layout jumps or
  // fills.
  const u32* layout_charging;
  u32 layout_charging_count;
  const NativeStatedCharge* stated;
  u32 stated_count;
};
// Defined with the game's routines; read through g_native_charge_rules
// (set with the production dispatch table).
extern const NativeChargeRules kNativeChargeRules;
extern const NativeChargeRules* const g_native_charge_rules;

// Whether the instruction d at pc, leading to next, is a layout jump or fill.
bool m68k_layout_only(const DecodedInsn& d, u32 pc, u32 next);
// Whether the native routine entered at routine charges its layout
// instructions.
bool m68k_layout_charged(u32 routine);
// The charge of an instruction with opcode in the routine entered at
// routine, whose model time is published.
s32 m68k_stated_charge(u32 routine, u16 opcode, s32 published);
