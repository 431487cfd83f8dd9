#include "runtime/engine/scheduler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/crash_report.h"
#include "game/spec.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/bus/status_wait.h"
#include "runtime/common/le.h"
#include "runtime/common/paths.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/resume.h"
#include "runtime/interp/evidence.h"
#include "runtime/interp/floor.h"
#include "runtime/sound/audio_queue.h"

SchedulerState g_sched = [] {
  SchedulerState s{};
  s.sync_threshold = kInitialSyncThreshold;
  s.cycle_divisor = 1;
  return s;
}();

u64 g_insn_count = 0;
u64 g_slice_start_insn = 0;
u32 g_charge_gate = kInitialSyncThreshold;
u64 g_budget_test_insn = 0;
u32 g_access_tests_deferred = 0;
FiberRecord* g_scheduler_fiber = nullptr;
FiberRecord* g_game_fiber = nullptr;
// Declared in resume.h; kept here so that every program with the scheduler
// has it.
u32 g_native_resume_kind = 0;
u32 g_native_resume_pc = 0;

namespace {

// Address of a local in game_fiber_entry's frame: the top of the stack
// usage that stack_guard measures. Null until the game fiber first runs.
const volatile char* s_entry_marker = nullptr;
size_t s_stack_logged = 0;

// The budget test that sync_point runs once cycle_acc is past two frames.
void late_budget_test() {
  if (g_sched.in_slice == 1 && g_sched.vblank_service == 0 &&
      g_sched.cycle_acc >= kLateBudgetCycles)
    budget_check();
}

}  // namespace

void scheduler_state_reset() {
  u32 alive = g_game_fiber ? 1u : 0u;
  g_sched = SchedulerState{};
  g_sched.sync_threshold = kInitialSyncThreshold;
  g_sched.cycle_divisor = 1;
  g_sched.game_fiber_alive = alive;
  g_insn_count = 0;
  g_slice_start_insn = 0;
  g_budget_test_insn = 0;
  resume_marks_forget();
  charge_gate_refresh();
}

namespace {
// The budget test runs at every charge: in a slice, no handler, past the
// sync threshold and the start of the late test.
inline bool late_budget_phase(const SchedulerState& s) {
  return s.in_slice == 1 && s.vblank_service == 0 && s.cycle_acc >= s.sync_threshold &&
         s.cycle_acc >= kLateBudgetCycles;
}
}  // namespace

void (*g_charge_observer)() = nullptr;

void charge_gate_refresh() {
  const SchedulerState& s = g_sched;
  const u64 acc = s.cycle_acc;
  g_access_tests_deferred = 0;
  if (g_charge_observer) {
    g_charge_gate = 0;
    return;
  }
  if (acc < s.sync_threshold) {
    g_charge_gate = s.sync_threshold;
    return;
  }
  // Charges until the instruction watchdog's test trips.
  const u64 ran = g_insn_count - g_slice_start_insn;
  u64 gate = acc + (ran < kInstructionWatchdogLimit ? kInstructionWatchdogLimit - ran : 0);
  if (s.in_slice == 1 && s.vblank_service == 0) {
    if (acc < kLateBudgetCycles) {
      if (gate > kLateBudgetCycles) gate = kLateBudgetCycles;
    } else if (s.cycle_divisor > 1) {
      gate = acc;  // scaled tests do not add up: every charge tests
    } else {
      // The test that finds the budget spent: frame_cycles at
      // slice_start + slice_budget (the tests in between keep that sum).
      const s64 room = s64(s.slice_start) + s.slice_budget - s64(s.frame_cycles);
      const u64 end = acc + u64(room > 0 ? room : 0);
      if (end < gate) gate = end;
      g_access_tests_deferred = room > 0 && s.unscaled_wait_cycles == 0 && acc < kChargeWrapZone;
    }
  }
  // Near the wrap of cycle_acc every charge runs the sync test, as the
  // accumulator will drop below the threshold again: from the zone on, so
  // that no single charge can step over a gate and the wrap at once.
  g_charge_gate = gate > 0xFFFFFFFFull || acc >= kChargeWrapZone ? s.sync_threshold : u32(gate);
}

