// Small helpers shared by the video library routines: the VDP port addresses,
// MOVEM register lists and the condition-code forms those routines use most.
// Everything here is a thin layer over game/kit/gen.h; nothing keeps state.
#pragma once
#include "game/kit/gen.h"

namespace vk {

constexpr u32 kVdpData = 0xC00000;
constexpr u32 kVdpCtrl = 0xC00004;
// PlaneSize's width word: the row stride of every name-table writer.
constexpr u32 kPlaneWidth = 0xFF0356;

// MOVEM register masks: bits 0-7 D0-D7, bits 8-15 A0-A7.
constexpr u32 D(int n) { return 1u << n; }
constexpr u32 A(int n) { return 1u << (8 + n); }

inline u32& reg(int index) { return index < 8 ? g_regs.d[index] : g_regs.a[index - 8]; }

inline int reg_count(u32 mask) { return __builtin_popcount(mask); }

// MOVEM.L list,-(A7): highest register at the highest address, A7 updated
// after the writes. The caller charges 8 + 8 per register.
inline void movem_push(u32 mask) {
  u32 at = g_regs.a[7];
  for (int r = 15; r >= 0; --r) {
    if (!(mask & (1u << r))) continue;
    at -= 4;
    gen::wr32(at, reg(r));
  }
  g_regs.a[7] = at;
}

// MOVEM.L (A7)+,list: lowest register from the lowest address, A7 updated
// after the reads. The caller charges 12 + 8 per register.
inline void movem_pop(u32 mask) {
  u32 at = g_regs.a[7];
  for (int r = 0; r < 16; ++r) {
    if (!(mask & (1u << r))) continue;
    reg(r) = gen::rd32(at);
    at += 4;
  }
  g_regs.a[7] = at;
}

// MOVEM.L (An),list from a frame address (no update of any register).
inline void movem_load(u32 at, u32 mask) {
  for (int r = 0; r < 16; ++r) {
    if (!(mask & (1u << r))) continue;
    reg(r) = gen::rd32(at);
    at += 4;
  }
}

// Flag forms.
inline void nz(u32 v, int size) { gen::flags_logic(v, size); }
inline u32 add(u32 d, u32 s, int size) { return m68k_add(g_regs.sr, d, s, size); }
inline u32 sub(u32 d, u32 s, int size) { return m68k_sub(g_regs.sr, d, s, size); }
inline void cmp(u32 d, u32 s, int size) { m68k_cmp(g_regs.sr, d, s, size); }
inline u32 shift(int op, u32 v, u32 count, int size) {
  return m68k_shift(g_regs.sr, op, v, count, size);
}
inline void btst(u32 v, u32 bit) { gen::btst(v, bit); }

// Stack forms of constant and register pushes and pops. The caller charges.
// PEA: no flags.
inline void pea(u32 v) { gen::push32(v); }
// MOVE.L #imm,-(A7) / MOVE.L Dn,-(A7): flags from the value.
inline void move_push(u32 v) { gen::push_move(v); }
// CLR.L -(A7)
inline void clr_push() { gen::push_move(0); }
// MOVE.L (A7)+,Dn
inline void pop_move(int n) {
  g_regs.d[n] = gen::pop32();
  nz(g_regs.d[n], 2);
}

// LINK A6,#-size and UNLK A6 (no flags).
inline void link(u32 size) {
  gen::push32(g_regs.a[6]);
  g_regs.a[6] = g_regs.a[7];
  g_regs.a[7] -= size;
}
inline void unlk() {
  g_regs.a[7] = g_regs.a[6];
  g_regs.a[6] = gen::pop32();
}

}  // namespace vk
