/*
 * Finds where the suspended game fiber stands in 68000 terms, checks a position loaded from a
 * file, and restarts the fiber from one. resume_point_find reads the scheduler record, the native
 * position mark and the interpreter's step mark. resume_restart, run on the scheduler fiber,
 * resets the game fiber to resume_fiber_entry and stores the position in s_point. That entry
 * finishes a suspended read if there is one, then steps the interpreter until it halts, and then
 * parks the fiber. A small listener table reports the end of each save that waits for a position.
 */
#include "runtime/engine/resume.h"

#include <cstdio>

#include "game/spec.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/common/crc32.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/fiber.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "runtime/interp/floor.h"
#include "runtime/interp/m68k_cc.h"
#include "runtime/interp/m68k_interp.h"

// Both are defined in the scheduler; they clear and set the stack marker that stack_guard measures
// from.
void scheduler_forget_stack_marker();
void game_fiber_mark_entry(const volatile char* marker);



namespace {

constexpr u32 kBusCyclesPerAccess = 10;

// Copied by resume_fiber_entry before it clears s_restart_pending.
ResumePoint s_point{};
// Set by a restart until the fiber first runs: its position is s_point.
int s_restart_pending = 0;

u16 rom_word(u32 a) {
  // A word whose second byte lies past the image reads as 0, and 0 matches no status read.
  if (a + 1 >= g_rom.size) return 0;
  return u16((g_rom.bytes[a] << 8) | g_rom.bytes[a + 1]);
}

// MOVE.W (An),Dx: the only instruction a read position stands at.
bool status_read_insn(u32 pc) { return (rom_word(pc) & 0xF1F8) == 0x3010; }

u32 rom_bound() {
  // With no spec size the code is bounded at 0x400000; the smaller of that and the loaded size
  // wins.
  const u32 spec = g_spec && g_spec->rom_size ? g_spec->rom_size : 0x400000u;
  return g_rom.size < spec ? g_rom.size : spec;
}

// The rest of the read the fiber was suspended in, then the rest of its
// MOVE.W: what the access had not done yet when it yielded (after the spin
// detector: the bus cycles and the budget test; after the budget test:
// nothing), the read itself, the register, the flags and the charge.
void finish_read(const ResumePoint& p) {
  const u16 op = rom_word(p.pc);
  // an is bits 0-2 and x is bits 9-11 of the opcode; for example, op 0x3210 gives an 0 and x 1.
  const u32 an = op & 7, x = (op >> 9) & 7;
  // A budget yield came from the test itself, so only a spin-read yield still owes the access's
  // cycles and test.
  if (p.yield_reason == kYieldSpinRead) {
    g_sched.bus_cycles += kBusCyclesPerAccess;
    if (g_sched.in_slice && !g_sched.vblank_service) budget_check();
  }
  // The bus takes 24-bit addresses.
  const u16 v = bus_read16(&g_machine.bus, g_regs.a[an] & 0xFFFFFF);
  // A word move replaces only the low half of Dx.
  g_regs.d[x] = (g_regs.d[x] & 0xFFFF0000u) | v;
  m68k_flags_logic(g_regs.sr, v, 1);
  // (An) has no extension word, so the next instruction is at pc + 2.
  g_regs.pc = (p.pc + 2) & 0xFFFFFF;
  // The 68000's time for MOVE.W (An),Dn; like any charge, it may reach the gate and yield.
  m68k_charge(8);
}

[[noreturn]] void resume_fiber_entry(void*) {
  volatile char marker = 0;
  game_fiber_mark_entry(&marker);
  // Copied first: once the flag is cleared, resume_point_find reads the live marks instead of
  // s_point.
  const ResumePoint p = s_point;
  s_restart_pending = 0;
  if (p.kind == kResumeAtRead)
    finish_read(p);
  else
    g_regs.pc = p.pc & 0xFFFFFF;
  // If force_interp_run returns, the stepping below goes on from g_regs.pc.
  if (force_interp_enabled()) force_interp_run(g_regs.pc);
  InterpStatus st;
  do {
    st = m68k_resume_step();
  } while (st == kInterpDone);
  std::fprintf(stderr,
               "[RESUME] the interpreter stopped (status %d) at $%06X op=$%04X; the game "
               "stands still\n",
               int(st), g_interp.halt_pc, g_interp.halt_opcode);
  // Every later slice resumes the fiber here only to yield again, with the bus watchdog count
  // reset.
  for (;;) {
    game_fiber_yield("resume-halt", kYieldParked);
    parked_slice_resumed();
  }
}

}  // namespace

u32 resume_rom_crc32() {
  static u32 s_size = ~0u;
  static u64 s_sample = 0;
  static u32 s_crc = 0;
  // Tests load other images into the same process: the cached value is
  // kept only while the size and the first and middle longs are the same.
  u64 sample = 0;
  if (g_rom.size >= 8) {
    // The long at offset 4 fills the high half of sample and the long at the middle fills the low
    // half; an image under 8 bytes samples as 0.
    for (int i = 0; i < 4; ++i) sample = (sample << 8) | g_rom.bytes[4 + i];
    for (int i = 0; i < 4; ++i) sample = (sample << 8) | g_rom.bytes[g_rom.size / 2 + i];
  }
  if (s_size != g_rom.size || s_sample != sample) {
    s_crc = rom_crc32(g_rom.bytes, g_rom.size);
    s_size = g_rom.size;
    s_sample = sample;
  }
  return s_crc;
}

