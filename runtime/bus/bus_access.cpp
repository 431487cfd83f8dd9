// The bus access layer: every 68000 access of generated code and of the
// interpreter passes here. Each access steps the watchdog, lands in the ring,
// counts bus cycles and runs the slice budget test, which may suspend the game
// fiber; the memory operation happens only after the fiber is resumed.
#include "runtime/bus/bus_access.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/crash_report.h"
#include "game/spec.h"
#include "runtime/bus/bus.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/fiber.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "runtime/engine/scheduler_state.h"
#include "runtime/vdp/vdp.h"

BusRing g_bus_ring;
u64 budget_yield_count;
BusWriteObserverFn g_bus_write_observer;

namespace {

using bus_inline::budget_test;
using bus_inline::kBusCyclesPerAccess;
using bus_inline::kSpinLimit;
using bus_inline::observe;
using bus_inline::ring_put;
using bus_inline::spin_step;
using bus_inline::watchdog_step;

constexpr u32 kPollLimit = 256;  // mailbox reads that end a slice before giving up

u32 g_io_log_enabled;
u32 g_io_log_lines;

inline u32 mask24(u32 a) { return a & 0xFFFFFF; }

// Ends the current slice early from inside an access (busy-wait detectors).
[[gnu::noinline]] void detector_yield(const char* reason, u32 yield_reason) {
  game_fiber_yield(reason, yield_reason);
}

inline bool io_port(u32 a) { return a >= 0xA10000 && a <= 0xA1001F; }

inline bool z80_ram_window(u32 a) { return a >= 0xA00000 && a <= 0xA0FFFF && (a & 0xFFFF) < 0x2000; }

}  // namespace

namespace bus_inline {

void watchdog_trip(u32 a, int is_write) {
  char message[96];
  std::snprintf(message, sizeof message, "watchdog: %u bus accesses without yield",
                g_sched.bus_watchdog_count);
  crash_report(message, &g_regs, a, is_write, g_sched.frame_count);
  bus_ring_dump();
  std::exit(2);
}

void spin_yield() {
  if (g_scheduler_fiber && g_sched.in_slice) detector_yield("spin-read", kYieldSpinRead);
}

void budget_spent() {
  budget_yield_count += 1;
  g_sched.bus_watchdog_count = 0;
  game_fiber_yield("cycle-budget", kYieldBudget);
}

}  // namespace bus_inline

void bus_watchdog(u32 a, int is_write) { watchdog_step(a, is_write); }

u32 m68k_status_poll_passes(u32 address, const u8* charges, u32 count, u32 max_passes,
                            u16* last) {
  const u32 a = mask24(address);
  SchedulerState& s = g_sched;
  const BusRecord& bus = g_machine.bus;
  if (a < 0xC00004 || a > 0xC00007 || count == 0 || s.in_slice != 1 || s.vblank_service != 0 ||
      !g_scheduler_fiber || s.cycle_divisor > 1 || s.frame_cycles < s.slice_start ||
      (bus.sram_enabled && bus.sram_present && a >= bus.sram_start && a <= bus.sram_end))
    return 0;
  u64 per_pass = 0;
  for (u32 i = 0; i < count; ++i) per_pass += charges[i];
  if (per_pass == 0) return 0;
  // The passes that certainly do nothing but count. Budget: every budget
  // check subtracts the cycles since the one before, so the slice ends at the
  // first check at or past slice_budget cycles from slice_start, whichever
  // checks run in between; no pass may reach that point even at its last
  // charge.
  u64 n = max_passes;
  auto at_most = [&n](u64 bound) { n = bound < n ? bound : n; };
  const s64 room = s64(s.slice_budget) - s64(s.frame_cycles - s.slice_start);
  at_most(room > 0 ? u64(room - 1) / per_pass : 0);
  // The access watchdog trips on the access that brings it to its limit.
  at_most(s.bus_watchdog_count + 1 >= kBusWatchdogLimit
              ? 0
              : kBusWatchdogLimit - 1 - s.bus_watchdog_count);
  // The spin detector ends the slice on its 257th same-address read.
  if (s.spin_address != a) at_most(kSpinLimit);
  else at_most(s.spin_count >= kSpinLimit ? 0 : kSpinLimit - s.spin_count);
  // The instruction watchdog, and cycle_acc must not wrap (the sync test
  // would change its mind halfway).
  const u64 ran = g_insn_count - g_slice_start_insn;
  at_most(ran + 1 >= kInstructionWatchdogLimit ? 0 : (kInstructionWatchdogLimit - 1 - ran) / count);
  at_most((0xFFFFFFFFull - s.cycle_acc) / per_pass);
  if (n == 0) return 0;
  budget_catch_up();
  const u32 passes = u32(n);
  const u32 cycles = u32(n * per_pass);

  s.bus_watchdog_count += passes;
  if (s.spin_address != a) {
    s.spin_address = a;
    s.spin_count = passes;
  } else {
    s.spin_count += passes;
  }
  s.bus_cycles += passes * kBusCyclesPerAccess;
  // The last budget check: the last charge when the sync test runs it there
  // (cycle_acc only grows, so then every later one ran it too), else the
  // last read.
  const u32 acc_end = s.cycle_acc + cycles;
  const u32 end = s.frame_cycles + cycles;
  const bool charge_checks = acc_end >= s.sync_threshold && acc_end >= kLateBudgetCycles;
  const u32 last_check = charge_checks ? end : end - u32(per_pass);
  s.slice_budget -= s32(last_check - s.slice_start);
  s.slice_start = last_check;
  s.unscaled_wait_cycles = 0;  // as every budget_check leaves it
  s.frame_cycles = end;
  s.cycle_acc = acc_end;
  g_insn_count += u64(passes) * count;
  g_budget_test_insn = g_insn_count;
  charge_gate_refresh();

  // The ring keeps the last 64 of the reads, all alike.
  bus_ring_put_repeated(a, kBusR16, passes);
  *last = vdp_status_read_n(g_machine.bus.vdp, passes);
  return passes;
}

