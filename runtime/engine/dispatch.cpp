/*
 * Routes calls between generated routines by 24-bit 68000 address: a sorted table is searched by
 * lower bound, and each call_by_address or call_with_frame pushes a DispatchFrame onto a list
 * headed by s_head. A routine ending in tail_call only marks the innermost frame, and that frame's
 * loop then dispatches the marked target, so a chain of tail calls does not grow the native stack.
 * The loops stop once the active unwind counter is nonzero, and more than kDispatchPassLimit
 * passes exits the program.
 */
#include "runtime/engine/dispatch.h"

#include <cstdio>
#include <cstdlib>

#include "game/dispatch_table.h"
#include "game/spec.h"
#include "runtime/interp/floor.h"
#include "runtime/interp/native_cycles.h"

u32 computed_jump_count = 0;
const NativeChargeRules* const g_native_charge_rules = &kNativeChargeRules;

const DispatchEntry* g_dispatch_table = kDispatchTable;
u32 g_dispatch_count = kDispatchEntryCount;

namespace {

// References, not copies: the inline hinted lookups in the header read g_dispatch_table and
// g_dispatch_count directly, so both see whichever table was installed last.
const DispatchEntry*& s_table = g_dispatch_table;
u32& s_count = g_dispatch_count;
DispatchFrame* s_head = nullptr;

// Lower bound over the sorted table: the first entry whose address is not
// below t.
u32 lower_bound(u32 t) {
  u32 lo = 0, hi = s_count;
  while (lo < hi) {
    u32 mid = lo + (hi - lo) / 2;
    if (s_table[mid].address < t)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Where the search last found the targets of dispatch_pass, one slot per
// hash of the target: the index a slot holds is taken only when the table
// shows it is the search's answer (the entry holds the target and the one
// before it lies below), so a stale or shared slot costs one search.
u32 s_pass_hints[64];

// The product's top 6 bits pick one of the 64 slots.
u32 pass_index(u32 t) { return dispatch_index_hinted(t, s_pass_hints[(t * 0x9E3779B1u) >> 26]); }

void dispatch_pass(u32 t) {
  t = ram_stub_resolve(t);
  // The resolved address is offered to the RAM-code path first; only when that does not take it is
  // the table searched, and an entry with a null routine counts as a miss for the game's hook and
  // then the floor.
  if (dispatch_ram_code(t)) return;
  u32 i = pass_index(t);
  if (i < s_count && s_table[i].address == t && s_table[i].routine) {
    s_table[i].routine();
    return;
  }
  if (g_spec->dispatch_miss_hook && g_spec->dispatch_miss_hook(t)) return;
  floor_handle_miss(t);
}

[[noreturn]] void runaway(u32 target) {
  std::fprintf(stderr, "recompiled tail-dispatch runaway at $%06X\n", target & 0xFFFFFF);
  std::exit(2);
}

}  // namespace

void dispatch_install_table(const DispatchEntry* entries, u32 count) {
  if (entries) {
    s_table = entries;
    s_count = count;
  } else {
    s_table = kDispatchTable;
    s_count = kDispatchEntryCount;
  }
}

NativeRoutine dispatch_lookup(u32 address) {
  u32 i = lower_bound(address & 0xFFFFFF);
  return i < s_count && s_table[i].address == (address & 0xFFFFFF) ? s_table[i].routine : nullptr;
}

u32 dispatch_lower_bound(u32 address) { return lower_bound(address & 0xFFFFFF); }

void call_by_address(u32 address) {
  DispatchFrame frame{0, address & 0xFFFFFF, s_head};
  s_head = &frame;
  u32 passes = 0;
  for (;;) {
    // Cleared before each pass, so only a tail_call made during this pass asks for another.
    frame.pending = 0;
    u32 target = frame.target;
    dispatch_pass(target);
    if (unwind_active() != 0) break;
    if (++passes > kDispatchPassLimit) runaway(target);
    if (frame.pending == 0) break;
  }
  // Popped on each return, the unwind break included.
  s_head = frame.link;
}

void call_with_frame(NativeRoutine routine) {
  if (!routine) return;
  DispatchFrame frame{0, 0, s_head};
  s_head = &frame;
  // The routine runs directly; only the tail calls it leaves behind go through dispatch_pass.
  routine();
  u32 passes = 0;
  while (frame.pending) {
    frame.pending = 0;
    u32 target = frame.target;
    dispatch_pass(target);
    if (unwind_active() != 0) break;
    if (++passes > kDispatchPassLimit) runaway(target);
  }
  s_head = frame.link;
}

void tail_call(u32 address) {
  if (!s_head) {
    std::fprintf(stderr, "recompiled tail call without dispatch frame at $%06X\n",
                 address & 0xFFFFFF);
    std::exit(2);
  }
  s_head->target = address & 0xFFFFFF;
  s_head->pending = 1;
}

void computed_jump(u32 address) {
  computed_jump_count += 1;
  call_by_address(address);
}

u32 dispatch_entry_address(u32 index) { return index < s_count ? s_table[index].address : 0; }
u32 dispatch_entry_count() { return s_count; }

DispatchFrame* dispatch_frames_head() { return s_head; }
void dispatch_frames_set_head(DispatchFrame* frame) { s_head = frame; }

void dispatch_frames_walk(void (*callback)(u32, u32, void*), void* user) {
  for (DispatchFrame* f = s_head; f; f = f->link) callback(f->pending, f->target, user);
}

u32 brief_index_value(u16 extension, u32 data_value, u32 address_value) {
  // Bit 15 of the 68000 brief extension word picks the address register and bit 11 a long index; a
  // word index is sign-extended, so 0x0001FFFF becomes 0xFFFFFFFF.
  u32 v = (extension & 0x8000) ? address_value : data_value;
  if (extension & 0x0800) return v;
  return u32(s32(s16(u16(v))));
}
