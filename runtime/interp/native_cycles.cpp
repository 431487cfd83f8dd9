/*
 * Computes the cycle charge the native routines make for one decoded 68000 instruction. It also
 * says which instructions of a routine are layout jumps or fills, and which carry a stated charge.
 * m68k_native_cycles splits the opcode's low six bits into a mode field (bits 3-5) and a register
 * field (bits 0-2), then adds the interpreter's effective-address time to a per-kind base. The
 * helpers give fixed times for control addressing and for MOVEM. The layout and stated-charge
 * lookups read the rules through g_native_charge_rules, so that pointer must be set before any of
 * them runs; -1 marks a form the model does not time.
 */
#include "runtime/interp/native_cycles.h"

namespace {

// Mode is bits 3-5 of the six-bit field; for example 071 octal is mode 7, register 1.
int mode_of(int ea) { return (ea >> 3) & 7; }
// Modes 0 and 1 are data- and address-register direct, which take no memory access.
bool is_register(int ea) { return mode_of(ea) <= 1; }
// Mode 7 with register 4, the immediate form.
bool is_immediate(int ea) { return ea == 074; }

// Effective-address calculation time, byte/word or long: the interpreter's
// table, which has the published figures.
s32 ea_time(int ea, bool l) { return m68k_ea_cycles(ea, l ? 2 : 1); }

// A -(An) destination (mode 4) is charged 4, or 8 for long, in place of the table's figure for
// that mode.
s32 move_dest_time(int ea, bool l) { return mode_of(ea) == 4 ? (l ? 8 : 4) : ea_time(ea, l); }

// Control addressing: JMP; JSR, LEA and PEA are offsets from it.
s32 jump_time(int ea) {
  // Modes 2, 5 and 6 have their own times. Every other mode is timed by its register field alone:
  // 0 to 3 give the abs.W, abs.L, d16(PC) and d8(PC,Xn) times, and 4 and above give -1.
  switch (mode_of(ea)) {
    case 2: return 8;
    case 5: return 10;
    case 6: return 14;
    default:
      switch (ea & 7) {
        case 0: return 10;
        case 1: return 12;
        case 2: return 10;
        case 3: return 14;
        default: return -1;
      }
  }
}

// Uses the same register-field fallback as jump_time; PEA is charged this time plus 8.
s32 lea_time(int ea) {
  switch (mode_of(ea)) {
    case 2: return 4;
    case 5: return 8;
    case 6: return 12;
    default:
      switch (ea & 7) {
        case 0: return 8;
        case 1: return 12;
        case 2: return 8;
        case 3: return 12;
        default: return -1;
      }
  }
}

// MOVEM: fixed part by mode and direction.
s32 movem_base(int ea, bool to_registers) {
  // Loading registers costs 4 more than storing them for the same mode. Modes 2-4 share one
  // figure, and register fields 2 and 3 have only a to-register time. The caller adds the
  // per-register part.
  switch (mode_of(ea)) {
    case 2:
    case 3:
    case 4: return to_registers ? 12 : 8;
    case 5: return to_registers ? 16 : 12;
    case 6: return to_registers ? 18 : 14;
    default:
      switch (ea & 7) {
        case 0: return to_registers ? 16 : 12;
        case 1: return to_registers ? 20 : 16;
        case 2: return 16;
        case 3: return 18;
        default: return -1;
      }
  }
}

}  // namespace

