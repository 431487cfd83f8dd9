// Cycle charge and the run entry points of the interpreter.
#include <cstring>

#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "runtime/interp/m68k_cc.h"
#include "runtime/interp/m68k_interp.h"
#include "runtime/interp/m68k_interp_internal.h"
#include "runtime/interp/native_cycles.h"
#include "runtime/vdp/vdp.h"

s32 m68k_ea_cycles(int ea, int size) {
  if (ea < 0) return 0;
  const bool l = size == 2;
  switch ((ea >> 3) & 7) {
    case 0:
    case 1: return 0;
    case 2:
    case 3: return l ? 8 : 4;
    case 4: return l ? 10 : 6;
    case 5: return l ? 12 : 8;
    case 6: return l ? 14 : 10;
    default:
      switch (ea & 7) {
        case 0: return l ? 12 : 8;
        case 1: return l ? 16 : 12;
        case 2: return l ? 12 : 8;
        case 3: return l ? 14 : 10;
        case 4: return l ? 8 : 4;
        default: return 0;
      }
  }
}

s32 m68k_insn_cycles(const DecodedInsn* d) {
  const int size = d->size;
  const bool l = size == 2;
  const s32 ea = m68k_ea_cycles(d->src_ea, size);
  s32 n;
  switch (d->kind) {
    case kInsnMove: n = ea + m68k_ea_cycles(d->dst_ea, size) + 4; break;
    case kInsnMoveq:
    case kInsnNop:
    case kInsnExt:
    case kInsnSwap:
    case kInsnMoveUsp: n = 4; break;
    case kInsnJsr: n = ea + 18; break;
    case kInsnBsr: n = 18; break;
    case kInsnJmp: n = ea + 10; break;
    case kInsnBra:
    case kInsnBcc: n = 10; break;
    case kInsnDbcc:
    case kInsnUnlk: n = 12; break;
    case kInsnRts:
    case kInsnLink: n = 16; break;
    case kInsnRte:
    case kInsnRtr: n = 20; break;
    case kInsnMovea: n = ea + 4; break;
    case kInsnMovem: {
      const s32 regs = __builtin_popcount(d->words[1]);
      n = l ? ea + 8 * regs + 12 : ea + 4 * regs + 8;
      break;
    }
    case kInsnLea: n = ea ? ea : 4; break;
    case kInsnPea:
    case kInsnMoveCcr: n = ea + 12; break;
    case kInsnTst:
    case kInsnClr:
    case kInsnNeg:
    case kInsnNegx:
    case kInsnNot: n = l ? 6 : 4; break;
    case kInsnOri:
    case kInsnAndi:
    case kInsnSubi:
    case kInsnAddi:
    case kInsnEori: n = l ? 16 : 8; break;
    case kInsnCmpi: n = l ? 14 : 8; break;
    case kInsnAdd:
    case kInsnSub:
    case kInsnAnd:
    case kInsnOr:
    case kInsnEor:
    case kInsnCmp: n = ea + (l ? 6 : 4); break;
    case kInsnAdda:
    case kInsnSuba:
    case kInsnCmpa: n = ea + (l ? 6 : 8); break;
    case kInsnAddq:
    case kInsnSubq:
    case kInsnAddx:
    case kInsnSubx: n = l ? 8 : 4; break;
    case kInsnLsl:
    case kInsnLsr:
    case kInsnAsl:
    case kInsnAsr:
    case kInsnRol:
    case kInsnRor:
    case kInsnRoxl:
    case kInsnRoxr: {
      // Read off the opcode even for memory forms, where bits 11-9 hold the
      // shift type and bit 5 belongs to the addressing mode.
      const u16 op = d->words[0];
      if (op & 0x20) {
        n = l ? 16 : 14;
      } else {
        const s32 c = (op >> 9) & 7;
        n = 6 + 2 * (c ? c : 8) + (l ? 2 : 0);
      }
      break;
    }
    case kInsnScc:
    case kInsnNbcd:
    case kInsnMoveSr: n = 6; break;
    case kInsnMuls:
    case kInsnMulu: n = 70; break;
    case kInsnDivs: n = 150; break;
    case kInsnDivu: n = 140; break;
    case kInsnAbcd:
    case kInsnSbcd:
    case kInsnExg:
    case kInsnBtst: n = 6; break;
    case kInsnBchg:
    case kInsnBclr:
    case kInsnBset: n = 8; break;
    case kInsnTas: n = 4; break;
    case kInsnOriCcr:
    case kInsnOriSr:
    case kInsnAndiCcr:
    case kInsnAndiSr:
    case kInsnEoriCcr:
    case kInsnEoriSr:
    case kInsnCmpm: n = ea + 4; break;
    default: return 0;  // kinds that halt are never charged
  }
  return n < 0 ? 4 : n;
}

