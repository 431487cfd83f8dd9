// The memory interface of generated routines and of the interpreter: seven
// entry points that wrap the 68000 map (bus.h) with the bookkeeping that makes
// native code behave like a timed 68000 (watchdog, access ring, bus cycles,
// the slice budget test, busy-wait detectors, write observer, I/O log), plus
// side-effect-free peeks and direct pokes for tooling.
#pragma once
#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstring>

#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/common/types.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"

// Entry points. Addresses are masked to 24 bits; values are in 68000 order
// (a word is byte[a] << 8 | byte[a + 1]); a long is two word accesses, high
// word first. Any of them may suspend the game fiber before the memory
// operation itself happens. The accesses to ROM and work RAM are inline
// (below); these take every access.
u8 m68k_read8_any(u32 address);
u16 m68k_read16_any(u32 address);
u32 m68k_read32_any(u32 address);
void m68k_write8_any(u32 address, u8 value);
void m68k_write16_any(u32 address, u16 value);
void m68k_write32_any(u32 address, u32 value);
// The stack push of a JSR/BSR: A7 -= 4, then the 24-bit return address is
// stored as a long at the new A7.
void m68k_push_return_any(u32 return_address);

// MOVEM.L of n registers to or from the stack, each register r numbered as
// the instruction lists it (0-7 D0-D7, 8-14 A0-A6; never A7). Push stores
// regs[0] at A7-4, regs[1] below it and so on, with A7 decremented before
// each store; pop loads regs[0] from A7, regs[1] from A7+4 and so on, with
// A7 incremented after each load: one long at a time through
// m68k_write32/m68k_read32, so that any of them may suspend the game fiber.
void m68k_movem_push_each(const u8* regs, u32 n);
void m68k_movem_pop_each(const u8* regs, u32 n);
// The common case of such a run, for callers that make the stores or loads
// themselves (the routines' kit): m68k_movem_push_low / m68k_movem_pop_low
// give the masked address of the run's lowest long where every access of it
// would only count, else 0 (the run then goes one long at a time);
// bus_note_movem then makes the accesses' bookkeeping.
inline u32 m68k_movem_push_low(u32 n);
inline u32 m68k_movem_pop_low(u32 n);
inline void bus_note_movem(u32 first, s32 step, u32 n, u8 kind);

// A wait loop on the VDP status port, many passes at a time. Each pass of
// the loop reads the word at address ($C00004-$C00007) with m68k_read16 and
// then runs `count` instructions charged charges[0], charges[1], ... cycles.
// Runs up to max_passes whole passes, each with exactly the reads, charges,
// counters, ring entries and detector steps of the ordinary path, and stops
// before the first pass in which the budget test, the spin detector or a
// watchdog would do more than count (the caller runs that pass the ordinary
// way). Runs nothing outside a slice of the game fiber, in a handler, with a
// cycle divisor, or at another address. Returns the passes run; *last gets
// the word the last of them read.
u32 m68k_status_poll_passes(u32 address, const u8* charges, u32 count, u32 max_passes,
                            u16* last);

// Same-address word/long read detector; a non-zero reset only clears it.
void spin_read_check(u32 address, int reset);
// Counter step of every access; ends the process (status 2) after a crash
// report once 10,000,000 accesses pass without a slice-ending yield.
void bus_watchdog(u32 address, int is_write);
constexpr u32 kBusWatchdogLimit = 10000000;
// Prints the last (up to) 64 accesses to standard error, oldest first.
void bus_ring_dump();

// Debug access without side effects or bookkeeping.
u8 mem_peek8(u32 address);
u16 mem_peek16(u32 address);
u32 mem_peek32(u32 address);
// Direct stores without bookkeeping: work RAM and Z80 RAM are stored
// directly, everything else goes through the map with its side effects.
void mem_poke8(u32 address, u8 value);
void mem_poke16(u32 address, u16 value);
void mem_poke32(u32 address, u32 value);
// Counts the pokes above: a change tells checks that compare runs (the
// rollback probe) that state was changed from outside the emulation.
u64 mem_poke_serial();

