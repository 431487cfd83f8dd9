// Calls between generated routines by 68000 address: a sorted table searched
// by lower bound, dispatch frames that carry tail calls back to the loop
// owning them, and the unwind counters of RTE.
#pragma once
#include "runtime/common/types.h"
#include "runtime/engine/scheduler_state.h"

using NativeRoutine = void (*)();

struct DispatchEntry {
  u32 address;
  u32 zero;
  NativeRoutine routine;  // null: not translated yet (a miss)
};

struct DispatchFrame {
  u32 pending;
  u32 target;  // 24-bit 68000 address
  DispatchFrame* link;
};

constexpr u32 kDispatchEntryCount = 145;
constexpr u32 kDispatchPassLimit = 1000000;

void call_by_address(u32 address);
void call_with_frame(NativeRoutine routine);
void tail_call(u32 address);
void computed_jump(u32 address);

u32 dispatch_entry_address(u32 index);
u32 dispatch_entry_count();

DispatchFrame* dispatch_frames_head();
void dispatch_frames_set_head(DispatchFrame* frame);
void dispatch_frames_walk(void (*callback)(u32 pending, u32 target, void* user), void* user);

u32 brief_index_value(u16 extension, u32 data_value, u32 address_value);

// Tests run their own sorted table (count entries plus an all-zero
// terminator); null puts the production table back.
void dispatch_install_table(const DispatchEntry* entries, u32 count);
// The routine at exactly this address, or null.
NativeRoutine dispatch_lookup(u32 address);
// The table in use and its entry count (the terminator not counted).
extern const DispatchEntry* g_dispatch_table;
extern u32 g_dispatch_count;
// The first entry whose address is not below the (masked) address.
u32 dispatch_lower_bound(u32 address);
// dispatch_lower_bound of a masked address t with a remembered index: the
// hint is taken when the table shows it is the search's answer (the entry
// holds t and the one before it lies below; the table is sorted), otherwise
// the search's answer replaces it.
inline u32 dispatch_index_hinted(u32 t, u32& hint) {
  const DispatchEntry* const table = g_dispatch_table;
  const u32 i = hint;
  if (i < g_dispatch_count && table[i].address == t && (i == 0 || table[i - 1].address < t))
    return i;
  return hint = dispatch_lower_bound(t);
}
// dispatch_lookup with a remembered table index: *hint is tried first and
// set to where the search found the address.
inline NativeRoutine dispatch_lookup_hinted(u32 address, u32* hint) {
  const u32 t = address & 0xFFFFFF;
  const u32 i = dispatch_index_hinted(t, *hint);
  return i < g_dispatch_count && g_dispatch_table[i].address == t ? g_dispatch_table[i].routine
                                                                   : nullptr;
}

extern u32 computed_jump_count;

// The active UnwindCount: the interrupt counter while a handler runs, the
// main counter otherwise.
inline u32& unwind_active() {
  return g_sched.unwind_active_is_irq ? g_sched.unwind_irq : g_sched.unwind_main;
}
