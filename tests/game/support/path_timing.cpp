#include "tests/game/support/path_timing.h"

#include "runtime/bus/bus_access.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "runtime/interp/m68k_cc.h"
#include "runtime/interp/floor.h"
#include "runtime/interp/m68k_interp_internal.h"

namespace dh {
namespace {

int mode_of(int ea) { return (ea >> 3) & 7; }
bool is_register(int ea) { return mode_of(ea) <= 1; }
bool is_immediate(int ea) { return ea == 074; }

// Effective-address calculation time, byte/word or long.
s32 ea_time(int ea, bool l) {
  switch (mode_of(ea)) {
    case 0:
    case 1: return 0;
    case 2:
    case 3: return l ? 8 : 4;
    case 4: return l ? 10 : 6;
    case 5: return l ? 12 : 8;
    case 6: return l ? 14 : 10;
    default:
      switch (ea & 7) {
        case 0: return l ? 12 : 8;   // abs.W
        case 1: return l ? 16 : 12;  // abs.L
        case 2: return l ? 12 : 8;   // d16(PC)
        case 3: return l ? 14 : 10;  // d8(PC,Xn)
        case 4: return l ? 8 : 4;    // #imm
        default: return 0;
      }
  }
}

// A MOVE destination: -(An) costs no more than (An) here.
s32 move_dest_time(int ea, bool l) { return mode_of(ea) == 4 ? (l ? 8 : 4) : ea_time(ea, l); }

// Control addressing: JMP; JSR, LEA and PEA are offsets from it.
s32 jump_time(int ea) {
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

s32 model_cycles(const DecodedInsn& d, [[maybe_unused]] bool cond_true) {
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
    case kInsnNot: return reg_dest ? (l ? 6 : 4) : (l ? 12 : 8) + ea_time(ea, l);
    case kInsnScc: return reg_dest ? 6 : 8 + ea_time(ea, false);  // 6 either way, as charged
    case kInsnNbcd: return reg_dest ? 6 : 8 + ea_time(ea, false);
    case kInsnTas: return reg_dest ? 4 : 14 + ea_time(ea, false);
    case kInsnOri:
    case kInsnAndi:
    case kInsnSubi:
    case kInsnAddi:
    case kInsnEori: return reg_dest ? (l ? 16 : 8) : (l ? 20 : 12) + ea_time(ea, l);
    case kInsnCmpi: return reg_dest ? (l ? 14 : 8) : (l ? 12 : 8) + ea_time(ea, l);
    case kInsnAdd:
    case kInsnSub:
    case kInsnAnd:
    case kInsnOr:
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
      if (mode_of(ea) == 1) return 8;
      return reg_dest ? (l ? 8 : 4) : (l ? 12 : 8) + ea_time(ea, l);
    case kInsnAddx:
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
      if ((op & 0xC0) == 0xC0) return 8 + ea_time(ea, false);  // memory, one bit
      if (op & 0x20) return l ? 16 : 14;                        // count in a register
      const s32 n = ((op >> 9) & 7) ? ((op >> 9) & 7) : 8;
      return (l ? 8 : 6) + 2 * n;
    }
    case kInsnBtst:
    case kInsnBchg:
    case kInsnBclr:
    case kInsnBset: {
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
      return base + (l ? 8 : 4) * __builtin_popcount(d.words[1]);
    }
    case kInsnMoveSr:
    case kInsnMoveCcr:
      if (d.from_sr) return reg_dest ? 6 : 8 + ea_time(ea, false);
      return 12 + ea_time(ea, false);
    default: return -1;
  }
}

namespace {

// read_three_button_pad's extent: its four NOPs are the game's.
constexpr u32 kReadPadStart = 0x002B48;
constexpr u32 kReadPadEnd = 0x002B92;

// Instructions that the game's documented cycle figures charge otherwise
// than the published time, where the native routine meets the documented
// total.
struct StatedCharge {
  u32 routine;  // entry of the routine whose own code holds the instruction
  u16 opcode;
  s32 cycles;
};
const StatedCharge kStatedCharges[] = {
    // load_tiles' CPU path: the stated 106 cycles per tile are a DBF (10)
    // and eight MOVE.L (A0)+,(A1) at 12, where the 68000 takes 20 for each
    // move (170 per tile).
    {0x001E90, 0x2298, 12},
};

s32 stated_charge(u32 routine, u16 opcode, s32 published) {
  for (const StatedCharge& c : kStatedCharges)
    if (c.routine == routine && c.opcode == opcode) return c.cycles;
  return published;
}

bool in_fixture_space(u32 pc) { return pc >= kFixtureSpaceStart && pc < 0xFF0000; }

// Routines generated from their 68000 version (scripts/m68k-to-gen): every
// instruction of the version is theirs, its layout jumps and fill NOPs
// included, and they charge them.
const u32 kGeneratedWithLayout[] = {
    0x00712A,  // update_enemies
    0x0053B0,  // player_act_and_draw
    0x0081A8,  // player_map_collision
    0x0089B6,  // object_map_collision
    0x008CF8,  // player_pickup_check
    0x009470,  // enemy_hit_check
};

bool charges_layout(u32 routine) {
  for (u32 r : kGeneratedWithLayout)
    if (r == routine) return true;
  return false;
}

// A layout jump between a routine's place and its body in the free space, or
// a fill NOP before a fixed call site.
bool layout_only(const DecodedInsn& d, u32 pc, u32 next) {
  if (d.kind == kInsnJmp)
    return (d.words[0] & 0x3F) == 071 && in_fixture_space(pc) != in_fixture_space(next);
  if (d.kind == kInsnNop) return pc < kReadPadStart || pc >= kReadPadEnd;
  return false;
}

// Where the native side's dispatch sends a call to target, and the floor run
// that stands for it when it is not a native routine. Returns 1 and adds the
// run's charges when the callee ran in the floor (A7 then back above the
// return address, PC at the return address), 0 when the callee is native
// code the walk goes on into (PC at its entry), -1 when the floor run did not
// come back.
int floor_call(u32 target, PathTime* t) {
  const u32 ret = mem_peek32(g_regs.a[7]) & 0xFFFFFF;
  const u32 to = ram_stub_resolve(target);
  const bool ram = to > 0xFEFFFF;
  if (!ram && dispatch_lookup(to)) {
    g_regs.pc = to;  // a stub's JMP is not charged natively either
    return 0;
  }
  const u32 before = g_sched.frame_cycles;
  if (ram || floor_enabled()) {
    u32 exit_pc = 0;
    g_sched.floor_in_capsule = ram ? g_sched.floor_in_capsule : 1;
    const InterpStatus st =
        ram ? m68k_interp_run_ram(to, &exit_pc) : m68k_interp_run_subroutine(to, &exit_pc);
    if (!ram) g_sched.floor_in_capsule = 0;
    if (st != kInterpDone || exit_pc != ret || mem_peek32(g_regs.a[7]) != ret) return -1;
  }
  t->floor_cycles += g_sched.frame_cycles - before;
  t->floor_calls += 1;
  g_regs.a[7] += 4;  // the caller's pop, as the native call makes it
  g_regs.pc = ret;
  return 1;
}

}  // namespace

PathTime path_time(u32 entry, PathEnd end) {
  const bool interrupt = end == PathEnd::kRte;
  PathTime t;
  g_regs.pc = entry & 0xFFFFFF;
  s64 total = 0;
  s32 depth = 0;
  // Entries of the routines the walk is inside, innermost last.
  u32 routines[256];
  routines[0] = entry & 0xFFFFFF;
  auto innermost = [&routines, &depth]() {
    return routines[depth < 0 ? 0 : depth > 255 ? 255 : depth];
  };
  auto unknown = [&t]() {
    t.unknown_pc = g_regs.pc & 0xFFFFFF;
    t.cycles = -1;
    return t;
  };
  for (u32 steps = 0; steps < 10'000'000; ++steps) {
    DecodedInsn d;
    m68k_decode(nullptr, g_regs.pc & 0xFFFFFF, &d);
    const bool cond = d.kind == kInsnScc && m68k_cc_true(g_regs.sr, (d.words[0] >> 8) & 15);
    const s32 published = model_cycles(d, cond);
    if (published < 0) return unknown();
    const s32 n = stated_charge(innermost(), d.words[0], published);
    const u32 pc = g_regs.pc & 0xFFFFFF;
    if (depth == 0 && d.kind == (interrupt ? kInsnRte : kInsnRts)) {
      if (end != PathEnd::kTailTarget) total += n;
      t.cycles = total + t.floor_cycles + t.wait_cycles;
      return t;
    }
    g_interp.bad_ea = 0;
    u32 next = 0;
    const u32 before = g_sched.frame_cycles;
    if (m68k_execute(&d, &next) || g_interp.bad_ea) return unknown();
    t.wait_cycles += g_sched.frame_cycles - before;
    g_regs.pc = next & 0xFFFFFF;
    if (layout_only(d, pc, g_regs.pc) && !charges_layout(innermost()))
      t.layout_cycles += n;
    else
      total += n;
    if (d.kind == kInsnJsr || d.kind == kInsnBsr) {
      const int f = floor_call(g_regs.pc, &t);
      if (f < 0) return unknown();
      if (f == 0 && ++depth >= 0 && depth < 256) routines[depth] = g_regs.pc & 0xFFFFFF;
    }
    if (d.kind == kInsnRts) --depth;
  }
  return unknown();
}

}  // namespace dh