// Ring of the last 64 accesses.
enum BusAccessKind : u8 { kBusR8 = 0, kBusR16, kBusR32, kBusW8, kBusW16, kBusW32 };
struct BusRingEntry {
  u32 address;
  u8 kind;
};
struct BusRing {
  BusRingEntry entries[64];
  u32 cursor;  // next slot = cursor & 63
  u64 total;
};
extern BusRing g_bus_ring;
// n accesses of one kind to one address in a row, as n ring_put calls leave
// the ring: the last 64 of them stored (whole entries, the padding zeroed),
// cursor and total moved on by n.
inline void bus_ring_put_repeated(u32 address, u8 kind, u32 n) {
  static_assert(sizeof(BusRingEntry) == 8 && offsetof(BusRingEntry, kind) == 4 &&
                std::endian::native == std::endian::little);
  const u64 entry = u64(address) | u64(kind) << 32;
  // Two slots a store, in at most two runs: up to the ring's end, then from
  // its start. Up to 16 slots (a waiting line's reads) as straight stores
  // entered at the right one, more in a loop.
  const auto fill = [entry](BusRingEntry* p, u32 count) {
    const __m128i two = _mm_set1_epi64x(s64(entry));
    const auto pair = [p, two](u32 i) { _mm_storeu_si128(reinterpret_cast<__m128i*>(&p[i]), two); };
    if (count & 1) std::memcpy(&p[count - 1], &entry, sizeof entry);
    switch (count >> 1) {
      case 8: pair(14); [[fallthrough]];
      case 7: pair(12); [[fallthrough]];
      case 6: pair(10); [[fallthrough]];
      case 5: pair(8); [[fallthrough]];
      case 4: pair(6); [[fallthrough]];
      case 3: pair(4); [[fallthrough]];
      case 2: pair(2); [[fallthrough]];
      case 1: pair(0); [[fallthrough]];
      case 0: break;
      default:
        for (u32 i = 0; i + 2 <= count; i += 2) pair(i);
    }
  };
  const u32 kept = n >= 64 ? 64 : n;
  const u32 from = (g_bus_ring.cursor + n - kept) & 63;
  const u32 head = kept < 64 - from ? kept : 64 - from;
  fill(&g_bus_ring.entries[from], head);
  if (kept > head) fill(&g_bus_ring.entries[0], kept - head);
  g_bus_ring.cursor += n;
  g_bus_ring.total += n;
}
// Text of a ring kind: "R8" .. "W32", "??" for anything else.
const char* bus_access_kind_name(u32 kind);

// Cycle-budget yields so far (incremented by the engine's budget_check).
extern u64 budget_yield_count;

// Write observer: called once per written byte, in ascending address order,
// before the store. Null when none is installed.
using BusWriteObserverFn = void (*)(u32 address, u8 value, u32 frame_cycles);
extern BusWriteObserverFn g_bus_write_observer;
void bus_set_write_observer(BusWriteObserverFn observer);

// I/O port log of m68k_read8/m68k_write8 for $A10000-$A1001F, at most
// kIoLogMaxLines lines while enabled. Switching it (either way) zeroes the
// line count.
constexpr u32 kIoLogMaxLines = 200;
void bus_io_log_set(int enabled);
int bus_io_log_enabled();
u32 bus_io_log_lines();

// ---- The inline accesses ----------------------------------------------------
// Reads of ROM and work RAM and writes to work RAM with the SRAM window
// unmapped: the same steps in the same order as the general entry points
// (watchdog, ring entry, spin test, bus cycles, budget test, then the memory
// operation), with the map's decision made up front. Everything else goes to
// the general entry points.

namespace bus_inline {

constexpr u32 kSpinLimit = 256;  // consecutive same-address reads before a yield
constexpr u32 kBusCyclesPerAccess = 10;

[[gnu::cold, gnu::noinline]] void watchdog_trip(u32 address, int is_write);
[[gnu::noinline]] void spin_yield();
[[gnu::noinline]] void budget_spent();

inline void watchdog_step(u32 a, int is_write) {
  if (++g_sched.bus_watchdog_count >= kBusWatchdogLimit) [[unlikely]]
    watchdog_trip(a, is_write);
}

inline void ring_put(u32 a, u8 kind) {
  BusRingEntry& e = g_bus_ring.entries[g_bus_ring.cursor & 63];
  e.address = a;
  e.kind = kind;
  ++g_bus_ring.cursor;
  ++g_bus_ring.total;
}

// Same-address word/long read detector: the 257th consecutive read of one
// address ends the slice (a busy-wait on a flag the scheduler side changes).
inline void spin_step(u32 a) {
  SchedulerState& s = g_sched;
  if (s.vblank_service) {
    s.spin_address = 0;
    s.spin_count = 0;
    return;
  }
  if (a != s.spin_address) {
    s.spin_address = a;
    s.spin_count = 1;
    return;
  }
  if (++s.spin_count > kSpinLimit) [[unlikely]] {
    s.spin_count = 0;
    spin_yield();
  }
}

// The budget test of an access: budget_check, its unscaled form inline;
// where the charges' tests are owed it joins them (budget_catch_up).
inline void budget_test() {
  if (g_access_tests_deferred) return;
  SchedulerState& s = g_sched;
  if (!s.in_slice || s.vblank_service) return;
  if (s.in_slice != 1 || s.cycle_divisor > 1) [[unlikely]] {
    budget_check();
    return;
  }
  g_budget_test_insn = g_insn_count;
  s.unscaled_wait_cycles = 0;
  if (s.frame_cycles > s.slice_start) s.slice_budget -= s32(s.frame_cycles - s.slice_start);
  s.slice_start = s.frame_cycles;
  if (s.slice_budget <= 0) [[unlikely]]
    budget_spent();
}

// The bytes at a of ROM or work RAM (a masked), and 68000-order loads and
// stores of them. The callers keep a word or long inside its area (no wrap
// past the end of work RAM).
inline u8* plain_bytes(u32 a) {
  return a >= 0xFF0000 ? &g_work_ram.bytes[a & 0xFFFF] : &g_rom.bytes[a];
}
inline u16 load_be16(const u8* p) {
  u16 v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap16(v);
}
inline u32 load_be32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap32(v);
}
inline void store_be32(u8* p, u32 v) {
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, sizeof v);
}

