/*
 * Moves the engine's CPU registers and scheduler record to and from little-endian byte buffers: a
 * 93-byte CPU block for save files, an "exec" section holding the game fiber's stack snapshot and
 * dispatch-frame head, and a 168-byte "sched" section written field by field at SchedulerState's
 * offsets. Each load that changes cycle fields calls charge_gate_refresh after writing them.
 * exec_digest folds the yield state and every dispatch frame into a running FNV-1a hash.
 * glue_restart_game_fiber clears the slice, debt and wait counters and resets or creates the game
 * fiber at a new address, and must run on the scheduler fiber.
 */
#include "runtime/engine/state_blocks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/spec.h"
#include "runtime/bus/bus_access.h"
#include "runtime/common/fnv.h"
#include "runtime/common/le.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/fiber.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/resume.h"
#include "runtime/engine/scheduler.h"

void scheduler_forget_stack_marker();

namespace {

// Layout of the 76-byte register block (kRegisterBlockSize): d0-d7 at 0, a0-a7 at 32, sr at 64,
// two zero bytes at 66, pc at 68, usp at 72.
void registers_store(u8* out) {
  for (int i = 0; i < 8; ++i) le_store32(out + 4 * i, g_regs.d[i]);
  for (int i = 0; i < 8; ++i) le_store32(out + 32 + 4 * i, g_regs.a[i]);
  le_store16(out + 64, g_regs.sr);
  le_store16(out + 66, 0);
  le_store32(out + 68, g_regs.pc);
  le_store32(out + 72, g_regs.usp);
}

void registers_fetch(const u8* in) {
  for (int i = 0; i < 8; ++i) g_regs.d[i] = le_load32(in + 4 * i);
  for (int i = 0; i < 8; ++i) g_regs.a[i] = le_load32(in + 32 + 4 * i);
  g_regs.sr = le_load16(in + 64);
  // The two bytes at 66 are not read; the pad is always cleared instead.
  g_regs.sr_pad = 0;
  g_regs.pc = le_load32(in + 68);
  g_regs.usp = le_load32(in + 72);
}

}  // namespace

// After the registers come frame_count (8 bytes at 76), cycle_acc at 84, sync_threshold at 88 and
// one byte of pending_vblank at 92, which ends at kCpuBlockSize.
void cpu_block_store(u8* out) {
  registers_store(out);
  le_store64(out + 76, g_sched.frame_count);
  le_store32(out + 84, g_sched.cycle_acc);
  le_store32(out + 88, g_sched.sync_threshold);
  out[92] = u8(g_sched.pending_vblank);
}

// Returns the pending-vblank flag, already reduced to 0 or 1, so the caller can act on a vblank
// that was due when the block was stored.
u32 cpu_block_fetch(const u8* in) {
  registers_fetch(in);
  g_sched.frame_count = le_load64(in + 76);
  g_sched.cycle_acc = le_load32(in + 84);
  g_sched.sync_threshold = le_load32(in + 88);
  g_sched.pending_vblank = in[92] != 0 ? 1 : 0;
  charge_gate_refresh();
  return g_sched.pending_vblank;
}

void cpu_block_write(FILE* file) {
  u8 block[kCpuBlockSize];
  cpu_block_store(block);
  std::fwrite(block, 1, sizeof block, file);
}

u32 cpu_block_read(FILE* file) {
  // A short read leaves zeros rather than stack garbage; the caller judges
  // the file as a whole and falls back when it is bad.
  u8 block[kCpuBlockSize] = {};
  size_t got = std::fread(block, 1, sizeof block, file);
  (void)got;
  return cpu_block_fetch(block);
}

// With a null destination this only reports the size needed: header plus the snapshot bound, e.g.
// a bound of 4000 gives 4012. Returns 0 when capacity is short or the snapshot fails; otherwise
// the 12 bytes actually used plus the snapshot length written, which may be below the bound.
size_t exec_section_save(u8* destination, size_t capacity) {
  size_t n = g_game_fiber ? fiber_snapshot_bound(g_game_fiber) : 0;
  if (!destination) return kExecSectionHeader + n;
  if (capacity < kExecSectionHeader + n) return 0;
  DispatchFrame* head = dispatch_frames_head();
  size_t written = 0;
  if (n > 0) {
    written = fiber_snapshot_save(g_game_fiber, destination + kExecSectionHeader, n);
    if (written == 0) return 0;
  }
  // The head is stored as a raw pointer value, so it only means something in the memory of this
  // same process.
  le_store64(destination, reinterpret_cast<uintptr_t>(head));
  le_store32(destination + 8, u32(written));
  return written + kExecSectionHeader;
}

