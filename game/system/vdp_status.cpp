// Busy-waits on the VDP status word and the two scroll-entry writers.
#include "game/system/routines.h"
#include "game/system/video_kit.h"
#include "runtime/bus/machine_record.h"
#include "runtime/engine/resume.h"
#include "runtime/vdp/vdp.h"

namespace game {

using namespace gen;

namespace {

// Where the game stands while a status loop may be suspended, for the save
// files: inside the read of the loop's MOVE.W (A0),D0 at pc, or after one
// of the loop's instructions (at the next one).
inline void at_read(u32 pc) { native_position_mark(kResumeAtRead, pc); }
inline void at_insn(u32 pc) { native_position_mark(kResumeAtInsn, pc); }

// One pass of a status loop at pc: MOVE.W (A0),D0; MOVE.W D0,D1; BTST
// #bit,D1; then the branch (back to pc while `again` of the tested bit).
// Returns the tested bit. Outside interrupt handlers the pass marks where
// it stands; the caller clears the mark once the loop is left.
inline bool status_pass(u32 pc, u32 bit, bool again) {
  const bool mark = g_sched.vblank_service == 0;
  if (mark) at_read(pc);
  set_d16(0, rd16(a(0)));
  vk::nz(d16(0), 1);
  if (mark) at_insn(pc + 2);
  charge(8);
  set_d16(1, d16(0));
  vk::nz(d16(1), 1);
  if (mark) at_insn(pc + 4);
  charge(4);
  vk::btst(d(1), bit);
  if (mark) at_insn(pc + 8);
  charge(10);
  const bool set = !cc_eq();
  if (mark) at_insn(set == again ? pc : pc + 10);
  charge(10);  // Bcc
  return set;
}

inline void status_loop_left() { native_position_clear(); }

// The passes of a status loop that cannot end it: while the tested bit (the
// blanking or DMA flag, which only the scheduler's side changes) keeps the
// loop going, the passes up to the next slice boundary run in one go, with
// the registers and flags the last of them leaves.
constexpr u8 kStatusPassCharges[4] = {8, 4, 10, 10};
inline void status_passes_while(u32 bit, bool set) {
  const bool now = (vdp_status_peek(&g_machine.vdp) >> bit) & 1;
  if (now != set) return;
  u16 last = 0;
  if (m68k_status_poll_passes(a(0), kStatusPassCharges, 4, ~0u, &last) == 0) return;
  set_d16(0, last);
  vk::nz(d16(0), 1);
  set_d16(1, d16(0));
  vk::nz(d16(1), 1);
  vk::btst(d(1), bit);
}

// MOVE.L D2,-(A7) at entry of the scroll writers.
inline void save_d2() {
  push_move(d(2));
  charge(12);
}
inline void restore_d2() {
  vk::pop_move(2);
  charge(12);
}

// CMPI.W #$E000,10(A7) and its BNE: only the low word of the plane base
// selects plane B.
inline bool plane_b_selected() {
  vk::cmp(rd16(sp() + 10), 0xE000, 1);
  charge(16);
  charge(10);
  return cc_eq();
}

}  // namespace

void wait_dma_done() {
  a(0) = vk::kVdpCtrl;
  charge(12);
  d(1) = 0;
  vk::nz(0, 2);
  charge(4);
  do {
    status_passes_while(1, true);
  } while (status_pass(0x0011EA, 1, true));
  status_loop_left();
  rts();
}

void wait_next_vblank() {
  a(0) = vk::kVdpCtrl;
  charge(12);
  d(1) = 0;
  vk::nz(0, 2);
  charge(4);
  do {  // leave a blanking that is already under way
    status_passes_while(3, true);
  } while (status_pass(0x001212, 3, true));
  status_loop_left();
  vk::btst(d(0), 3);
  charge(10);
  charge(10);  // BNE to the RTS
  if (cc_eq()) {
    d(1) = 0;
    vk::nz(0, 2);
    charge(4);
    do {  // wait for the next one to start
      status_passes_while(3, false);
    } while (!status_pass(0x001224, 3, false));
    status_loop_left();
  }
  rts();
}

void set_hscroll() {
  save_d2();
  set_a16(0, rd16(sp() + 18));  // MOVEA.W 18(A7),A0: the value
  charge(12);
  d(0) = 0;  // CLR.L D0
  vk::nz(0, 2);
  charge(6);
  set_d8(0, rd8(sp() + 15));  // MOVE.B 15(A7),D0: the entry index
  vk::nz(d8(0), 0);
  charge(12);
  set_d16(0, vk::shift(kShiftLsl, d16(0), 2, 1));
  charge(10);
  set_d16(0, vk::add(d16(0), 0xB800, 1));
  charge(8);
  if (plane_b_selected()) {
    set_d16(0, vk::add(d16(0), 2, 1));
    charge(4);
  }
  d(1) = d(0);
  vk::nz(d(1), 2);
  charge(4);
  d(1) &= 0x3FFE;
  vk::nz(d(1), 2);
  charge(16);
  d(1) = vk::add(d(1), 0x4000, 2);
  charge(16);
  swap_d(1);  // SWAP
  charge(4);
  set_d16(1, 0);  // CLR.W
  vk::nz(0, 1);
  charge(4);
  d(2) = 14;
  vk::nz(14, 2);
  charge(4);
  set_d16(0, vk::shift(kShiftLsr, d16(0), d(2) & 63, 1));
  charge(14);
  d(2) = 3;
  vk::nz(3, 2);
  charge(4);
  d(0) &= d(2);
  vk::nz(d(0), 2);
  charge(8);
  d(0) |= d(1);
  vk::nz(d(0), 2);
  charge(8);
  wr32(vk::kVdpCtrl, d(0));
  vk::nz(d(0), 2);
  charge(20);
  wr16(vk::kVdpData, a(0));
  vk::nz(a(0), 1);
  charge(16);
  restore_d2();
  rts();
}

void set_vscroll() {
  save_d2();
  set_d16(1, rd16(sp() + 18));  // the value
  vk::nz(d16(1), 1);
  charge(12);
  set_d16(0, rd16(sp() + 14));  // the entry index
  vk::nz(d16(0), 1);
  charge(12);
  d(2) = 31;
  vk::nz(31, 2);
  charge(4);
  d(0) &= d(2);
  vk::nz(d(0), 2);
  charge(8);
  set_d16(0, vk::shift(kShiftLsl, d16(0), 2, 1));
  charge(10);
  if (plane_b_selected()) {
    set_d16(0, vk::add(d16(0), 2, 1));
    charge(4);
  }
  swap_d(0);
  charge(4);
  set_d16(0, 0);
  vk::nz(0, 1);
  charge(4);
  d(0) = vk::add(d(0), 0x40000010, 2);
  charge(16);
  wr32(vk::kVdpCtrl, d(0));
  vk::nz(d(0), 2);
  charge(20);
  wr16(vk::kVdpData, d16(1));
  vk::nz(d16(1), 1);
  charge(16);
  restore_d2();
  rts();
}

}  // namespace game