// The word at a of ROM or work RAM (a masked, a + 1 in the same area).
inline u16 word_at(u32 a) { return load_be16(plain_bytes(a)); }

// Reads of n bytes at a (masked) that stay inside ROM or work RAM.
inline bool plain_read(u32 a, u32 n) {
  return !g_machine.bus.sram_enabled && (a >= 0xFF0000 ? a <= 0x1000000 - n : a <= 0x400000 - n);
}

inline void observe(u32 a, u8 value) {
  g_bus_write_observer(a & 0xFFFFFF, value, g_sched.frame_cycles);
}

inline void ram_store16(u32 a, u16 v) {
  g_work_ram.bytes[a & 0xFFFF] = u8(v >> 8);
  g_work_ram.bytes[(a + 1) & 0xFFFF] = u8(v);
}

}  // namespace bus_inline

inline u16 m68k_read16(u32 a) {
  using namespace bus_inline;
  a &= 0xFFFFFF;
  if (!plain_read(a, 2)) return m68k_read16_any(a);
  watchdog_step(a, 0);
  ring_put(a, kBusR16);
  spin_step(a);
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  return word_at(a);
}

inline u32 m68k_read32(u32 a) {
  using namespace bus_inline;
  a &= 0xFFFFFF;
  if (!plain_read(a, 4)) return m68k_read32_any(a);
  watchdog_step(a, 0);
  ring_put(a, kBusR32);
  spin_step(a);
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  return load_be32(plain_bytes(a));
}

inline u8 m68k_read8(u32 a) {
  using namespace bus_inline;
  a &= 0xFFFFFF;
  if (!plain_read(a, 1)) return m68k_read8_any(a);
  watchdog_step(a, 0);
  ring_put(a, kBusR8);
  g_sched.poll_address = 0;
  g_sched.poll_count = 0;
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  return a >= 0xFF0000 ? g_work_ram.bytes[a & 0xFFFF] : g_rom.bytes[a];
}

inline void m68k_write16(u32 a, u16 v) {
  using namespace bus_inline;
  a &= 0xFFFFFF;
  if (a < 0xFF0000) {
    m68k_write16_any(a, v);
    return;
  }
  watchdog_step(a, 1);
  ring_put(a, kBusW16);
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  if (g_bus_write_observer) [[unlikely]] {
    observe(a, u8(v >> 8));
    observe(a + 1, u8(v));
  }
  ram_store16(a, v);
}

inline void m68k_write32(u32 a, u32 v) {
  using namespace bus_inline;
  a &= 0xFFFFFF;
  if (a < 0xFF0000 || a > 0xFFFFFC) {
    m68k_write32_any(a, v);
    return;
  }
  watchdog_step(a, 1);
  ring_put(a, kBusW32);
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  if (g_bus_write_observer) [[unlikely]] {
    observe(a, u8(v >> 24));
    observe(a + 1, u8(v >> 16));
    observe(a + 2, u8(v >> 8));
    observe(a + 3, u8(v));
  }
  store_be32(&g_work_ram.bytes[a & 0xFFFF], v);  // a <= $FFFFFC
}

inline void m68k_write8(u32 a, u8 b) {
  using namespace bus_inline;
  a &= 0xFFFFFF;
  if (a < 0xFF0000) {
    m68k_write8_any(a, b);
    return;
  }
  watchdog_step(a, 1);
  ring_put(a, kBusW8);
  g_sched.bus_cycles += kBusCyclesPerAccess;
  budget_test();
  if (g_bus_write_observer) [[unlikely]]
    observe(a, b);
  g_work_ram.bytes[a & 0xFFFF] = b;
}