void spin_read_check(u32 a, int reset) {
  if (reset) {
    g_sched.spin_address = 0;
    g_sched.spin_count = 0;
    return;
  }
  spin_step(a);
}

u16 m68k_read16_any(u32 a) {
  a = mask24(a);
  watchdog_step(a, 0);
  ring_put(a, kBusR16);
  if (a == 0xA11100) {
    // The bus-grant state is sampled before a possible yield.
    u16 v = bus_read16(&g_machine.bus, a);
    g_sched.bus_cycles += kBusCyclesPerAccess;
    budget_test();
    return v;
  }
  spin_step(a);
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  return bus_read16(&g_machine.bus, a);
}

u32 m68k_read32_any(u32 a) {
  a = mask24(a);
  watchdog_step(a, 0);
  ring_put(a, kBusR32);
  spin_step(a);
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  u32 hi = bus_read16(&g_machine.bus, a);
  u32 lo = bus_read16(&g_machine.bus, mask24(a + 2));
  return (hi << 16) | lo;
}

u8 m68k_read8_any(u32 a) {
  a = mask24(a);
  watchdog_step(a, 0);
  ring_put(a, kBusR8);
  if (a == 0xA11100) {
    u16 v = bus_read16(&g_machine.bus, a);
    g_sched.bus_cycles += kBusCyclesPerAccess;
    g_sched.poll_address = 0;
    g_sched.poll_count = 0;
    budget_test();
    return u8(v >> 8);
  }
  if (a == 0xA01FFD || a == 0xA01FFF) {
    // Z80 mailbox poll: the game waits on the sound driver, so the slice
    // ends early; after 256 polls the read gives up and returns 0.
    if (!g_sched.in_slice || g_sched.vblank_service) return 0;
    if (a == g_sched.poll_address) {
      if (++g_sched.poll_count > kPollLimit) return 0;
    } else {
      g_sched.poll_address = a;
      g_sched.poll_count = 1;
    }
    detector_yield("z80-poll", kYieldZ80Poll);
  } else {
    g_sched.poll_address = 0;
    g_sched.poll_count = 0;
  }
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  u16 w = bus_read16(&g_machine.bus, a & ~1u);
  u8 result = (a & 1) ? u8(w) : u8(w >> 8);
  if (g_io_log_enabled && io_port(a) && g_io_log_lines < kIoLogMaxLines) {
    std::fprintf(stderr, "[IO-R] $%06X => 0x%02X (vblk=%d frame=%llu)\n", a, result,
                 int(g_sched.vblank_service), (unsigned long long)g_sched.frame_count);
    ++g_io_log_lines;
  }
  return result;
}

void m68k_write16_any(u32 a, u16 v) {
  a = mask24(a);
  watchdog_step(a, 1);
  ring_put(a, kBusW16);
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  if (g_bus_write_observer) {
    observe(a, u8(v >> 8));
    observe(a + 1, u8(v));
  }
  bus_write16(&g_machine.bus, a, v);
}

void m68k_write32_any(u32 a, u32 v) {
  a = mask24(a);
  watchdog_step(a, 1);
  ring_put(a, kBusW32);
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  if (g_bus_write_observer) {
    observe(a, u8(v >> 24));
    observe(a + 1, u8(v >> 16));
    observe(a + 2, u8(v >> 8));
    observe(a + 3, u8(v));
  }
  bus_write16(&g_machine.bus, a, u16(v >> 16));
  bus_write16(&g_machine.bus, mask24(a + 2), u16(v));
}

void m68k_write8_any(u32 a, u8 b) {
  a = mask24(a);
  watchdog_step(a, 1);
  ring_put(a, kBusW8);
  if (g_io_log_enabled && io_port(a) && g_io_log_lines < kIoLogMaxLines) {
    std::fprintf(stderr, "[IO-W] $%06X <= 0x%02X (vblk=%d frame=%llu)\n", a, b,
                 int(g_sched.vblank_service), (unsigned long long)g_sched.frame_count);
    ++g_io_log_lines;
  }
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  if (g_bus_write_observer) observe(a, b);
  bus_write8(&g_machine.bus, a, b);
}

