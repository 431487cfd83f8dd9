// The Tier-3 floor: what happens when a call by address finds no generated
// routine. ROM misses run as interpreter capsules that must come back to
// their native caller; work-RAM code always runs in the interpreter.
#include "runtime/interp/floor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/spec.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/common/env.h"
#include "runtime/common/text_escape.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/interrupts.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "runtime/interp/evidence.h"
#include "runtime/interp/m68k_interp.h"

namespace {

// The single instance of the floor's state. The three switches start at -1 and are read lazily on
// first use. The three address lists only grow, and list_add drops new addresses once a list is
// full. floor_reset brings everything back to its starting values.
struct FloorState {
  int floor_switch;  // -1 not read yet
  u32 call_count;
  u32 last_miss;
  u64 last_miss_frame;
  u32 unsafe_count;
  // Misses whose capsule was declined after it ran. floor_handle_miss skips the capsule for these
  // and goes straight to classification. Once 2048 addresses are stored, further declined
  // addresses are not recorded and will be tried again on their next miss.
  u32 blacklist[kFloorBlacklistCapacity];
  u32 blacklist_count;
  // Addresses already classified, so each is printed and recorded once. When all 64 slots are
  // taken, list_has keeps failing for new addresses, and those are classified again on every miss.
  u32 reported[kFloorReportedCapacity];
  u32 reported_count;
  // Non-interior misses that produced a dispatch-miss evidence entry. unique_miss_count reports
  // how many.
  u32 unique[kFloorUniqueMissCapacity];
  u32 unique_count;
  u32 enclosing_function;  // nothing in this system knows it; stays 0
  // Only the most recent unrunnable RAM address is kept. Two addresses that alternate are
  // therefore logged on every failure.
  u32 last_unrunnable_ram;
  int force_switch;  // -1 not read yet
  s64 wait_pc;       // -1 not read yet, 0 none
};

// The values follow field order: -1 for floor_switch, force_switch and wait_pc, and zero for the
// rest. This matches what floor_reset produces.
FloorState g_floor = {-1, 0, 0, 0, 0, {}, 0, {}, 0, {}, 0, 0, 0, -1, -1};

// A linear scan; the longest list is the 2048-entry blacklist.
bool list_has(const u32* list, u32 count, u32 a) {
  for (u32 i = 0; i < count; ++i)
    if (list[i] == a) return true;
  return false;
}

// When the list is full the address is silently not stored.
void list_add(u32* list, u32* count, u32 capacity, u32 a) {
  if (*count < capacity) list[(*count)++] = a;
}

// A spec rom_size of zero falls back to 0x400000. Addresses at or above the bound are not treated
// as ROM.
u32 rom_bound() { return g_spec->rom_size ? g_spec->rom_size : 0x400000u; }

// Reads a big-endian word using only the low 16 bits of the address. Each byte wraps on its own,
// so $FFFFFF takes its second byte from $FF0000.
u16 wram16(u32 a) {
  return u16((g_work_ram.bytes[a & 0xFFFF] << 8) | g_work_ram.bytes[(a + 1) & 0xFFFF]);
}

void read_floor_switch() {
  if (g_floor.floor_switch >= 0) return;
  const char* v = std::getenv("QUARVEL_FLOOR");
  if (v) {
    // Worked cases: "1", "y…" or "o" followed by anything but f/F gives 1, so "on" and a bare "O"
    // are on. "off" gives 0, and any other text, such as "0" or "true", also gives 0.
    const char c = v[0];
    const bool o = c == 'O' || c == 'o';
    // "on" and "off" share their first letter: "of..." is the off one.
    const bool of = o && (v[1] == 'F' || v[1] == 'f');
    const bool on = c == '1' || c == 'Y' || c == 'y' || (o && !of);
    g_floor.floor_switch = on ? 1 : 0;
    std::fprintf(stderr, "[FLOOR] %s via QUARVEL_FLOOR=%s\n", on ? "ENABLED" : "DISABLED",
                 EscapedText<>(v).c_str());
    return;
  }
  // Without the variable, the spec default decides. Only the enabled case is logged.
  g_floor.floor_switch = g_spec->floor_default ? 1 : 0;
  if (g_floor.floor_switch) std::fprintf(stderr, "[FLOOR] ENABLED by game spec default\n");
}

// Adds one floor-coverage entry; 1 when it was new.
int coverage_add(u32 a, u32 m) {
  a &= 0xFFFFFF;
  // Only ROM addresses are kept, and duplicates are rejected before a note is built.
  if (a >= rom_bound() || evidence_has(kEvidenceFloorCoverage, a)) return 0;
  char note[32];
  const char* extra = nullptr;
  // A note is added only when the address was reached from a different miss. For example, $001234
  // reached while running the capsule for $000800 gets "floor_entry $000800".
  if ((m & 0xFFFFFF) != a) {
    std::snprintf(note, sizeof(note), "floor_entry $%06X", m & 0xFFFFFF);
    extra = note;
  }
  return evidence_add(kEvidenceFloorCoverage, a, g_sched.frame_count, extra);
}

// Runs the capsule for a miss at m. Returns 1 when it succeeded (its
// effects stand).
int run_capsule(u32 m, u32 bound) {
  // The long word on top of the stack is the return address the caller pushed. The capsule counts
  // only if it comes back there.
  const u32 expected = mem_peek32(g_regs.a[7]) & 0xFFFFFF;
  u32 t = m;
  // For a miss in work RAM, stubs are followed. The result is used only if it is even and lies in
  // ROM or back in work RAM; otherwise m itself is run.
  if (m >= 0xFF0000) {
    const u32 r = ram_stub_resolve(m);
    if ((r < bound || r >= 0xFF0000) && !(r & 1)) t = r;
  }
  // Zero, odd targets and addresses between the ROM bound and $FF0000 are declined before anything
  // runs. Nothing is blacklisted in this case.
  if (t == 0 || (t >= bound && t < 0xFF0000) || (t & 1)) return 0;

  // The snapshot lets a declined capsule be rolled back, so the miss leaves no register effects.
  const M68kRegisterFile saved = g_regs;
  JumpTargetList targets;
  u32 exit_pc = 0, halt_pc = 0;
  u16 halt_opcode = 0;
  // The flag is raised for the whole run, so a miss inside the capsule is only classified and
  // never starts a nested capsule.
  g_sched.floor_in_capsule = 1;
  const InterpStatus st =
      m68k_interp_run_subroutine_report(t, &exit_pc, &halt_pc, &halt_opcode, &targets);
  g_sched.floor_in_capsule = 0;

  // Success needs a completed run whose exit PC is even, lies in ROM or work RAM, and equals the
  // return address read before the run.
  if (st == kInterpDone && exit_pc != 0 && !(exit_pc & 1) &&
      (exit_pc < bound || exit_pc >= 0xFF0000) && exit_pc == expected) {
    // The registers stay as the capsule left them: its effects are the
    // call's, and A7 still points at the return address the caller pops.
    int added = coverage_add(m, m);
    // Every jump target the capsule recorded is also logged, with m as its origin. The results are
    // ORed together so the file is written at most once.
    for (u32 i = 0; i < targets.count; ++i) added |= coverage_add(targets.address[i], m);
    if (added) evidence_write_if_dirty(kEvidenceFloorCoverage);
    return 1;
  }

  // The capsule finished but returned somewhere else. The floor-unsafe entry is recorded with the
  // capsule's final registers, then those registers are rolled back and m is blacklisted.
  if (st == kInterpDone) {
    static const char kReason[] = "capsule exit_pc != native loose-A7 return";
    ++g_floor.unsafe_count;
    std::fprintf(stderr,
                 "[FLOOR][UNSAFE] miss $%06X (ran $%06X): %s \xE2\x80\x94 exit_pc=$%06X "
                 "expected_ret=$%06X A7=$%06X frame=%llu \xE2\x80\x94 declined\n",
                 m, t, kReason, exit_pc, expected, g_regs.a[7] & 0xFFFFFF,
                 (unsigned long long)g_sched.frame_count);
    char note[256];
    std::snprintf(note, sizeof(note),
                  "run_at $%06X exit_pc $%06X expected_ret $%06X A7 $%06X D0 $%08X D1 $%08X "
                  "A0 $%08X A1 $%08X SR $%04X: %s",
                  t, exit_pc, expected, g_regs.a[7] & 0xFFFFFF, g_regs.d[0], g_regs.d[1],
                  g_regs.a[0], g_regs.a[1], g_regs.sr, kReason);
    if (evidence_add(kEvidenceFloorUnsafe, m, g_sched.frame_count, note))
      evidence_write_if_dirty(kEvidenceFloorUnsafe);
    g_regs = saved;
    list_add(g_floor.blacklist, &g_floor.blacklist_count, kFloorBlacklistCapacity, m);
    return 0;
  }

  // Any other status means the target did not run as code. The registers are rolled back and m is
  // blacklisted, but no evidence entry is made.
  g_regs = saved;
  list_add(g_floor.blacklist, &g_floor.blacklist_count, kFloorBlacklistCapacity, m);
  std::fprintf(stderr,
               "[FLOOR] declined miss $%06X (ran $%06X, status %d, opcode $%04X at $%06X) "
               "\xE2\x80\x94 target not runnable code; blacklisted\n",
               m, t, int(st), halt_opcode, halt_pc);
  return 0;
}

void classify_miss(u32 m) {
  const u32 count = dispatch_entry_count();
  bool interior = false;
  if (count > 0) {
    // A binary search for the last entry at or below m. It assumes entries are sorted, and
    // rounding mid up keeps the loop moving when hi is lo+1. Example with entries $100, $200, $300
    // and m=$250: mid 1 gives lo=1, mid 2 gives hi=1, so the entry is $200 and the miss is
    // interior. If m lies below every entry, lo stays 0 with an entry above m, so the miss is not
    // interior.
    u32 lo = 0, hi = count - 1;
    while (lo < hi) {
      const u32 mid = (lo + hi + 1) / 2;
      if (dispatch_entry_address(mid) > m)
        hi = mid - 1;
      else
        lo = mid;
    }
    // A BRA.W at the address is the head of a jump table entry, which is a
    // real call target rather than a label inside the routine.
    interior = dispatch_entry_address(lo) < m && m68k_read16(m) != 0x6000;
  }
  // Deduplication comes after the search, so repeated misses still pay for the lookup.
  if (list_has(g_floor.reported, g_floor.reported_count, m)) return;
  list_add(g_floor.reported, &g_floor.reported_count, kFloorReportedCapacity, m);
  if (interior) {
    std::fprintf(stderr,
                 "[dispatch] interior-label miss: $%06X inside func $%06X at frame %llu "
                 "\xE2\x80\x94 likely JMP-table into uniform instruction sequence (e.g. Duff's "
                 "device). Recompiler should emit an in-function switch, not call_by_address.\n",
                 m, g_floor.enclosing_function, (unsigned long long)g_sched.frame_count);
    char note[32];
    const char* extra = nullptr;
    // enclosing_function stays 0, so this branch and its in_func note do not run.
    if (g_floor.enclosing_function) {
      std::snprintf(note, sizeof(note), "in_func $%06X", g_floor.enclosing_function);
      extra = note;
    }
    if (evidence_add(kEvidenceInteriorLabels, m, g_sched.frame_count, extra))
      evidence_write_if_dirty(kEvidenceInteriorLabels);
    return;
  }
  std::fprintf(stderr, "dispatch miss: $%06X (frame %llu)\n", m,
               (unsigned long long)g_sched.frame_count);
  if (list_has(g_floor.unique, g_floor.unique_count, m)) return;
  list_add(g_floor.unique, &g_floor.unique_count, kFloorUniqueMissCapacity, m);
  // The caller's return address is assembled from two bus words at A7, high word first, then
  // masked to 24 bits.
  const u32 sp = g_regs.a[7];
  const u32 ret = ((u32(bus_peek16(&g_machine.bus, sp & 0xFFFFFF)) << 16) |
                   bus_peek16(&g_machine.bus, (sp + 2) & 0xFFFFFF)) &
                  0xFFFFFF;
  char note[48];
  if (g_floor.enclosing_function)
    std::snprintf(note, sizeof(note), "sp_ret $%06X in_func $%06X", ret,
                  g_floor.enclosing_function);
  else
    std::snprintf(note, sizeof(note), "sp_ret $%06X", ret);
  if (evidence_add(kEvidenceDispatchMisses, m, g_sched.frame_count, note))
    evidence_write_if_dirty(kEvidenceDispatchMisses);
}

}  // namespace

