#include "runtime/engine/interrupts.h"

#include <cstring>

#include "game/spec.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/bus/z80_map.h"
#include "runtime/common/env.h"
#include "runtime/common/le.h"
#include "runtime/common/run_outputs.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "runtime/interp/floor.h"
#include "runtime/interp/m68k_interp.h"

RunOutput* g_yield_log = nullptr;
int g_pacing_accurate = 0;

namespace {

constexpr u32 kIrqSaveBytes = 256;
int s_interleave = -1;  // -1 not read yet

int interleave_switch() {
  if (s_interleave < 0) s_interleave = env_switch_on("QUARVEL_INTERLEAVE_IRQ") ? 1 : 0;
  return s_interleave;
}

u32 sr_mask() { return (g_regs.sr >> 8) & 7; }

VdpState* vdp_or_default(VdpState* vdp) { return vdp ? vdp : &g_machine.vdp; }

// The work-RAM window below the interrupt stack top that handlers push into.
// Every interrupt runs both (an HBlank handler once a line), so the window
// is copied whole unless it wraps around the end of work RAM.
void irq_ram_save(u8* out) {
  const u32 first = (g_spec->irq_stack_top - kIrqSaveBytes) & 0xFFFF;
  if (first + kIrqSaveBytes <= 0x10000) {
    std::memcpy(out, &g_work_ram.bytes[first], kIrqSaveBytes);
    return;
  }
  for (u32 i = 0; i < kIrqSaveBytes; ++i) out[i] = g_work_ram.bytes[(first + i) & 0xFFFF];
}
void irq_ram_restore(const u8* in) {
  const u32 first = (g_spec->irq_stack_top - kIrqSaveBytes) & 0xFFFF;
  if (first + kIrqSaveBytes <= 0x10000) {
    std::memcpy(&g_work_ram.bytes[first], in, kIrqSaveBytes);
    return;
  }
  for (u32 i = 0; i < kIrqSaveBytes; ++i) g_work_ram.bytes[(first + i) & 0xFFFF] = in[i];
}

void run_handler_body(int level) {
  if (force_interp_enabled()) {
    u32 vector = level == 6 ? 0x78 : 0x70;
    m68k_interp_run_exception(m68k_read32(vector) & 0xFFFFFF);
    return;
  }
  void (*entry)() = level == 6 ? g_spec->vblank_entry : g_spec->hblank_entry;
  if (entry) entry();
}

// The handler's cycles become debt for later slices.
void add_handler_debt(int level, u32 start) {
  SchedulerState& s = g_sched;
  s.interrupt_debt += s.frame_cycles - start;
  if (s.interrupt_debt != 0) {
    if (level == 6)
      s.debt_kind = 6;
    else if (s.debt_kind < 4)
      s.debt_kind = 4;
  }
}

// The level-4 handler through the game's quick form, when it takes it: in
// handler mode like the full run below, which puts back everything else the
// handler touches. The quick form charges by m68k_charge_run and the gate
// is left as it was: runs between slices, and whatever charges next derives
// the gate first (a slice's start in run_slice, a handler's start here).
bool quick_hblank() {
  SchedulerState& s = g_sched;
  if (!g_spec->hblank_quick || !g_spec->hblank_entry || force_interp_enabled()) return false;
  const u32 service = s.vblank_service;
  s.vblank_service = 1;
  const u32 start = s.frame_cycles;
  if (!g_spec->hblank_quick(g_spec->irq_stack_top)) {
    s.vblank_service = service;
    return false;
  }
  add_handler_debt(4, start);
  s.vblank_service = 0;
  return true;
}

// A handler run on the scheduler fiber while the game fiber sits at a yield:
// the game's registers, tail-stack carry and interrupt-stack bytes are put
// back afterwards, and the handler's cycles become debt for later slices.
void scheduler_run_handler(int level, VdpState* vdp) {
  SchedulerState& s = g_sched;
  M68kRegisterFile saved_regs = g_regs;
  s32 saved_carry = s.tail_stack_carry;
  s.tail_stack_carry = 0;
  u8 saved_ram[kIrqSaveBytes];
  irq_ram_save(saved_ram);

  u32 saved_base = s.master_clock_base;
  g_regs.a[7] = g_spec->irq_stack_top;
  s.vblank_service = 1;
  s.master_clock_base = z80_clock_in_frame() - s.frame_cycles * 7;
  charge_gate_refresh();

  // The game fiber can be stopped between an RTS that set the main counter
  // and the native returns that consume it (the RTS's own charge may end the
  // slice), so its unwind state is put back afterwards, not cleared.
  const u32 saved_unwind_main = s.unwind_main;
  const u32 saved_unwind_irq = s.unwind_irq;
  const u32 saved_unwind_is_irq = s.unwind_active_is_irq;
  unwind_active() = 0;
  s.unwind_active_is_irq = 1;
  s.unwind_irq = 0;

  u8 saved_in_vblank = vdp->in_vblank;
  if (level == 6) vdp->in_vblank = 1;

  u32 start = s.frame_cycles;
  run_handler_body(level);
  add_handler_debt(level, start);

  s.master_clock_base = saved_base;
  if (level == 6) vdp->in_vblank = saved_in_vblank;

  s.unwind_main = saved_unwind_main;
  s.unwind_irq = saved_unwind_irq;
  s.unwind_active_is_irq = saved_unwind_is_irq;
  s.vblank_service = 0;

  irq_ram_restore(saved_ram);
  s.tail_stack_carry = saved_carry;
  g_regs = saved_regs;  // USP included

  if (level == 6) s.waiting_for_vint = 0;
  charge_gate_refresh();
}

}  // namespace