namespace {
// The stores of a pushed return address r at s that the common case does
// not make: with a write observer, or a stack outside work RAM.
[[gnu::noinline]] void push_return_stores(u32 s, u32 r) {
  if (g_bus_write_observer) {
    observe(s, 0);
    observe(s + 1, u8(r >> 16));
    observe(s + 2, u8(r >> 8));
    observe(s + 3, u8(r));
  }
  if (s >= 0xFF0000 && s <= 0xFFFFFC) {
    bus_inline::ram_store16(s, u16(r >> 16));
    bus_inline::ram_store16(s + 2, u16(r));
    return;
  }
  bus_write16(&g_machine.bus, s, u16(r >> 16));
  bus_write16(&g_machine.bus, mask24(s + 2), u16(r));
}
}  // namespace

void m68k_push_return_any(u32 r) {
  u32 top = g_spec ? g_spec->main_stack_top : 0;
  if (top != 0 && g_regs.a[7] > top) g_regs.a[7] = top;
  g_regs.a[7] -= 4;
  const u32 s = mask24(g_regs.a[7]);
  r = mask24(r);
  watchdog_step(s, 1);
  ring_put(s, kBusW32);
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  if (!g_bus_write_observer && s >= 0xFF0000 && s <= 0xFFFFFC) [[likely]] {
    bus_inline::store_be32(&g_work_ram.bytes[s & 0xFFFF], r);
    return;
  }
  push_return_stores(s, r);
}

namespace {

inline u32& reg(u8 r) { return r < 8 ? g_regs.d[r] : g_regs.a[r & 7]; }

}  // namespace

void m68k_movem_push_each(const u8* regs, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    g_regs.a[7] -= 4;
    m68k_write32(g_regs.a[7], reg(regs[i]));
  }
}

void m68k_movem_pop_each(const u8* regs, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    const u32 v = m68k_read32(g_regs.a[7]);
    g_regs.a[7] += 4;
    reg(regs[i]) = v;
  }
}

const char* bus_access_kind_name(u32 kind) {
  static const char* const kNames[] = {"R8", "R16", "R32", "W8", "W16", "W32"};
  return kind < 6 ? kNames[kind] : "??";
}

void bus_ring_dump() {
  u64 total = g_bus_ring.total;
  u32 n = total < 64 ? u32(total) : 64;
  std::fprintf(stderr, "\n  Bus ring (last %u of %llu accesses):\n", n, (unsigned long long)total);
  for (u32 i = 0; i < n; ++i) {
    const BusRingEntry& e = g_bus_ring.entries[(g_bus_ring.cursor - n + i) & 63];
    std::fprintf(stderr, "    [%2u] %s $%06X\n", i, bus_access_kind_name(e.kind), e.address);
  }
}

void bus_set_write_observer(BusWriteObserverFn observer) { g_bus_write_observer = observer; }

void bus_io_log_set(int enabled) {
  g_io_log_enabled = u32(enabled);  // the value as given: the command reports it back
  g_io_log_lines = 0;
}
int bus_io_log_enabled() { return int(g_io_log_enabled); }
u32 bus_io_log_lines() { return g_io_log_lines; }

u8 mem_peek8(u32 a) { return bus_peek8(&g_machine.bus, mask24(a)); }
u16 mem_peek16(u32 a) { return bus_peek16(&g_machine.bus, mask24(a)); }
u32 mem_peek32(u32 a) {
  u32 lo = bus_peek16(&g_machine.bus, mask24(a + 2));
  u32 hi = bus_peek16(&g_machine.bus, mask24(a));
  return (hi << 16) | lo;
}

namespace {
u64 g_mem_poke_serial = 0;
}

u64 mem_poke_serial() { return g_mem_poke_serial; }

void mem_poke16(u32 a, u16 v) {
  ++g_mem_poke_serial;
  a = mask24(a);
  if (a >= 0xFF0000) {
    g_work_ram.bytes[a & 0xFFFF] = u8(v >> 8);
    g_work_ram.bytes[(a + 1) & 0xFFFF] = u8(v);
  } else if (z80_ram_window(a)) {
    g_machine.bus.z80_ram[a & 0x1FFF] = u8(v >> 8);
  } else {
    bus_write16(&g_machine.bus, a, v);
  }
}

void mem_poke8(u32 a, u8 b) {
  ++g_mem_poke_serial;
  a = mask24(a);
  if (a >= 0xFF0000)
    g_work_ram.bytes[a & 0xFFFF] = b;
  else if (z80_ram_window(a))
    g_machine.bus.z80_ram[a & 0x1FFF] = b;
  else
    bus_write8(&g_machine.bus, a, b);
}

void mem_poke32(u32 a, u32 v) {
  mem_poke16(a, u16(v >> 16));
  mem_poke16(mask24(mask24(a) + 2), u16(v));
}