// Decoded ROM instructions by address. ROM code is decoded once; an entry is
// used only while the image still holds the words it was decoded from, so a
// reloaded image never runs stale decodes. Work-RAM code is decoded afresh
// every time since the game may rewrite it.
namespace {
struct CachedInsn {
  DecodedInsn insn;
  s32 cycles;
  u8 raw[12];  // the image bytes it was decoded from (length <= 10)
};
constexpr u32 kDecodeCacheEntries = 1u << 16;
CachedInsn g_decode_cache[kDecodeCacheEntries];
}  // namespace

void m68k_interp_flush_decode_cache() { std::memset(g_decode_cache, 0, sizeof(g_decode_cache)); }

static inline bool cache_entry_current(const CachedInsn& e, u32 pc) {
  if (u32(e.insn.pc) != pc || e.insn.length == 0) return false;
  // One 8-byte and one 4-byte compare cover the longest instruction.
  const u8* p = g_rom.bytes + pc;
  u64 a, b;
  u32 c, x;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, e.raw, 8);
  std::memcpy(&c, p + 8, 4);
  std::memcpy(&x, e.raw + 8, 4);
  return a == b && c == x;
}

// Decodes the instruction at pc into *out (a copy: the caller's record must
// not change under it if a nested run reuses the cache entry while this
// instruction is suspended in a bus access).
static inline s32 fetch_insn(u32 pc, DecodedInsn* out) {
  if (pc < kRomImageCapacity - 16) {
    CachedInsn& e = g_decode_cache[(pc >> 1) & (kDecodeCacheEntries - 1)];
    if (!cache_entry_current(e, pc)) {
      m68k_decode(m68k_interp_fetch_context(), pc, &e.insn);
      e.cycles = m68k_insn_cycles(&e.insn);
      std::memcpy(e.raw, g_rom.bytes + pc, sizeof(e.raw));
    }
    *out = e.insn;
    return e.cycles;
  }
  m68k_decode(m68k_interp_fetch_context(), pc, out);
  return m68k_insn_cycles(out);
}

static inline bool in_code_area(u32 pc) { return pc < 0x400000 || pc >= 0xFF0000; }

static inline void charge(u32 next_pc, s32 cycles) {
  g_regs.pc = next_pc & 0xFFFFFF;
  m68k_charge(u32(cycles));
}

// State a suspended run keeps in the process-wide records. A run started
// while another is suspended (an interrupt handler's RAM or exception run
// during a capsule's bus access) saves it and puts it back, so the suspended
// run is judged by its own instructions only.
namespace {
struct SuspendedRunState {
  InterpState state;
  JumpTargetList targets;
};
int g_active_runs = 0;

struct RunReport {
  u32 halt_pc;
  u16 halt_opcode;
};

enum RunKind { kRunSubroutine, kRunException, kRunRam };
}  // namespace

