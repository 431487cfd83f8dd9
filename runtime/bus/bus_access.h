// The memory interface of generated routines and of the interpreter: seven
// entry points that wrap the 68000 map (bus.h) with the bookkeeping that makes
// native code behave like a timed 68000 (watchdog, access ring, bus cycles,
// the slice budget test, busy-wait detectors, write observer, I/O log), plus
// side-effect-free peeks and direct pokes for tooling.
#pragma once
#include "runtime/common/types.h"

// Entry points. Addresses are masked to 24 bits; values are in 68000 order
// (a word is byte[a] << 8 | byte[a + 1]); a long is two word accesses, high
// word first. Any of them may suspend the game fiber before the memory
// operation itself happens.
u8 m68k_read8(u32 address);
u16 m68k_read16(u32 address);
u32 m68k_read32(u32 address);
void m68k_write8(u32 address, u8 value);
void m68k_write16(u32 address, u16 value);
void m68k_write32(u32 address, u32 value);
// The stack push of a JSR/BSR: A7 -= 4, then the 24-bit return address is
// stored as a long at the new A7.
void m68k_push_return(u32 return_address);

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