// ea comes from the opcode's low six bits and is the destination or sole operand for most kinds;
// MOVE instead uses the decoder's src_ea and dst_ea. l is true only for size 2 (long). Example:
// for ADD.L D1,(A0), bit 8 is set, so the charge is 12 plus ea_time of (A0), long.
s32 m68k_native_cycles(const DecodedInsn& d) {
  const u16 op = d.words[0];
  const bool l = d.size == 2;
  const int ea = op & 0x3F;
  const bool reg_dest = is_register(ea);
  switch (d.kind) {
    case kInsnMove: return 4 + ea_time(d.src_ea, l) + move_dest_time(d.dst_ea, l);
    case kInsnMovea: return 4 + ea_time(d.src_ea, l);
    case kInsnMoveq:
    case kInsnNop:
    case kInsnExt:
    case kInsnSwap:
    case kInsnMoveUsp: return 4;
    case kInsnExg: return 6;
    case kInsnLea: return lea_time(ea);
    // The -1 is tested first so that an untimed mode is not turned into 7 by adding 8.
    case kInsnPea: return lea_time(ea) < 0 ? -1 : lea_time(ea) + 8;
    case kInsnJmp: return jump_time(ea);
    case kInsnJsr: return jump_time(ea) < 0 ? -1 : jump_time(ea) + 8;
    case kInsnBsr: return 18;
    case kInsnBra:
    case kInsnBcc:
    case kInsnDbcc: return 10;
    case kInsnRts:
    case kInsnLink: return 16;
    case kInsnRte:
    case kInsnRtr:
    case kInsnOriCcr:
    case kInsnOriSr:
    case kInsnAndiCcr:
    case kInsnAndiSr:
    case kInsnEoriCcr:
    case kInsnEoriSr: return 20;
    case kInsnUnlk: return 12;
    case kInsnTst: return 4 + ea_time(ea, l);
    case kInsnClr:
    case kInsnNeg:
    case kInsnNegx:
    // A register operand costs 4, or 6 for long. A memory operand costs 8 or 12 plus its EA time,
    // because the conditional takes the whole sum as its else branch.
    case kInsnNot: return reg_dest ? (l ? 6 : 4) : (l ? 12 : 8) + ea_time(ea, l);
    case kInsnScc: return reg_dest ? 6 : 8 + ea_time(ea, false);  // 6 either way, as charged
    case kInsnNbcd: return reg_dest ? 6 : 8 + ea_time(ea, false);
    case kInsnTas: return reg_dest ? 4 : 14 + ea_time(ea, false);
    case kInsnOri:
    case kInsnAndi:
    case kInsnSubi:
    case kInsnAddi:
    // Example: ADDI.L #x,D0 is 16; ADDI.W #x,(A0) is 12 plus ea_time of (A0).
    case kInsnEori: return reg_dest ? (l ? 16 : 8) : (l ? 20 : 12) + ea_time(ea, l);
    // CMPI writes nothing back, so its memory base (8 or 12) is not above the register one (8 or
    // 14).
    case kInsnCmpi: return reg_dest ? (l ? 14 : 8) : (l ? 12 : 8) + ea_time(ea, l);
    case kInsnAdd:
    case kInsnSub:
    case kInsnAnd:
    case kInsnOr:
      // With bit 8 clear the result goes to Dn: a word costs 4 plus the EA time, a long register
      // source is a flat 8, and a long memory source costs 6 plus its EA time.
      if (op & 0x100) return (l ? 12 : 8) + ea_time(ea, l);  // Dn,<ea>
      if (!l) return 4 + ea_time(ea, false);
      if (is_register(ea)) return 8;
      return (is_immediate(ea) ? 8 : 6) + ea_time(ea, true);  // #imm: 8 plus its long
    case kInsnEor: return reg_dest ? (l ? 8 : 4) : (l ? 12 : 8) + ea_time(ea, l);
    case kInsnCmp: return (l ? 6 : 4) + ea_time(ea, l);
    case kInsnAdda:
    case kInsnSuba:
      if (!l) return 8 + ea_time(ea, false);
      if (is_register(ea)) return 8;
      return (is_immediate(ea) ? 8 : 6) + ea_time(ea, true);  // #imm: 8 plus its long
    case kInsnCmpa: return 6 + ea_time(ea, l);
    case kInsnAddq:
    case kInsnSubq:
      // ADDQ/SUBQ to an address register is 8 whatever the size.
      if (mode_of(ea) == 1) return 8;
      return reg_dest ? (l ? 8 : 4) : (l ? 12 : 8) + ea_time(ea, l);
    case kInsnAddx:
    // Opcode bit 3 selects the -(Ay),-(Ax) memory form over Dy,Dx.
    case kInsnSubx: return (op & 8) ? (l ? 30 : 18) : (l ? 8 : 4);
    case kInsnAbcd:
    case kInsnSbcd: return (op & 8) ? 18 : 6;
    case kInsnCmpm: return l ? 20 : 12;
    case kInsnLsl:
    case kInsnLsr:
    case kInsnAsl:
    case kInsnAsr:
    case kInsnRol:
    case kInsnRor:
    case kInsnRoxl:
    case kInsnRoxr: {
      // A size field of 11 in bits 6-7 marks the memory form, which shifts a word by one bit.
      if ((op & 0xC0) == 0xC0) return 8 + ea_time(ea, false);  // memory, one bit
      if (op & 0x20) return l ? 16 : 14;                        // count in a register
      // An immediate count of 0 means 8. Example: LSL.W #3,D0 is 6 + 2*3 = 12, and ASR.L with
      // field 0 is 8 + 16 = 24.
      const s32 n = ((op >> 9) & 7) ? ((op >> 9) & 7) : 8;
      return (l ? 8 : 6) + 2 * n;
    }
    case kInsnBtst:
    case kInsnBchg:
    case kInsnBclr:
    case kInsnBset: {
      // Bit 8 set takes the bit number from a register. Otherwise an extension word holds it,
      // which costs 4 more.
      const bool dynamic = (op & 0x100) != 0;
      if (mode_of(ea) == 0) {
        const s32 base = d.kind == kInsnBtst ? 6 : d.kind == kInsnBclr ? 10 : 8;
        return dynamic ? base : base + 4;
      }
      const s32 base = d.kind == kInsnBtst ? 4 : 8;
      return (dynamic ? base : base + 4) + ea_time(ea, false);
    }
    case kInsnMulu: return 54 + ea_time(ea, false);
    case kInsnDivu: return 140;
    case kInsnMovem: {
      const bool to_registers = (op & 0x400) != 0;
      const s32 base = movem_base(ea, to_registers);
      if (base < 0) return -1;
      // Each register selected in the mask word (words[1]) adds 4, or 8 for long. Example: MOVEM.L
      // D0-D3,-(A7) is 8 + 8*4 = 40.
      return base + (l ? 8 : 4) * __builtin_popcount(d.words[1]);
    }
    case kInsnMoveSr:
    case kInsnMoveCcr:
      // from_sr is the move out of SR; the other branch charges the moves into SR or CCR at 12
      // plus the EA time.
      if (d.from_sr) return reg_dest ? 6 : 8 + ea_time(ea, false);
      return 12 + ea_time(ea, false);
    default: return -1;
  }
}