int resume_point_find(ResumePoint* out, const char** why) {
  *out = ResumePoint{};
  const SchedulerState& s = g_sched;
  if (!g_game_fiber || s.game_fiber_alive != 1) {
    *why = "the game is not running";
    return 0;
  }
  if (s.parked || s.yield_reason == kYieldParked) {
    *why = "the game has stopped for good";
    return 0;
  }
  if (s.vblank_service || s.interleave_active || s.pending_irq_level || s.floor_in_capsule) {
    *why = "an interrupt handler or a floor capsule is running";
    return 0;
  }
  if (s.tail_stack_carry || s.unwind_main || s.unwind_irq || s.unwind_active_is_irq) {
    *why = "the game is between a return and the routine it returns to";
    return 0;
  }
  // A restart that has not run yet has marked nothing, so the stored position is handed back
  // unchanged.
  if (s_restart_pending) {
    *out = s_point;
    return 1;
  }
  const bool read_yield = s.yield_reason == kYieldBudget || s.yield_reason == kYieldSpinRead;
  const u32 native_pc = g_native_resume_pc & 0xFFFFFF;
  // A native mark counts only if the instruction at it really is a status read.
  if (g_native_resume_kind == kResumeAtRead && read_yield && status_read_insn(native_pc)) {
    *out = {kResumeAtRead, native_pc, s.yield_reason, resume_rom_crc32()};
    return 1;
  }
  if (g_native_resume_kind == kResumeAtInsn && s.yield_reason == kYieldBudget) {
    *out = {kResumeAtInsn, native_pc, s.yield_reason, resume_rom_crc32()};
    return 1;
  }
  const InterpStepMark& m = g_interp_step_mark;
  // In phase 2 the instruction is done, so g_regs.pc already names the next one.
  if (m.phase == 2 && s.yield_reason == kYieldBudget) {
    *out = {kResumeAtInsn, g_regs.pc & 0xFFFFFF, s.yield_reason, resume_rom_crc32()};
    return 1;
  }
  // Exactly one bus access since the mark, the read itself, shows that nothing after the read has
  // happened.
  if (m.phase == 1 && read_yield && g_bus_ring.total == m.ring_total + 1 &&
      status_read_insn(m.pc)) {
    *out = {kResumeAtRead, m.pc, s.yield_reason, resume_rom_crc32()};
    return 1;
  }
  *why = "the game is inside a routine, not at a point a load can start from";
  return 0;
}

int resume_point_check(const ResumePoint& p, const char** why) {
  if (p.kind != kResumeAtRead && p.kind != kResumeAtInsn) {
    *why = "no resume position";
    return 0;
  }
  if (p.rom_crc32 != resume_rom_crc32()) {
    *why = "saved with another game image";
    return 0;
  }
  // Odd addresses, addresses at or past rom_bound, and addresses below 0x200 are refused.
  if ((p.pc & 1) || p.pc >= rom_bound() || p.pc < 0x200) {
    *why = "resume position outside the game's code";
    return 0;
  }
  if (p.yield_reason != kYieldBudget && p.yield_reason != kYieldSpinRead) {
    *why = "unknown suspension of the game";
    return 0;
  }
  // status_read_insn reads the current image, which the CRC test has already matched.
  if (p.kind == kResumeAtRead && !status_read_insn(p.pc)) {
    *why = "resume position is not a status read";
    return 0;
  }
  if (p.kind == kResumeAtInsn && p.yield_reason != kYieldBudget) {
    *why = "unknown suspension of the game";
    return 0;
  }
  return 1;
}

int resume_restart(const ResumePoint& p) {
  // From any other fiber nothing changes and the result is 0.
  if (!g_scheduler_fiber || fiber_current() != g_scheduler_fiber || !g_game_fiber) return 0;
  if (fiber_reset(g_game_fiber, &resume_fiber_entry, nullptr) != 0) return 0;
  s_point = p;
  s_restart_pending = 1;
  SchedulerState& s = g_sched;
  // The old marker points into the discarded stack; resume_fiber_entry sets a new one.
  scheduler_forget_stack_marker();
  dispatch_frames_set_head(nullptr);
  resume_marks_forget();
  s.resume_address = 0;
  // Alive, unparked and out of a slice: the next run_slice switches to the fiber.
  s.game_fiber_alive = 1;
  s.in_slice = 0;
  s.parked = 0;
  // The record changed outside a charge, so the gate is derived again.
  charge_gate_refresh();
  return 1;
}

void resume_restart_forget() { s_restart_pending = 0; }

void resume_marks_forget() {
  g_native_resume_kind = kResumeNone;
  g_interp_step_mark = InterpStepMark{};
}

namespace {
constexpr int kDeferredSaveListeners = 4;
// Free slots are null; a fifth distinct listener finds no slot and is dropped.
void (*s_save_listeners[kDeferredSaveListeners])(u32, int) = {};
u32 s_save_last = 0;
}  // namespace

u32 deferred_save_last() { return s_save_last; }

void deferred_save_listen(void (*listener)(u32, int)) {
  if (!listener) return;
  for (auto* l : s_save_listeners)
    if (l == listener) return;
  for (auto*& l : s_save_listeners) {
    if (l) continue;
    l = listener;
    return;
  }
}

void deferred_save_unlisten(void (*listener)(u32, int)) {
  for (auto*& l : s_save_listeners)
    if (l == listener) l = nullptr;
}

// Pre-increment makes the first number 1, so 0 from deferred_save_last means that none has begun.
u32 deferred_save_begin() { return ++s_save_last; }

void deferred_save_end(u32 number, int written) {
  for (auto* l : s_save_listeners)
    if (l) l(number, written);
}
