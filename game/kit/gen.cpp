#include "game/kit/gen.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/engine/resume.h"

namespace gen {
namespace {

// The strict stack check is read at every failing site, so a test or a
// debugging session can switch it without restarting. Any value, even an
// empty one, counts as set.
bool strict_jsr_stack() { return std::getenv("QUARVEL_STRICT_JSR_STACK") != nullptr; }

// Steps 2-8 of a call once the return address is pushed: carry handed over
// and restored, unwind test, stack check, pop and charge.
bool finish_call(u32 pre, u32 slot, u32 saved_carry, u32 cycles, u32 site, u32 ret, u32 target,
                 bool dynamic) {
  g_sched.tail_stack_carry = s32(saved_carry);
  u32& unwind = unwind_active();
  if (unwind != 0) {
    unwind -= 1;
    charge(cycles);
    return true;
  }
  const u32 post = g_regs.a[7];
  if (post != slot && post != slot + 4 && strict_jsr_stack()) {
    if (dynamic)
      std::fprintf(stderr,
                   "dynamic JSR stack mismatch at $%06X: pre=$%08X slot=$%08X post=$%08X\n",
                   site & 0xFFFFFFu, pre, slot, post);
    else
      std::fprintf(stderr, "JSR stack mismatch at $%06X -> $%06X: pre=$%08X slot=$%08X post=$%08X\n",
                   site & 0xFFFFFFu, target & 0xFFFFFFu, pre, slot, post);
    std::fflush(stderr);
    std::exit(3);
  }
  if (g_regs.a[7] != slot + 4) g_regs.a[7] += 4;
  // The call is done but for its charge: a save made while the charge has
  // the game suspended names the return address as the game's position.
  native_position_mark(kResumeAtInsn, ret);
  charge(cycles);
  native_position_clear();
  return false;
}

}  // namespace

bool call(u32 site, u32 ret, u32 target, NativeRoutine routine, u32 cycles) {
  const u32 pre = g_regs.a[7];
  m68k_push_return(ret);
  const u32 slot = g_regs.a[7];
  const u32 saved = u32(g_sched.tail_stack_carry);
  g_sched.tail_stack_carry = 0;
  if (routine)
    call_with_frame(routine);
  else
    call_by_address(target);
  return finish_call(pre, slot, saved, cycles, site, ret, target, false);
}

bool call_dynamic(u32 site, u32 ret, u32 target, u32 cycles) {
  const u32 pre = g_regs.a[7];
  m68k_push_return(ret);
  const u32 slot = g_regs.a[7];
  const u32 saved = u32(g_sched.tail_stack_carry);
  g_sched.tail_stack_carry = 0;
  call_by_address(target);
  return finish_call(pre, slot, saved, cycles, site, ret, target, true);
}

void rts(s32 adjust) {
  const s32 k = g_sched.tail_stack_carry + adjust;
  if (k >= 4) {
    unwind_active() = u32(k / 4);
    g_sched.tail_stack_carry = 0;
  }
  charge(16);
}

void rte() {
  g_regs.sr = u16(rd16(g_regs.a[7]));
  g_regs.a[7] += 2;
  g_regs.pc = rd32(g_regs.a[7]);
  g_regs.a[7] += 4;
  charge(20);
  unwind_active() = 1;
}

void tail(u32 target, s32 adjust) {
  g_sched.tail_stack_carry += adjust;
  tail_call(target);
}

void jump_computed(u32 target) {
  charge(14);
  computed_jump(target);
}

}  // namespace gen