static InterpStatus run_loop(u32 start, u32* exit_pc, RunKind kind) {
  g_interp.run_insn_count = 0;
  g_jump_targets.count = 0;
  g_regs.pc = start & 0xFFFFFF;
  if (exit_pc) *exit_pc = 0;
  s32 depth = 0;
  DecodedInsn d;
  for (;;) {
    const u32 pc = g_regs.pc & 0xFFFFFF;
    if (kind == kRunException ? pc >= 0x400000 : !in_code_area(pc)) {
      g_interp.halt_pc = pc;
      return kInterpOutside;
    }
    const s32 cycles = fetch_insn(pc, &d);
    if (kind != kRunException) {
      if (depth == 0 && (d.kind == kInsnRts || d.kind == kInsnRtr)) {
        const u32 at = d.kind == kInsnRts ? g_regs.a[7] : g_regs.a[7] + 2;
        const u32 ret = m68k_read32(at) & 0xFFFFFF;
        if (exit_pc) *exit_pc = ret;
        return kInterpDone;
      }
      if (kind == kRunRam && d.kind == kInsnRte) {
        // A return from interrupt out of RAM code: drop the return addresses
        // of the interpreted calls still open and let the enclosing native
        // return sequence finish the RTE.
        g_regs.a[7] += u32(depth) * 4;
        unwind_active() = 1;
        m68k_charge(u32(cycles));
        return kInterpDone;
      }
    } else if (depth == 0 && d.kind == kInsnRte) {
      return kInterpDone;
    }
    g_interp.bad_ea = 0;
    u32 next = 0;
    if (m68k_execute(&d, &next)) return kInterpHalted;
    if (g_interp.bad_ea) {
      g_interp.halt_pc = u32(d.pc) & 0xFFFFFF;
      g_interp.halt_opcode = d.words[0];
      return kInterpHalted;
    }
    charge(next, cycles);
    if (d.kind == kInsnJsr || d.kind == kInsnBsr)
      ++depth;
    else if (d.kind == kInsnRts || d.kind == kInsnRtr)
      --depth;
    if (++g_interp.run_insn_count > kInterpRunawayLimit) {
      g_interp.halt_pc = g_regs.pc & 0xFFFFFF;
      return kInterpRunaway;
    }
  }
}

static InterpStatus run_guarded(u32 pc, u32* exit_pc, RunKind kind, RunReport* report,
                                JumpTargetList* targets) {
  const bool nested = g_active_runs > 0;
  SuspendedRunState saved;
  if (nested) {
    saved.state = g_interp;
    saved.targets.count = g_jump_targets.count;
    std::memcpy(saved.targets.address, g_jump_targets.address,
                g_jump_targets.count * sizeof(u32));
  }
  ++g_active_runs;
  const InterpStatus st = run_loop(pc, exit_pc, kind);
  --g_active_runs;
  if (report) {
    report->halt_pc = g_interp.halt_pc;
    report->halt_opcode = g_interp.halt_opcode;
  }
  if (targets) {
    targets->count = g_jump_targets.count;
    std::memcpy(targets->address, g_jump_targets.address, g_jump_targets.count * sizeof(u32));
  }
  if (nested) {
    g_interp = saved.state;
    g_jump_targets.count = saved.targets.count;
    std::memcpy(g_jump_targets.address, saved.targets.address,
                saved.targets.count * sizeof(u32));
  }
  return st;
}

InterpStatus m68k_interp_run_subroutine(u32 pc, u32* exit_pc) {
  return run_guarded(pc, exit_pc, kRunSubroutine, nullptr, nullptr);
}

InterpStatus m68k_interp_run_subroutine_report(u32 pc, u32* exit_pc, u32* halt_pc,
                                               u16* halt_opcode, JumpTargetList* targets) {
  RunReport r = {0, 0};
  const InterpStatus st = run_guarded(pc, exit_pc, kRunSubroutine, &r, targets);
  if (halt_pc) *halt_pc = r.halt_pc;
  if (halt_opcode) *halt_opcode = r.halt_opcode;
  return st;
}

