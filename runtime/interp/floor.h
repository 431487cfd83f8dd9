// The Tier-3 floor: dispatch misses run as interpreter capsules, code in work
// RAM runs in the interpreter, and forced-interpreter mode drives the whole
// game from the reset vector.
#pragma once
#include "runtime/common/types.h"

constexpr u32 kFloorBlacklistCapacity = 2048;
constexpr u32 kFloorReportedCapacity = 64;
constexpr u32 kFloorUniqueMissCapacity = 64;

// Called by the dispatcher after a table miss (the address already passed
// through ram_stub_resolve). Either the capsule's effects stand or nothing
// happened.
void floor_handle_miss(u32 address);
// One floor-coverage evidence entry for address a reached from missed m.
void floor_coverage_add(u32 address, u32 missed);
// 1 when address is work-RAM code that ran to completion in the interpreter.
int dispatch_ram_code(u32 address);
// Follows JMP/JSR abs stubs in work RAM, at most four hops.
u32 ram_stub_resolve(u32 address);
// QUARVEL_FORCE_INTERP, read once.
int force_interp_enabled();
// Why the forced-interpreter run stopped at g_interp.halt_pc: an illegal
// opcode (with its kind) or an instruction the interpreter does not run.
const char* force_interp_halt_cause();
// The forced-interpreter driver on the game fiber; never returns.
[[noreturn]] void force_interp_run(u32 pc);
// Native code never takes over at a PC in this system (no hook).
int native_at_pc(u32 pc);

// Counters for the exit summary.
u32 floor_call_count();
u32 unique_miss_count();
u32 floor_unsafe_count();
u32 floor_last_miss();
// The reported-miss list: distinct missed addresses (at most 64) in the
// order first reported. Returns the count and points list at them.
u32 floor_reported_misses(const u32** list);
u64 floor_last_miss_frame();
int floor_blacklisted(u32 address);
// The QUARVEL_FLOOR decision (reads it on first use): 1 on, 0 off.
int floor_enabled();

// Forgets the switches, lists and counters, as at process start. For tests
// that start over with other environment settings.
void floor_reset();