void interrupts_set_interleave(int value) { s_interleave = value < 0 ? -1 : (value ? 1 : 0); }

u32 vblank_pending() { return g_sched.pending_vblank; }

void run_vblank_handler(VdpState* vdp) { scheduler_run_handler(6, vdp_or_default(vdp)); }

void raise_interrupt(int level, VdpState* vdp) {
  SchedulerState& s = g_sched;
  if (s.game_fiber_alive == 0) return;
  vdp = vdp_or_default(vdp);
  u32 mask = sr_mask();
  if (level == 6) {
    if (s.interleave_active || mask >= 6) {
      s.pending_vblank = 1;
      return;
    }
    s.pending_vblank = 0;
    if (interleave_switch() && s.waiting_for_vint) {
      s.pending_irq_level = 6;
      s.waiting_for_vint = 0;
      return;
    }
    run_vblank_handler(vdp);
  } else if (level == 4) {
    if (s.interleave_active || mask >= 4) return;  // HBlank is never kept pending
    if (!quick_hblank()) scheduler_run_handler(4, vdp);
  }
}

int deliver_pending_vblank(VdpState* vdp) {
  if (!g_sched.pending_vblank || g_sched.game_fiber_alive != 1 || sr_mask() > 5) return 0;
  g_sched.pending_vblank = 0;
  run_vblank_handler(vdp);
  return 1;
}

void wait_for_vint_hook() {
  SchedulerState& s = g_sched;
  if (s.vblank_service || s.interleave_active) return;
  s.bus_watchdog_count = 0;
  if (g_yield_log && g_yield_log->stream) {
    u16 c = u16(g_spec->vblank_counter_addr);
    u32 counter = (u32(g_work_ram.bytes[c]) << 24) | (u32(g_work_ram.bytes[u16(c + 1)]) << 16) |
                  (u32(g_work_ram.bytes[u16(c + 2)]) << 8) | u32(g_work_ram.bytes[u16(c + 3)]);
    std::fprintf(g_yield_log->stream, "%llu %u %u %u\n", (unsigned long long)s.frame_count, s.cycle_acc,
                 counter, unsigned(g_work_ram.bytes[u16(g_spec->vbla_routine_addr)]));
  }
  s.waiting_for_vint = 1;
  if (g_spec->main_stack_top && g_regs.a[7] > g_spec->main_stack_top)
    g_regs.a[7] = g_spec->main_stack_top;
  if (s.park_armed && g_spec->park_predicate && g_spec->park_predicate()) s.parked = 1;
  game_fiber_yield("WaitForVint", kYieldWaitForVint);

  // Interleaved handlers, handed over by raise_interrupt while we waited.
  while (s.pending_irq_level) {
    int level = int(s.pending_irq_level);
    s.pending_irq_level = 0;
    s32 saved_carry = s.tail_stack_carry;
    s.tail_stack_carry = 0;
    M68kRegisterFile saved_regs = g_regs;
    u8 saved_ram[kIrqSaveBytes];
    irq_ram_save(saved_ram);
    g_regs.a[7] = g_spec->irq_stack_top;
    g_regs.sr = u16((g_regs.sr & ~kSrIntMask) | (u16(level & 7) << 8));
    VdpState* vdp = &g_machine.vdp;
    u8 saved_in_vblank = vdp->in_vblank;
    vdp->in_vblank = 1;
    s.interleave_active = 1;
    charge_gate_refresh();
    unwind_active() = 0;
    s.unwind_active_is_irq = 1;
    s.unwind_irq = 0;
    run_handler_body(level);
    s.unwind_active_is_irq = 0;
    s.unwind_main = 0;
    vdp->in_vblank = saved_in_vblank;
    irq_ram_restore(saved_ram);
    g_regs.usp = saved_regs.usp;
    s.tail_stack_carry = saved_carry;
    s.interleave_active = 0;
    s.waiting_for_vint = 0;
    g_regs = saved_regs;
    charge_gate_refresh();
  }

  if (s.vint_reached == 0) {
    if (s.cycle_acc < s.sync_threshold) s.cycle_acc = s.sync_threshold;
    instruction_watchdog();
    if (s.in_slice == 1 && s.vblank_service == 0 && s.cycle_acc >= kLateBudgetCycles)
      budget_check();
    s.vint_reached = 1;
  }
  if (!g_pacing_accurate) s.cycle_acc = 0;
  charge_gate_refresh();

  if (g_spec->post_wait_hook && g_spec->post_wait_flag_addr &&
      bus_peek16(&g_machine.bus, g_spec->post_wait_flag_addr) != 0) {
    M68kRegisterFile saved = g_regs;
    g_spec->post_wait_hook();
    g_regs = saved;
  }
}