InterpStatus m68k_interp_run_exception(u32 pc) {
  return run_guarded(pc, nullptr, kRunException, nullptr, nullptr);
}

InterpStatus m68k_interp_run_ram(u32 pc, u32* exit_pc) {
  return run_guarded(pc, exit_pc, kRunRam, nullptr, nullptr);
}

InterpStatus m68k_interp_run_ram_report(u32 pc, u32* exit_pc, u32* halt_pc, u16* halt_opcode) {
  RunReport r = {0, 0};
  const InterpStatus st = run_guarded(pc, exit_pc, kRunRam, &r, nullptr);
  if (halt_pc) *halt_pc = r.halt_pc;
  if (halt_opcode) *halt_opcode = r.halt_opcode;
  return st;
}

// The wait loop on the VDP status port
//   loop: MOVE.W (An),Dx / MOVE.W Dx,Dy / BTST #b,Dy / BNE.S or BEQ.S loop
// for the blanking (3) or DMA (1) bit, which only the scheduler's side
// changes: while the bit keeps the loop going, the passes up to the next
// slice boundary run in one step with what they leave in the registers and
// flags; the step then goes on with the loop's first instruction as usual.
static void status_wait_passes(u32 pc, bool native) {
  if (pc + 10 > g_rom.size || pc + 10 > kRomImageCapacity) return;
  const u8* p = g_rom.bytes + pc;
  auto word = [p](u32 at) { return u16((p[at] << 8) | p[at + 1]); };
  const u16 w0 = word(0), w1 = word(2), w2 = word(4), w3 = word(8);
  if ((w0 & 0xF1F8) != 0x3010) return;  // MOVE.W (An),Dx
  const u32 x = (w0 >> 9) & 7, an = w0 & 7;
  if ((w1 & 0xF1F8) != 0x3000 || (w1 & 7) != x) return;  // MOVE.W Dx,Dy
  const u32 y = (w1 >> 9) & 7;
  if (w2 != (0x0800 | y)) return;  // BTST #b,Dy
  const u32 bit = word(6) & 31;
  if (bit != 1 && bit != 3) return;
  if (w3 != 0x66F6 && w3 != 0x67F6) return;  // BNE.S / BEQ.S back to the MOVE
  const bool while_set = w3 == 0x66F6;
  if ((((vdp_status_peek(&g_machine.vdp) >> bit) & 1) != 0) != while_set) return;
  DecodedInsn d;
  u8 charges[4];
  for (u32 i = 0, at = pc; i < 4; ++i) {
    s32 c = fetch_insn(at, &d);
    if (native) c = m68k_native_cycles(d);
    if (c <= 0 || c > 255) return;
    charges[i] = u8(c);
    at += u32(d.length);
  }
  u16 last = 0;
  if (m68k_status_poll_passes(g_regs.a[an], charges, 4, ~0u, &last) == 0) return;
  g_regs.d[x] = (g_regs.d[x] & 0xFFFF0000u) | last;
  g_regs.d[y] = (g_regs.d[y] & 0xFFFF0000u) | last;
  m68k_flags_logic(g_regs.sr, last, 1);
  if ((g_regs.d[y] >> bit) & 1) g_regs.sr = u16(g_regs.sr & ~kCcZ);
  else g_regs.sr = u16(g_regs.sr | kCcZ);
  g_regs.pc = pc;
}

InterpStepMark g_interp_step_mark;

namespace {

// Carries out d, fetched at pc, with the step mark saying so. False when it
// halted (an illegal form or a bad effective address, recorded for the
// report); *next is then meaningless.
bool execute_marked(DecodedInsn* d, u32 pc, u32* next) {
  ++g_active_runs;
  g_interp.bad_ea = 0;
  g_interp_step_mark = {1, pc, g_bus_ring.total};
  const s32 st = m68k_execute(d, next);
  --g_active_runs;
  if (!st && !g_interp.bad_ea) return true;
  g_interp_step_mark.phase = 0;
  if (!st) {
    g_interp.halt_pc = pc;
    g_interp.halt_opcode = d->words[0];
  }
  return false;
}

}  // namespace

