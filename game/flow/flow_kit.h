// The instruction forms the game-flow and screen routines are made of, each
// with its effect, its flags and its 68000 charge, so that a routine reads as
// its list of instructions. Nothing here keeps state.
#pragma once
#include "game/kit/gen.h"
#include "game/system/routines.h"

namespace fk {

using namespace gen;

// ---- Stack pushes of call arguments ---------------------------------------

// PEA n.W: the word sign-extended.
inline void pea_w(u32 v) {
  push32(u32(s32(s16(u16(v)))));
  charge(16);
}
// PEA n (absolute long) and PEA n(PC).
inline void pea_l(u32 v) {
  push32(v);
  charge(20);
}
inline void pea_pc(u32 v) {
  push32(v);
  charge(16);
}
// CLR.L -(A7)
inline void clr_push() {
  push_move(0);
  charge(22);
}
// MOVE.L An/Dn,-(A7)
inline void push_reg(u32 v) {
  push_move(v);
  charge(12);
}
// MOVE.L #n,(A7): an argument slot left by the last pop, reused.
inline void move_to_top(u32 v) {
  wr32(sp(), v);
  tst(v, kL);
  charge(20);
}
// LEA n(A7),A7 and ADDQ.L #n,A7
inline void lea_sp(u32 n) {
  sp() += n;
  charge(8);
}
inline void addq_sp(u32 n) {
  sp() += n;
  charge(8);
}

// ---- Data moves and tests on absolute longs --------------------------------

// MOVE.L #n,abs.l
inline void move_imm(u32 address, u32 v) {
  wr32(address, v);
  tst(v, kL);
  charge(28);
}
// MOVE.L Dn,abs.l
inline void store_d(u32 address, int n) {
  wr32(address, d(n));
  tst(d(n), kL);
  charge(20);
}
// CLR.L abs.l
inline void clr_abs(u32 address) {
  wr32(address, 0);
  tst(0, kL);
  charge(28);
}
// MOVE.L abs.l,Dn
inline void load_d(int n, u32 address) {
  move_d(n, kL, rd32(address));
  charge(20);
}
// TST.L abs.l
inline void tst_abs(u32 address) {
  tst(rd32(address), kL);
  charge(20);
}
// CMP.L abs.l,Dn
inline void cmp_abs(int n, u32 address) {
  cmp(kL, d(n), rd32(address));
  charge(22);
}
// ADDQ.L #q,abs.l
inline void addq_abs(u32 address, u32 q) {
  wr32(address, add(kL, rd32(address), q));
  charge(28);
}
// MOVEQ #n,Dn and MOVE.B #n,Dn
inline void moveq(int n, s32 v) {
  move_d(n, kL, u32(v));
  charge(4);
}
inline void move_b(int n, u32 v) {
  move_d(n, kB, v);
  charge(8);
}
// MOVEA.L #n,An
inline void movea_imm(int n, u32 v) {
  a(n) = v;
  charge(12);
}
// Bcc/BRA: the convention's 10 cycles, taken or not. Returns the condition.
inline bool branch(bool taken) {
  charge(10);
  return taken;
}

}  // namespace fk

// A JSR abs.l (20 cycles) or BSR (18) to a fixed address, and a JSR (An)
// (16): returns from the calling routine when an unwind is in progress.
#define FK_JSR(site, target, routine) GEN_CALL(site, (site) + 6, target, routine, 20)
#define FK_BSR(site, target) GEN_CALL(site, (site) + 4, target, nullptr, 18)
#define FK_BSR_S(site, target) GEN_CALL(site, (site) + 2, target, nullptr, 18)
#define FK_JSR_AN(site, reg) GEN_CALL_DYNAMIC(site, (site) + 2, gen::a(reg), 16)