namespace {
// charge_gate_refresh at the start of a slice of n cycles, with the common
// case late in the frame made at once; anything else goes to the full
// refresh.
inline void slice_start_gate(u32 n) {
  if (!slice_gate_is_budget_end(n)) {
    charge_gate_refresh();
    return;
  }
  g_charge_gate = g_sched.cycle_acc + n;
  g_access_tests_deferred = 1;
}
}  // namespace

void charge_gate_reached() {
  if (g_charge_observer) g_charge_observer();
  if (g_sched.cycle_acc >= g_sched.sync_threshold) {
    const u64 yields = g_game_fiber_yields;
    sync_point();
    // A yield that suspended the fiber returns in a later slice, whose
    // start in run_slice (the only place that resumes the game fiber) set
    // the gate for the record as it is now.
    if (g_game_fiber_yields != yields && !g_yields_stay) return;
  }
  charge_gate_refresh();
}

void budget_catch_up() {
  SchedulerState& s = g_sched;
  if (g_budget_test_insn == g_insn_count || !late_budget_phase(s) || s.cycle_divisor > 1) return;
  g_budget_test_insn = g_insn_count;
  s.unscaled_wait_cycles = 0;
  if (s.frame_cycles > s.slice_start) s.slice_budget -= s32(s.frame_cycles - s.slice_start);
  s.slice_start = s.frame_cycles;
}

void parked_slice_resumed() {
  // A game parked for good makes no accesses of its own, but the interrupt
  // handlers still do; without a reset they would add up to a watchdog
  // report although nothing is stuck.
  g_sched.bus_watchdog_count = 0;
}

u64 g_game_fiber_yields = 0;
u32 g_yields_stay = 0;

void game_fiber_yield(const char* reason, u32 yield_reason) {
  ++g_game_fiber_yields;
  if (g_yields_stay) {
    g_sched.yield_reason = yield_reason;
    return;
  }
  volatile char local = 0;
  stack_guard(reason, const_cast<const char*>(&local));
  g_sched.yield_reason = yield_reason;
  fiber_switch(g_scheduler_fiber);
}

void budget_check() {
  if (g_sched.in_slice != 1 || g_sched.vblank_service != 0) return;
  SchedulerState& s = g_sched;
  g_budget_test_insn = g_insn_count;
  if (s.cycle_divisor > 1 && s.interleave_active == 0 && s.frame_cycles > s.slice_start) {
    u32 used = s.frame_cycles - s.slice_start;
    u32 plain = s.unscaled_wait_cycles < used ? s.unscaled_wait_cycles : used;
    u32 scaled = used - plain + s.divisor_remainder;
    s.frame_cycles = s.slice_start + plain + scaled / s.cycle_divisor;
    s.divisor_remainder = scaled % s.cycle_divisor;
  }
  s.unscaled_wait_cycles = 0;
  if (s.frame_cycles > s.slice_start) s.slice_budget -= s32(s.frame_cycles - s.slice_start);
  s.slice_start = s.frame_cycles;
  if (s.slice_budget > 0) return;
  bus_inline::budget_spent();
}

void sync_point() {
  instruction_watchdog();
  late_budget_test();
}

void add_wait_cycles(u32 cycles) {
  budget_catch_up();
  g_sched.frame_cycles += cycles;
  if (g_sched.in_slice == 1 && g_sched.vblank_service == 0) g_sched.unscaled_wait_cycles += cycles;
  charge_gate_refresh();
}

void run_slice(u32 n) {
  SchedulerState& s = g_sched;
  if (s.parked || s.game_fiber_alive == 0 || !g_game_fiber || s.waiting_for_vint) return;
  if (s.interrupt_debt >= n) {
    s.interrupt_debt -= n;
    if (s.interrupt_debt == 0) s.debt_kind = 0;
    return;
  }
  n -= s.interrupt_debt;
  s.interrupt_debt = 0;
  s.debt_kind = 0;

  s.slice_length = n;
  u32 d = g_spec->cycle_divisor_hook ? g_spec->cycle_divisor_hook() : 1;
  if (d == 0) d = 1;
  if (d != s.cycle_divisor) s.divisor_remainder = 0;
  s.cycle_divisor = d;
  // A game fiber parked in a status wait that only counts this slice.
  if (status_wait_whole_slice(n)) return;

  s.slice_start = s.frame_cycles;
  g_slice_start_insn = g_insn_count;
  s.unscaled_wait_cycles = 0;
  s.slice_budget = s32(n);
  s.in_slice = 1;
  g_budget_test_insn = g_insn_count;
  slice_start_gate(n);
  if (!status_wait_take_slice()) fiber_switch(g_game_fiber);
  // Whatever made the game fiber yield, the record is now as the per-charge
  // budget tests would have left it.
  budget_catch_up();
  g_slice_start_insn = g_insn_count;
  s.in_slice = 0;
  // The gate is left as the slice had it: no later than the one outside a
  // slice (the watchdog's count restarts, the budget ends no more), so a
  // charge before the next refresh at most takes the gate once more; the
  // access test it allowed to wait returns outside a slice anyway.
}