// Returns 1 only when the length equals the header plus the recorded snapshot length exactly; an
// empty snapshot needs no game fiber and only restores the head.
int exec_section_load(const u8* source, size_t length) {
  if (!source || length < kExecSectionHeader) return 0;
  u32 n = le_load32(source + 8);
  if (length != size_t(n) + kExecSectionHeader) return 0;
  if (n > 0) {
    if (!g_game_fiber) return 0;
    if (fiber_snapshot_load(g_game_fiber, source + kExecSectionHeader, n) != 0) return 0;
  }
  dispatch_frames_set_head(reinterpret_cast<DispatchFrame*>(uintptr_t(le_load64(source))));
  // Resume state kept from before the load would refer to the replaced stack, so it is dropped.
  resume_restart_forget();
  resume_marks_forget();
  return 1;
}

// Same size-query convention as exec_section_save, with a fixed size. The memset zeroes padding;
// the fields at 34 and 112 are always written as zero.
size_t sched_section_save(u8* d, size_t capacity) {
  if (!d) return kSchedSectionSize;
  if (capacity < kSchedSectionSize) return 0;
  const SchedulerState& s = g_sched;
  std::memset(d, 0, kSchedSectionSize);
  le_store64(d + 0, s.frame_count);
  le_store32(d + 8, s.cycle_acc);
  le_store32(d + 12, s.sync_threshold);
  le_store32(d + 16, s.frame_cycles);
  le_store32(d + 20, s.master_clock_base);
  le_store32(d + 24, s.bus_cycles);
  le_store32(d + 28, s.wide_extra_pixels);
  d[32] = s.reserved_32;
  d[33] = s.reserved_33;
  le_store16(d + 34, 0);
  le_store32(d + 36, s.vint_reached);
  le_store32(d + 40, s.reserved_40);
  le_store32(d + 44, s.unwind_main);
  le_store32(d + 48, s.unwind_irq);
  le_store32(d + 52, s.unwind_active_is_irq ? 1 : 0);
  le_store32(d + 56, s.reserved_56);
  le_store32(d + 60, s.vblank_service);
  le_store32(d + 64, s.game_fiber_alive);
  le_store32(d + 68, s.resume_address);
  le_store32(d + 72, s.yield_reason);
  le_store32(d + 76, s.divisor_remainder);
  le_store32(d + 80, s.cycle_divisor);
  le_store32(d + 84, s.unscaled_wait_cycles);
  le_store32(d + 88, s.interleave_active);
  // Signed fields travel as their 32-bit pattern: -5 is stored as 0xFFFFFFFB and the s32 cast on
  // load gives -5 back.
  le_store32(d + 92, u32(s.slice_budget));
  le_store32(d + 96, s.waiting_for_vint);
  le_store32(d + 100, s.interrupt_debt);
  le_store32(d + 104, s.debt_kind);
  le_store32(d + 108, s.slice_start);
  le_store32(d + 112, 0);
  le_store32(d + 116, s.in_slice);
  le_store32(d + 120, s.slice_length);
  le_store32(d + 124, s.pending_vblank);
  le_store32(d + 128, s.pending_irq_level);
  le_store32(d + 132, s.park_armed);
  le_store32(d + 136, s.parked);
  le_store32(d + 140, s.spin_address);
  le_store32(d + 144, s.spin_count);
  le_store32(d + 148, s.poll_address);
  le_store32(d + 152, s.poll_count);
  le_store32(d + 156, s.floor_in_capsule);
  le_store32(d + 160, s.bus_watchdog_count);
  le_store32(d + 164, u32(s.tail_stack_carry));
  return kSchedSectionSize;
}