// The counters are updated before anything else, so even declined or dropped misses are counted. A
// capsule is tried only when the floor is on, no capsule is running, and m is not blacklisted. A
// successful capsule skips classification.
void floor_handle_miss(u32 m) {
  m &= 0xFFFFFF;
  ++g_floor.call_count;
  g_floor.last_miss = m;
  g_floor.last_miss_frame = g_sched.frame_count;
  read_floor_switch();
  const u32 bound = rom_bound();
  if (g_floor.floor_switch == 1 && !g_sched.floor_in_capsule &&
      !list_has(g_floor.blacklist, g_floor.blacklist_count, m)) {
    if (run_capsule(m, bound)) return;
  }
  // Work RAM, I/O and the rest above the ROM are dropped silently.
  if (m < bound) classify_miss(m);
}

void floor_coverage_add(u32 address, u32 missed) { coverage_add(address, missed); }

// Stops when the word is not a stub, when a stub points to itself, when the address leaves work
// RAM, or after four hops. Example: $4EF9 $0001 $2340 at $FF0100 resolves to $012340. The short
// form $4EF8 $8000 sign-extends to $FF8000.
u32 ram_stub_resolve(u32 address) {
  u32 a = address & 0xFFFFFF;
  for (int hop = 0; hop < 4 && a >= 0xFF0000; ++hop) {
    const u16 w = wram16(a);
    u32 next;
    if (w == 0x4EF9 || w == 0x4EB9)
      next = ((u32(wram16(a + 2)) << 16) | wram16(a + 4)) & 0xFFFFFF;
    else if (w == 0x4EF8 || w == 0x4EB8)
      next = u32(s32(s16(wram16(a + 2)))) & 0xFFFFFF;
    else
      break;
    if (next == a) break;
    a = next;
  }
  return a;
}