namespace {
// Free space runs from free_space_start up to, but not including, 0xFF0000; a start of 0 means no
// free space.
bool in_free_space(u32 pc) {
  return g_native_charge_rules->free_space_start != 0 && pc >= g_native_charge_rules->free_space_start &&
         pc < 0xFF0000;
}
}  // namespace

// A JMP abs.L (EA 071) counts as layout only when it crosses between free space and the rest. When
// free space exists, any NOP outside the own-NOP range counts as fill; other kinds never do.
bool m68k_layout_only(const DecodedInsn& d, u32 pc, u32 next) {
  if (g_native_charge_rules->free_space_start == 0) return false;
  if (d.kind == kInsnJmp)
    return (d.words[0] & 0x3F) == 071 && in_free_space(pc) != in_free_space(next);
  if (d.kind == kInsnNop) return pc < g_native_charge_rules->own_nops_start || pc >= g_native_charge_rules->own_nops_end;
  return false;
}

// Linear scan of the entry list; an empty list makes no routine charge its layout.
bool m68k_layout_charged(u32 routine) {
  const NativeChargeRules& r = *g_native_charge_rules;
  for (u32 i = 0; i < r.layout_charging_count; ++i)
    if (r.layout_charging[i] == routine) return true;
  return false;
}

// The first entry matching both routine and opcode wins; with no match the published time is
// returned unchanged.
s32 m68k_stated_charge(u32 routine, u16 opcode, s32 published) {
  const NativeChargeRules& r = *g_native_charge_rules;
  for (u32 i = 0; i < r.stated_count; ++i)
    if (r.stated[i].routine == routine && r.stated[i].opcode == opcode) return r.stated[i].cycles;
  return published;
}