int sched_section_load(const u8* d, size_t length) {
  // Both checks run before any field is written, so a refused section leaves g_sched unchanged.
  // Offset 60 is vblank_service and 160 bus_watchdog_count.
  if (!d || length != kSchedSectionSize) return 0;
  // Sections are taken between ticks, when no interrupt handler is running
  // on the scheduler fiber and the bus watchdog has not tripped; a section
  // claiming either would leave the game fiber unable to yield and end the
  // program on the next frame.
  if (le_load32(d + 60) != 0 || le_load32(d + 160) >= kBusWatchdogLimit) {
    std::fprintf(stderr, "[LOAD] sched section refused: a handler running or the bus watchdog tripped\n");
    return 0;
  }
  SchedulerState& s = g_sched;
  s.frame_count = le_load64(d + 0);
  s.cycle_acc = le_load32(d + 8);
  s.sync_threshold = le_load32(d + 12);
  s.frame_cycles = le_load32(d + 16);
  s.master_clock_base = le_load32(d + 20);
  s.bus_cycles = le_load32(d + 24);
  s.wide_extra_pixels = le_load32(d + 28);
  s.reserved_32 = d[32];
  s.reserved_33 = d[33];
  s.zero_34 = 0;
  s.vint_reached = le_load32(d + 36);
  s.reserved_40 = le_load32(d + 40);
  s.unwind_main = le_load32(d + 44);
  s.unwind_irq = le_load32(d + 48);
  // Normalised to 0 or 1, matching the save side.
  s.unwind_active_is_irq = le_load32(d + 52) != 0 ? 1 : 0;
  s.reserved_56 = le_load32(d + 56);
  s.vblank_service = le_load32(d + 60);
  s.game_fiber_alive = le_load32(d + 64);
  s.resume_address = le_load32(d + 68);
  s.yield_reason = le_load32(d + 72);
  s.divisor_remainder = le_load32(d + 76);
  s.cycle_divisor = le_load32(d + 80);
  s.unscaled_wait_cycles = le_load32(d + 84);
  s.interleave_active = le_load32(d + 88);
  s.slice_budget = s32(le_load32(d + 92));
  s.waiting_for_vint = le_load32(d + 96);
  s.interrupt_debt = le_load32(d + 100);
  s.debt_kind = le_load32(d + 104);
  s.slice_start = le_load32(d + 108);
  s.zero_112 = 0;
  s.in_slice = le_load32(d + 116);
  s.slice_length = le_load32(d + 120);
  s.pending_vblank = le_load32(d + 124);
  s.pending_irq_level = le_load32(d + 128);
  s.park_armed = le_load32(d + 132);
  s.parked = le_load32(d + 136);
  s.spin_address = le_load32(d + 140);
  s.spin_count = le_load32(d + 144);
  s.poll_address = le_load32(d + 148);
  s.poll_count = le_load32(d + 152);
  s.floor_in_capsule = le_load32(d + 156);
  s.bus_watchdog_count = le_load32(d + 160);
  s.tail_stack_carry = s32(le_load32(d + 164));
  charge_gate_refresh();
  return 1;
}

// Only the low 24 bits of the target feed the hash, so two targets that differ only above bit 23
// digest alike.
void exec_digest_frame(u32 pending, u32 target, u64* digest) {
  *digest = fnv1a64_u32(*digest, pending);
  *digest = fnv1a64_u32(*digest, target & 0xFFFFFF);
}

// Order matters: the three fields, then each frame in walk order, so the same frames in another
// order give another digest.
u64 exec_digest(u64 h) {
  h = fnv1a64_u32(h, g_sched.yield_reason);
  h = fnv1a64_u32(h, g_sched.game_fiber_alive);
  h = fnv1a64_u32(h, g_sched.resume_address);
  dispatch_frames_walk(
      [](u32 pending, u32 target, void* user) {
        exec_digest_frame(pending, target, static_cast<u64*>(user));
      },
      &h);
  return h;
}

// Returns -1 without a game fiber; otherwise the fiber library's result.
int game_fiber_stack_bounds(uintptr_t* low, uintptr_t* high) {
  if (!g_game_fiber) return -1;
  return fiber_stack_bounds(g_game_fiber, low, high);
}

// Aborts off the scheduler fiber. frame_count, sync_threshold and pending interrupts are kept;
// only per-slice and wait bookkeeping restarts, with the divisor back at its initial 1.
void glue_restart_game_fiber(u32 address) {
  if (!g_scheduler_fiber || fiber_current() != g_scheduler_fiber) {
    std::fprintf(stderr, "glue: glue_restart_game_fiber called off the scheduler fiber\n");
    std::abort();
  }
  SchedulerState& s = g_sched;
  s.cycle_acc = 0;
  s.frame_cycles = 0;
  unwind_active() = 0;
  s.slice_budget = 0;
  s.slice_start = 0;
  s.slice_length = 0;
  s.in_slice = 0;
  s.interrupt_debt = 0;
  s.debt_kind = 0;
  s.waiting_for_vint = 0;
  s.unscaled_wait_cycles = 0;
  s.yield_reason = 0;
  s.divisor_remainder = 0;
  s.cycle_divisor = 1;
  s.bus_watchdog_count = 0;
  charge_gate_refresh();
  scheduler_forget_stack_marker();
  dispatch_frames_set_head(nullptr);
  if (g_game_fiber) {
    // On a failed reset or create the counters above are already cleared, but resume_address and
    // game_fiber_alive keep their old values.
    if (fiber_reset(g_game_fiber, &game_fiber_entry, nullptr) != 0) {
      std::fprintf(stderr, "glue: game fiber reset failed\n");
      return;
    }
  } else if (!(g_game_fiber = fiber_create(kGameFiberStackSize, kGameFiberStackSize,
                                           &game_fiber_entry, nullptr))) {
    std::fprintf(stderr, "glue: game fiber reset failed\n");
    return;
  }
  resume_restart_forget();
  // Kept as a 24-bit address: 0xFF001234 becomes 0x001234.
  s.resume_address = address & 0xFFFFFF;
  s.game_fiber_alive = 1;
  std::fprintf(stderr, "[fiber] restarted game fiber at $%06X\n", address & 0xFFFFFF);
}