int dispatch_ram_code(u32 address) {
  const u32 a = address & 0xFFFFFF;
  // Only addresses from $FF0000 upward are treated as work-RAM code.
  if (a <= 0xFEFFFF) return 0;
  u32 exit_pc = 0, halt_pc = 0;
  u16 halt_opcode = 0;
  const InterpStatus st = m68k_interp_run_ram_report(a, &exit_pc, &halt_pc, &halt_opcode);
  if (st == kInterpDone) return 1;
  // A failure at the same address as the last one is not logged again. The log line shows the
  // first four words at the address.
  if (a == g_floor.last_unrunnable_ram) return 0;
  g_floor.last_unrunnable_ram = a;
  std::fprintf(stderr,
               "[dispatch][RAM] unrunnable RAM code $%06X status=%d words=%04X %04X %04X %04X "
               "bad_pc=$%06X bad_op=$%04X\n",
               a, int(st), wram16(a), wram16(a + 2), wram16(a + 4), wram16(a + 6), halt_pc,
               halt_opcode);
  return 0;
}

int force_interp_enabled() {
  if (g_floor.force_switch < 0) {
    // Cached after the first call, so later changes to the environment are ignored.
    g_floor.force_switch = env_switch_on("QUARVEL_FORCE_INTERP") ? 1 : 0;
    if (g_floor.force_switch)
      std::fprintf(stderr,
                   "[FORCE_INTERP] enabled \xE2\x80\x94 m68k_interp drives the game\n");
  }
  return g_floor.force_switch;
}