void irq_poll_yield() {
  if (g_sched.vblank_service || !g_scheduler_fiber) return;
  g_sched.bus_watchdog_count = 0;
  game_fiber_yield("irq-poll", kYieldIrqPoll);
}

void stack_guard(const char* reason, const void* local) {
  if (!s_entry_marker || !g_game_fiber || fiber_current() != g_game_fiber) return;
  const char* marker = const_cast<const char*>(s_entry_marker);
  const char* here = static_cast<const char*>(local);
  size_t used = marker > here ? size_t(marker - here) : size_t(here - marker);
  if (used >= s_stack_logged + kStackLogStep || used >= kStackGuardLimit) {
    std::fprintf(stderr, "[STACK] reason=%s used=%zu frame=%llu a7=%06X vblank_service=%d\n",
                 reason, used, (unsigned long long)g_sched.frame_count,
                 g_regs.a[7] & 0xFFFFFF, int(g_sched.vblank_service));
    s_stack_logged = used;
  }
  if (used >= kStackGuardLimit) {
    char message[160];
    std::snprintf(message, sizeof message, "game fiber stack runaway: %zu bytes used at %s", used,
                  reason);
    crash_report(message, &g_regs, 0, 0, g_sched.frame_count);
    std::exit(2);
  }
}

namespace {

// The report and exit of the instruction watchdog, kept out of line: the
// test runs at every charge past the sync threshold, and the report's
// buffers would otherwise make each of those calls set up a large frame.
[[gnu::cold, gnu::noinline]] void instruction_watchdog_trip(u64 ran) {
  char message[128];
  std::snprintf(message, sizeof message, "instruction watchdog: %llu native insns without yielding",
                (unsigned long long)ran);
  const BusRecord& bus = g_machine.bus;
  u32 z80pc = g_machine.z80.pc;
  int nz = 0;
  for (u8 b : bus.z80_ram) nz += b != 0;
  std::fprintf(stderr,
               "[OWN-DIAG] cpuPC=$%06X z80pc=$%04X z80_run=%d busreq=%d reset_off=%d bank=$%03X "
               "nz_z80ram=%d ram_F00D=$%02X ram_F00A=$%02X%02X\n",
               g_regs.pc & 0xFFFFFF, z80pc, int(bus.reset_off && !bus.busreq), int(bus.busreq),
               int(bus.reset_off), bus.bank & 0x1FF, nz, g_work_ram.bytes[0xF00D],
               g_work_ram.bytes[0xF00A], g_work_ram.bytes[0xF00B]);
  std::fprintf(stderr, "[OWN-DIAG] z80_ram[0..0x1F]:");
  for (int i = 0; i < 32; ++i) std::fprintf(stderr, " %02X", bus.z80_ram[i]);
  std::fprintf(stderr, "  | around z80pc[$%04X-8..+8]:", z80pc);
  for (int a = int(z80pc) - 8; a <= int(z80pc) + 8; ++a)
    if (a >= 0 && a < 0x2000) std::fprintf(stderr, " %02X", bus.z80_ram[a]);
  std::fprintf(stderr, "\n");
  crash_report(message, &g_regs, 0, 0, g_sched.frame_count);
  bus_ring_dump();
  std::exit(2);
}

}  // namespace

void instruction_watchdog() {
  const u64 ran = g_insn_count - g_slice_start_insn;
  if (ran >= kInstructionWatchdogLimit) instruction_watchdog_trip(ran);
}