InterpStatus m68k_interp_step() {
  const u32 pc = g_regs.pc & 0xFFFFFF;
  if (!in_code_area(pc)) {
    g_interp.halt_pc = pc;
    return kInterpOutside;
  }
  status_wait_passes(pc, false);
  DecodedInsn d;
  const s32 cycles = fetch_insn(pc, &d);
  u32 next = 0;
  if (!execute_marked(&d, pc, &next)) return kInterpHalted;
  g_interp_step_mark.phase = 2;
  charge(next, cycles);
  g_interp_step_mark.phase = 0;
  return kInterpDone;
}

namespace {

// The dispatch-table routine whose code holds pc: the entry at or below it
// (the 68000 versions of the native routines lie one after another), or 0.
u32 routine_holding(u32 pc) {
  const u32 count = dispatch_entry_count();
  u32 lo = 0, hi = count;
  while (lo < hi) {
    const u32 mid = lo + (hi - lo) / 2;
    if (dispatch_entry_address(mid) <= pc)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo ? dispatch_entry_address(lo - 1) : 0;
}

// The charge a native routine makes for the instruction d at pc (leading to
// next): the model's, what the game's figures state for it, nothing for a
// layout jump or fill of a hand-written routine's version. -1 for a form
// the model has no time for (the interpreter's own is taken then).
s32 resumed_cycles(const DecodedInsn& d, u32 pc, u32 next) {
  s32 n = m68k_native_cycles(d);
  if (n < 0) return m68k_insn_cycles(&d);
  if (g_native_charge_rules->stated_count)
    n = m68k_stated_charge(routine_holding(pc), d.words[0], n);
  if (m68k_layout_only(d, pc, next)) {
    const u32 place = pc < g_native_charge_rules->free_space_start ? pc : next;
    if (!m68k_layout_charged(routine_holding(place))) return 0;
  }
  return n;
}

// The charge of the call instruction that ends just before ret (the JSR or
// BSR a resumed routine made), or -1 when there is none.
s32 call_before(u32 ret) {
  for (u32 len = 6; len >= 2; len -= 2) {
    if (ret < len) continue;
    DecodedInsn d;
    fetch_insn(ret - len, &d);
    if ((d.kind == kInsnJsr || d.kind == kInsnBsr) && u32(d.length) == len)
      return m68k_native_cycles(d);
  }
  return -1;
}

// A charge the game may be suspended in: a save then names next as the
// position (the instruction before it is done, its charge included).
void charge_at(u32 next, s32 cycles) {
  g_interp_step_mark = {2, next, g_bus_ring.total};
  charge(next, cycles);
  g_interp_step_mark.phase = 0;
}

// Back in a resumed routine from the routine it called, whose return
// address is on top of the stack: what the kit does after a callee (the
// pop, then the call's charge). A callee that returned past further
// routines (the unwind count; their return addresses are the longs it
// dropped just below the stack pointer, the innermost lowest) ends each of
// them at once after its call's charge, without a pop.
void back_in_resumed_routine() {
  u32& unwind = unwind_active();
  while (unwind != 0) {
    const u32 dropped = mem_peek32(g_regs.a[7] - 4 * unwind) & 0xFFFFFF;
    const s32 call = call_before(dropped);
    unwind -= 1;
    g_regs.pc = dropped;
    if (call >= 0) m68k_charge(u32(call));
  }
  const u32 ret = mem_peek32(g_regs.a[7]) & 0xFFFFFF;
  const s32 call = call_before(ret);
  g_regs.a[7] += 4;
  if (call >= 0)
    charge_at(ret, call);
  else
    g_regs.pc = ret;
}

// JSR/BSR from a resumed routine: the callee runs as a generated caller's
// call runs it (natively when the dispatch table knows it, otherwise by
// address, through the floor), the call charged after it.
void resumed_call(const DecodedInsn& d, u32 pc, u32 target) {
  const u32 ret = (pc + u32(d.length)) & 0xFFFFFF;
  const s32 cycles = m68k_native_cycles(d);
  NativeRoutine routine = target < 0xFF0000 ? dispatch_lookup(target) : nullptr;
  m68k_note_target(target);
  m68k_push_return(ret);
  const u32 slot = g_regs.a[7];
  const s32 saved_carry = g_sched.tail_stack_carry;
  g_sched.tail_stack_carry = 0;
  if (routine)
    call_with_frame(routine);
  else
    call_by_address(target);
  g_sched.tail_stack_carry = saved_carry;
  u32& unwind = unwind_active();
  if (unwind != 0) {
    // The callee returned past this routine too: it ends here, after the
    // call's charge, and the routine that called it takes over.
    unwind -= 1;
    g_regs.pc = ret;
    m68k_charge(u32(cycles));
    back_in_resumed_routine();
    return;
  }
  if (g_regs.a[7] != slot + 4) g_regs.a[7] += 4;
  charge_at(ret, cycles);
}

}  // namespace

InterpStatus m68k_resume_step() {
  const u32 pc = g_regs.pc & 0xFFFFFF;
  if (!in_code_area(pc)) {
    g_interp.halt_pc = pc;
    return kInterpOutside;
  }
  status_wait_passes(pc, true);
  DecodedInsn d;
  fetch_insn(pc, &d);
  if (d.kind == kInsnJsr || d.kind == kInsnBsr) {
    u32 target = u32(d.target) & 0xFFFFFF;
    if (d.kind == kInsnJsr) {
      OperandCursor cur = {&d, 1, 2};
      target = m68k_control_ea(&d, d.src_ea, &cur) & 0xFFFFFF;
    }
    resumed_call(d, pc, target);
    return kInterpDone;
  }
  if (d.kind == kInsnRts) {
    // The kit's RTS charges 16 and leaves the pop to the caller's side, so
    // the return address stays on the stack through the charge (no save
    // names this point: it waits for the next instruction).
    const u32 ret = mem_peek32(g_regs.a[7]) & 0xFFFFFF;
    g_regs.pc = ret;
    m68k_charge(u32(m68k_native_cycles(d)));
    back_in_resumed_routine();
    return kInterpDone;
  }
  if (d.kind == kInsnJmp) {
    OperandCursor cur = {&d, 1, 2};
    const u32 target = m68k_control_ea(&d, d.src_ea, &cur) & 0xFFFFFF;
    NativeRoutine routine = target < 0xFF0000 ? dispatch_lookup(target) : nullptr;
    if (routine && target != routine_holding(pc)) {
      // A jump into another routine: charged, then that routine runs in
      // this one's place and returns to its caller.
      m68k_note_target(target);
      const s32 saved_carry = g_sched.tail_stack_carry;
      g_sched.tail_stack_carry = 0;
      g_regs.pc = target;
      m68k_charge(u32(resumed_cycles(d, pc, target)));
      call_with_frame(routine);
      g_sched.tail_stack_carry = saved_carry;
      back_in_resumed_routine();
      return kInterpDone;
    }
  }
  u32 next = 0;
  if (!execute_marked(&d, pc, &next)) return kInterpHalted;
  next &= 0xFFFFFF;
  const s32 cycles = resumed_cycles(d, pc, next);
  if (cycles > 0) {
    g_interp_step_mark.phase = 2;
    charge(next, cycles);
  } else {
    g_regs.pc = next;
  }
  g_interp_step_mark.phase = 0;
  return kInterpDone;
}