const char* force_interp_halt_cause() {
  // bad_ea is checked before decoding. Otherwise the instruction at halt_pc is decoded to choose
  // the message.
  if (g_interp.bad_ea) return "illegal opcode: its operand cannot be written";
  DecodedInsn d{};
  m68k_decode(m68k_interp_fetch_context(), g_interp.halt_pc, &d);
  switch (d.kind) {
    case kInsnInvalid:
      return "illegal opcode: no 68000 instruction";
    case kInsnIllegal:
      if ((g_interp.halt_opcode & 0xF000) == 0xA000) return "illegal opcode: line A";
      if ((g_interp.halt_opcode & 0xF000) == 0xF000) return "illegal opcode: line F";
      return "illegal opcode: ILLEGAL";
    case kInsnMovec:
      return "illegal opcode: MOVEC, which the 68000 does not have";
    case kInsnStop:
      return "STOP, which the interpreter does not run";
    case kInsnTrap:
      return "TRAP, which the interpreter does not run";
    case kInsnTrapv:
      return "TRAPV, which the interpreter does not run";
    case kInsnChk:
      return "CHK, which the interpreter does not run";
    case kInsnReset:
      return "RESET, which the interpreter does not run";
    case kInsnMovep:
      return "MOVEP, which the interpreter does not run";
    default:
      return "an instruction the interpreter does not run";
  }
}