inline void m68k_push_return(u32 r) { m68k_push_return_any(r); }

namespace bus_inline {
// Nothing an access of a MOVEM's stack run does beyond counting: no
// observer, no budget test that can do more than return, and the watchdog
// short of its limit after all n accesses.
inline bool movem_only_counts(u32 n) {
  const SchedulerState& s = g_sched;
  const bool tests = !g_access_tests_deferred && s.in_slice && !s.vblank_service;
  return !g_bus_write_observer && !tests && s.bus_watchdog_count + n < kBusWatchdogLimit;
}
}  // namespace bus_inline

// Pushed: from A7-4 down, all in work RAM.
inline u32 m68k_movem_push_low(u32 n) {
  const u32 top = g_regs.a[7];
  const u32 low = (top - 4 * n) & 0xFFFFFF;
  const u32 high = (top - 4) & 0xFFFFFF;
  if (n == 0 || low < 0xFF0000 || high > 0xFFFFFC || low > high || !bus_inline::movem_only_counts(n))
    return 0;
  return low;
}
// Popped: from A7 up, inside ROM or work RAM. The spin detector: in a handler
// every read clears it; elsewhere the run's addresses all differ, so only a
// first read at the watched address would count on (and may end the slice).
inline u32 m68k_movem_pop_low(u32 n) {
  const u32 low = g_regs.a[7] & 0xFFFFFF;
  if (n == 0 || !bus_inline::plain_read(low, 4 * n) || !bus_inline::movem_only_counts(n) ||
      (!g_sched.vblank_service && low == g_sched.spin_address))
    return 0;
  return low;
}
// n ring entries in order, entry i being {address_of(i), kind_of(i)}, as n
// ring_put calls leave the ring: in one stretch of it where they fit before
// its end.
template <class AddressOf, class KindOf>
inline void bus_ring_put_each(u32 n, AddressOf address_of, KindOf kind_of) {
  const u32 at = g_bus_ring.cursor & 63;
  if (at + n <= 64) {
    BusRingEntry* const stretch = &g_bus_ring.entries[at];
    for (u32 i = 0; i < n; ++i) {
      stretch[i].address = address_of(i);
      stretch[i].kind = kind_of(i);
    }
  } else {
    for (u32 i = 0; i < n; ++i) {
      BusRingEntry& e = g_bus_ring.entries[(at + i) & 63];
      e.address = address_of(i);
      e.kind = kind_of(i);
    }
  }
  g_bus_ring.cursor += n;
  g_bus_ring.total += n;
}

// n accesses of one kind at first, first + step, ...: their ring entries,
// watchdog steps and bus cycles, and for reads the spin detector as they
// leave it.
inline void bus_note_movem(u32 first, s32 step, u32 n, u8 kind) {
  SchedulerState& s = g_sched;
  bus_ring_put_each(
      n, [first, step](u32 i) { return first + u32(step) * i; }, [kind](u32) { return kind; });
  s.bus_watchdog_count += n;
  s.bus_cycles += n * bus_inline::kBusCyclesPerAccess;
  if (kind < kBusW8) {
    s.spin_address = s.vblank_service ? 0 : first + u32(step) * (n - 1);
    s.spin_count = s.vblank_service ? 0 : 1;
  }
}

// The bookkeeping of accesses made in handler mode (vblank_service set) to
// work RAM and ROM, with the SRAM window unmapped and no write observer:
// there the budget test has nothing to do and every word or long read clears
// the spin detector (a byte read the mailbox poll), so what stays of each
// access is its watchdog step, its ring entry (in order) and its bus cycles.
// The caller keeps the watchdog below its limit and makes the memory
// operations, if any, itself.
inline void bus_note_handler_accesses(const BusRingEntry* accesses, u32 n) {
  using namespace bus_inline;
  SchedulerState& s = g_sched;
  bus_ring_put_each(
      n, [accesses](u32 i) { return accesses[i].address & 0xFFFFFF; },
      [accesses](u32 i) { return accesses[i].kind; });
  for (u32 i = 0; i < n; ++i) {
    if (accesses[i].kind == kBusR8) {
      s.poll_address = 0;
      s.poll_count = 0;
    } else if (accesses[i].kind < kBusW8) {
      s.spin_address = 0;
      s.spin_count = 0;
    }
  }
  s.bus_watchdog_count += n;
  s.bus_cycles += n * kBusCyclesPerAccess;
}
