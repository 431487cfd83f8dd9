// The kit every generated routine is written with. A routine reads like the
// 68000 code it stands for: register and flag updates through the helpers
// below, every memory operand through the bus access layer, one charge per
// instruction (with its sync test), and calls, returns and jumps through the
// dispatch functions so that tail calls, unwinding, work-RAM code and
// floor-run targets behave alike everywhere.
//
// Routines keep no state of their own: everything lives in g_regs and memory.
// Nothing here allocates or holds a C++ object across a call that can yield.
#pragma once
#include "runtime/bus/bus_access.h"
#include "runtime/common/types.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/scheduler.h"
#include "runtime/interp/m68k_cc.h"

namespace gen {

// ---- Registers -----------------------------------------------------------

inline u32& d(int n) { return g_regs.d[n]; }
inline u32& a(int n) { return g_regs.a[n]; }
inline u32& sp() { return g_regs.a[7]; }
inline u16& sr() { return g_regs.sr; }

// Byte and word results replace only the low bits of a data register.
inline void set_d8(int n, u32 v) { g_regs.d[n] = (g_regs.d[n] & 0xFFFFFF00u) | (v & 0xFFu); }
inline void set_d16(int n, u32 v) { g_regs.d[n] = (g_regs.d[n] & 0xFFFF0000u) | (v & 0xFFFFu); }
inline void set_d(int n, int size, u32 v) {
  if (size == 0) set_d8(n, v);
  else if (size == 1) set_d16(n, v);
  else g_regs.d[n] = v;
}
// Address registers are always written whole; word sources sign-extend.
inline void set_a16(int n, u32 v) { g_regs.a[n] = u32(s32(s16(u16(v)))); }

inline u32 d8(int n) { return g_regs.d[n] & 0xFFu; }
inline u32 d16(int n) { return g_regs.d[n] & 0xFFFFu; }

// ---- Flags ---------------------------------------------------------------

inline bool flag_c() { return g_regs.sr & kCcC; }
inline bool flag_v() { return g_regs.sr & kCcV; }
inline bool flag_z() { return g_regs.sr & kCcZ; }
inline bool flag_n() { return g_regs.sr & kCcN; }
inline bool flag_x() { return g_regs.sr & kCcX; }

// MOVE/TST/CLR/AND/OR/...: N and Z from the value, V and C cleared, X kept.
inline void flags_logic(u32 v, int size) { m68k_flags_logic(g_regs.sr, v, size); }

// Condition tests of Bcc/DBcc/Scc on the current flags.
inline bool cc_eq() { return flag_z(); }
inline bool cc_ne() { return !flag_z(); }
inline bool cc_mi() { return flag_n(); }
inline bool cc_pl() { return !flag_n(); }
inline bool cc_cs() { return flag_c(); }
inline bool cc_cc() { return !flag_c(); }
inline bool cc_vs() { return flag_v(); }
inline bool cc_vc() { return !flag_v(); }
inline bool cc_hi() { return !flag_c() && !flag_z(); }
inline bool cc_ls() { return flag_c() || flag_z(); }
inline bool cc_ge() { return flag_n() == flag_v(); }
inline bool cc_lt() { return flag_n() != flag_v(); }
inline bool cc_gt() { return !flag_z() && flag_n() == flag_v(); }
inline bool cc_le() { return flag_z() || flag_n() != flag_v(); }

// ---- Operations with their flags -----------------------------------------
// Operand sizes as the condition-code helpers take them.
constexpr int kB = 0, kW = 1, kL = 2;

// MOVE/MOVEQ/CLR into a data register: the sized part replaced, N and Z from
// the value, V and C cleared, X kept.
inline void move_d(int n, int size, u32 v) {
  set_d(n, size, v);
  flags_logic(v, size);
}
// Flags of a MOVE to memory, TST, AND/OR/EOR/NOT results and the like.
inline void tst(u32 v, int size) { flags_logic(v, size); }
inline u32 add(int size, u32 dst, u32 src) { return m68k_add(g_regs.sr, dst, src, size); }
inline u32 sub(int size, u32 dst, u32 src) { return m68k_sub(g_regs.sr, dst, src, size); }
inline void cmp(int size, u32 dst, u32 src) { m68k_cmp(g_regs.sr, dst, src, size); }
inline u32 neg(int size, u32 v) { return m68k_neg(g_regs.sr, v, size); }
inline u32 shift(int op, int size, u32 v, u32 count) {
  return m68k_shift(g_regs.sr, op, v, count, size);
}
// Logical results: N and Z from the sized result, V and C cleared, X kept.
inline u32 logic(int size, u32 r) {
  flags_logic(r, size);
  return r & m68k_size_mask(size);
}
inline u32 mulu(u32 dn, u32 src) { return m68k_mulu(g_regs.sr, dn, src); }
inline u32 divu(u32 dn, u32 src) { return m68k_divu(g_regs.sr, dn, src); }
// SWAP Dn with its flags (N and Z of the whole long).
inline void swap_d(int n) {
  g_regs.d[n] = (g_regs.d[n] >> 16) | (g_regs.d[n] << 16);
  flags_logic(g_regs.d[n], kL);
}
// BTST: only Z changes (set when the bit is 0).
inline void btst(u32 v, u32 bit) {
  g_regs.sr = u16((g_regs.sr & ~kCcZ) | (((v >> bit) & 1u) ? 0 : kCcZ));
}
// DBcc's counter step: the low word of Dn minus 1; true while the loop goes
// on (the new low word is not $FFFF).
inline bool dbf(int n) {
  const u32 w = (g_regs.d[n] - 1) & 0xFFFFu;
  set_d16(n, w);
  return w != 0xFFFFu;
}

// ---- Results whose flags nobody reads --------------------------------------
// In a run of register-only instructions charged at once (charges_fit), the
// flags an instruction sets are often all set again by a later one of the
// run before anything reads them. There the translator takes the result
// alone, or the result and X where only X is read later.
inline u32 plain_add(int size, u32 dst, u32 src) { return (dst + src) & m68k_size_mask(size); }
inline u32 plain_sub(int size, u32 dst, u32 src) { return (dst - src) & m68k_size_mask(size); }
inline u32 plain_neg(int size, u32 v) { return (0u - v) & m68k_size_mask(size); }
inline u32 plain_logic(int size, u32 r) { return r & m68k_size_mask(size); }
inline u32 plain_shift(int op, int size, u32 v, u32 count) {
  u16 unread = 0;
  return m68k_shift(unread, op, v, count, size);
}
inline void set_x(bool x) { g_regs.sr = u16((g_regs.sr & ~kCcX) | (x ? kCcX : 0)); }
inline u32 add_x(int size, u32 dst, u32 src) {
  const u32 m = m68k_size_mask(size);
  set_x(u64(dst & m) + (src & m) > m);
  return (dst + src) & m;
}
inline u32 sub_x(int size, u32 dst, u32 src) {
  const u32 m = m68k_size_mask(size);
  set_x((src & m) > (dst & m));
  return (dst - src) & m;
}
inline u32 neg_x(int size, u32 v) { return sub_x(size, 0, v); }

// ---- Memory --------------------------------------------------------------

inline u32 rd8(u32 address) { return m68k_read8(address); }
inline u32 rd16(u32 address) { return m68k_read16(address); }
inline u32 rd32(u32 address) { return m68k_read32(address); }
inline void wr8(u32 address, u32 v) { m68k_write8(address, u8(v)); }
inline void wr16(u32 address, u32 v) { m68k_write16(address, u16(v)); }
inline void wr32(u32 address, u32 v) { m68k_write32(address, v); }
inline u32 rd(u32 address, int size) {
  return size == 0 ? rd8(address) : size == 1 ? rd16(address) : rd32(address);
}
inline void wr(u32 address, int size, u32 v) {
  if (size == 0) wr8(address, v);
  else if (size == 1) wr16(address, v);
  else wr32(address, v);
}

// Stack pushes and pops of longs (MOVE.L x,-(A7) / MOVE.L (A7)+,x). The
// caller charges the instruction and sets flags where the instruction does.
inline void push32(u32 v) {
  g_regs.a[7] -= 4;
  wr32(g_regs.a[7], v);
}
// MOVE.L x,-(A7): the push with MOVE's flags.
inline void push_move(u32 v) {
  push32(v);
  flags_logic(v, 2);
}
inline u32 pop32() {
  const u32 v = rd32(g_regs.a[7]);
  g_regs.a[7] += 4;
  return v;
}

// MOVEM.L list,-(A7) and MOVEM.L (A7)+,list: the registers (0-7 D0-D7,
// 8-14 A0-A6) in the order the instruction stores or loads them. Where the
// run's accesses only count, its longs are stored or loaded here, register
// by register; elsewhere the bus layer makes them one by one.
template <u8 R>
inline u32& reg() {
  static_assert(R < 15, "MOVEM runs leave A7 out");
  if constexpr (R < 8)
    return g_regs.d[R];
  else
    return g_regs.a[R - 8];
}
template <u8... R>
inline void movem_push() {
  constexpr u32 n = sizeof...(R);
  const u32 low = m68k_movem_push_low(n);
  if (low == 0) {
    static constexpr u8 kRegs[] = {R...};
    m68k_movem_push_each(kRegs, n);
    return;
  }
  // The first register at the highest address, the last at the lowest.
  u8* const bytes = &g_work_ram.bytes[low & 0xFFFF];
  u32 k = n;
  ((bus_inline::store_be32(bytes + 4 * --k, reg<R>())), ...);
  bus_note_movem(low + 4 * (n - 1), -4, n, kBusW32);
  g_regs.a[7] -= 4 * n;
}
template <u8... R>
inline void movem_pop() {
  constexpr u32 n = sizeof...(R);
  const u32 low = m68k_movem_pop_low(n);
  if (low == 0) {
    static constexpr u8 kRegs[] = {R...};
    m68k_movem_pop_each(kRegs, n);
    return;
  }
  const u8* const bytes = bus_inline::plain_bytes(low);
  u32 k = 0;
  ((reg<R>() = bus_inline::load_be32(bytes + 4 * k++)), ...);
  bus_note_movem(low, 4, n, kBusR32);
  g_regs.a[7] += 4 * n;
}

// Argument n (0-based) of the game's calling convention, relative to A7 at
// the point of the read (the first argument is the long at 4(A7) on entry).
inline u32 arg_addr(u32 offset) { return g_regs.a[7] + offset; }

// ---- Cycle charge --------------------------------------------------------

// One instruction of n cycles: instruction count, frame cycles and the
// accumulator, then the sync test.
inline void charge(u32 n) { m68k_charge(n); }
// A run of instructions doing register work only, charged at once where no
// charge of the run could reach the gate: the translator writes
//   const bool fits = charges_fit(total);
//   the run, each charge as `if (!fits) charge(n);`, the last as
//   `if (fits) charge_run(k, total); else charge(n);`
inline bool charges_fit(u32 cycles) { return m68k_charges_fit(cycles); }
inline void charge_run(u32 instructions, u32 cycles) { m68k_charge_run(instructions, cycles); }

// ---- Calls, returns, jumps -----------------------------------------------

// A JSR/BSR to a routine known at translation time. site is the address of
// the call instruction, ret the address after it, target the callee's entry
// and routine its native function (null while the callee is not translated:
// the call then goes by address, to the floor). cycles is the call's charge,
// made after the callee. Returns true when the calling routine must return
// at once (an unwind is in progress); it must then do nothing further.
bool call(u32 site, u32 ret, u32 target, NativeRoutine routine, u32 cycles);

// A JSR (An): the target is a run-time value, dispatched by address.
bool call_dynamic(u32 site, u32 ret, u32 target, u32 cycles);

// RTS with the site's stack adjustment d (0 at most sites): charges 16 and,
// when the carry plus d reaches a whole long, starts an unwind. The routine
// returns natively right after.
void rts(s32 adjust = 0);

// RTE: SR and PC from the stack, charge 20, active unwind counter = 1. The
// routine returns natively right after.
void rte();

// A jump into another routine, once the jump instruction has been charged
// (for Bcc before its test): the carry takes d, the target goes to the
// innermost dispatch frame, and the routine returns natively right after.
void tail(u32 target, s32 adjust = 0);

// The one computed jump: charge 14, dispatch the target, then the routine
// returns natively.
void jump_computed(u32 target);

}  // namespace gen

// Call helpers that return from the calling routine when an unwind is in
// progress, so a routine reads as a straight list of its instructions.
#define GEN_CALL(site, ret, target, routine, cycles) \
  do {                                                \
    if (gen::call(site, ret, target, routine, cycles)) return; \
  } while (0)
#define GEN_CALL_DYNAMIC(site, ret, target, cycles) \
  do {                                               \
    if (gen::call_dynamic(site, ret, target, cycles)) return; \
  } while (0)