void force_interp_run(u32 pc) {
  g_regs.pc = pc & 0xFFFFFF;
  if (g_floor.wait_pc < 0) {
    const char* v = std::getenv("QUARVEL_COSIM_WAITVBL_PC");
    // Read once, as hex masked to 24 bits. An unset or empty variable stores 0, which means no
    // wait routine is replaced.
    g_floor.wait_pc = (v && v[0]) ? s64(std::strtoul(v, nullptr, 16) & 0xFFFFFF) : 0;
  }
  InterpStatus st;
  for (;;) {
    // Reaching wait_pc replaces the routine: the code sets SR, calls the engine hook, then pops
    // the long at A7 into PC just as an RTS would.
    if (g_floor.wait_pc != 0 && g_regs.pc == u32(g_floor.wait_pc)) {
      // The engine's model of the game's wait-for-VBlank routine stands in
      // for it; then return from it as its RTS would.
      g_regs.sr = 0x2300;
      wait_for_vint_hook();
      g_regs.pc = m68k_read32(g_regs.a[7]) & 0xFFFFFF;
      g_regs.a[7] += 4;
      continue;
    }
    st = m68k_interp_step();
    if (st != kInterpDone) break;
  }
  // An outside status has no meaningful opcode, so the message omits it.
  if (st == kInterpOutside) {
    std::fprintf(stderr,
                 "[FORCE_INTERP] HALT st=%d at PC=$%06X \xE2\x80\x94 parking (the program "
                 "counter left the mapped space: $%06X is outside ROM and RAM)\n",
                 int(st), g_interp.halt_pc, g_interp.halt_pc);
  } else {
    std::fprintf(stderr,
                 "[FORCE_INTERP] HALT st=%d at PC=$%06X op=$%04X \xE2\x80\x94 parking (%s)\n",
                 int(st), g_interp.halt_pc, g_interp.halt_opcode, force_interp_halt_cause());
  }
  // Parks the game fiber forever. Each resume yields again, which is why the function never
  // returns.
  for (;;) {
    game_fiber_yield("force-interp-halt", kYieldParked);
    parked_slice_resumed();
  }
}

int native_at_pc(u32 pc) {
  // Gives 0 when the spec has no hook; otherwise the hook's answer is reduced to 1 or 0.
  return g_spec->native_at_pc_hook ? (g_spec->native_at_pc_hook(pc) ? 1 : 0) : 0;
}

u32 floor_call_count() { return g_floor.call_count; }
u32 unique_miss_count() { return g_floor.unique_count; }
u32 floor_unsafe_count() { return g_floor.unsafe_count; }
u32 floor_last_miss() { return g_floor.last_miss; }
// list may be null to get only the count.
u32 floor_reported_misses(const u32** list) {
  if (list) *list = g_floor.reported;
  return g_floor.reported_count;
}
u64 floor_last_miss_frame() { return g_floor.last_miss_frame; }
// Masks the address the same way floor_handle_miss does, so full 32-bit values match.
int floor_blacklisted(u32 address) {
  return list_has(g_floor.blacklist, g_floor.blacklist_count, address & 0xFFFFFF) ? 1 : 0;
}
int floor_enabled() {
  // Triggers the lazy read, so a caller gets the same answer the first miss would.
  read_floor_switch();
  return g_floor.floor_switch;
}

void floor_reset() {
  // Zeroing clears the counters and lists. The three lazy fields are then set back to -1 so the
  // environment is read again.
  std::memset(&g_floor, 0, sizeof(g_floor));
  g_floor.floor_switch = -1;
  g_floor.force_switch = -1;
  g_floor.wait_pc = -1;
}