int game_fiber_create(u32 resume_address) {
  resume_restart_forget();
  g_sched.resume_address = resume_address & 0xFFFFFF;
  g_game_fiber = fiber_create(kGameFiberStackSize, kGameFiberStackSize, &game_fiber_entry, nullptr);
  if (!g_game_fiber) {
    std::fprintf(stderr, "glue: fiber_create failed\n");
    g_sched.resume_address = 0;
    g_sched.game_fiber_alive = 0;
    return 0;
  }
  g_sched.game_fiber_alive = 1;
  return 1;
}

void game_fiber_entry(void*) {
  volatile char marker = 0;
  s_entry_marker = &marker;
  s_stack_logged = 0;
  const char* name = g_spec->short_name ? g_spec->short_name : "game";
  if (g_sched.resume_address == 0) {
    g_regs.a[7] = be_load32(g_rom.bytes);
    g_regs.sr = 0x2700;
    if (force_interp_enabled()) {
      u32 pc = m68k_read32(4) & 0xFFFFFF;
      std::fprintf(stderr, "[FORCE_INTERP] driving from reset PC $%06X\n", pc);
      force_interp_run(pc);
    }
    if (g_spec->reset_entry) g_spec->reset_entry();
    std::fprintf(stderr, "[GAME] %s entry point returned unexpectedly!\n", name);
  } else {
    u32 address = g_sched.resume_address;
    g_sched.resume_address = 0;
    g_regs.a[7] = g_spec->main_stack_top;
    call_by_address(address);
    if (g_spec->resume_dispatcher_pc) {
      std::fprintf(stderr,
                   "[GAME] %s resume loop returned at $%06X; continuing at dispatcher $%06X\n",
                   name, address, g_spec->resume_dispatcher_pc);
      call_by_address(g_spec->resume_dispatcher_pc);
    }
    std::fprintf(stderr, "[GAME] %s resume/dispatch returned unexpectedly!\n", name);
  }
  for (;;) {
    g_sched.yield_reason = kYieldParked;
    fiber_switch(g_scheduler_fiber);
    parked_slice_resumed();
  }
}

namespace {
u64 video_frame_count_u64() { return video_frame_count; }
}  // namespace

void runtime_init(const u8* rom, size_t length) {
  // The sound-write queue keeps the frame loop's current line up to date and
  // stamps its dumps with the video frame; the sound library cannot reach the
  // engine by itself.
  audio_queue_set_line_target(&current_line);
  sound_set_frame_counter_source(&video_frame_count_u64);
  evidence_init(g_spec->short_name, g_spec->title, rom, length);
  std::remove(path_beside_exe("interp_fallbacks.log"));
  if (rom && length) {
    size_t n = length < kRomImageCapacity ? length : kRomImageCapacity;
    std::memcpy(g_rom.bytes, rom, n);
    g_rom.size = u32(n);
  }
  g_scheduler_fiber = fiber_convert_thread();
  if (!g_scheduler_fiber) {
    std::fprintf(stderr, "glue: fiber_convert_thread failed\n");
    return;
  }
  if (!game_fiber_create(0)) return;
  std::fprintf(stderr, "[fiber] game stack %zu bytes (engine-owned, committed, guard page)\n",
               size_t(g_game_fiber->stack_high - g_game_fiber->stack_low));
}

void runtime_shutdown() {
  evidence_flush_all();
  fiber_destroy(g_game_fiber);
  g_game_fiber = nullptr;
  fiber_free_thread();
  g_scheduler_fiber = nullptr;
  g_sched.game_fiber_alive = 0;
  s_entry_marker = nullptr;
}

int game_parked() { return int(g_sched.parked); }

int set_park_hook(int armed) {
  g_sched.park_armed = armed ? 1u : 0u;
  if (!armed) g_sched.parked = 0;
  return int(g_sched.parked);
}

// A game fiber started by another entry (a resumed save) marks the top of
// its stack here, as game_fiber_entry does.
void game_fiber_mark_entry(const volatile char* marker) {
  s_entry_marker = marker;
  s_stack_logged = 0;
}

// Used by the state blocks when the game fiber is restarted in place.
void scheduler_forget_stack_marker() {
  s_entry_marker = nullptr;
  s_stack_logged = 0;
}
