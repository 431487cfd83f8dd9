#include "tests/game/support/path_timing.h"

#include "runtime/bus/bus_access.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "runtime/interp/floor.h"
#include "runtime/interp/m68k_cc.h"
#include "runtime/interp/m68k_interp_internal.h"
#include "runtime/interp/native_cycles.h"

namespace dh {
namespace {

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
    const s32 published = m68k_native_cycles(d);
    if (published < 0) return unknown();
    const s32 n = m68k_stated_charge(innermost(), d.words[0], published);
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
    if (m68k_layout_only(d, pc, g_regs.pc) && !m68k_layout_charged(innermost()))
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
