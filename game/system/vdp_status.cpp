// Busy-waits on the VDP status word and the two scroll-entry writers.
#include "game/system/routines.h"
#include "game/system/video_kit.h"
#include "runtime/bus/machine_record.h"
#include "runtime/bus/status_wait.h"
#include "runtime/engine/resume.h"
#include "runtime/vdp/vdp.h"

namespace game {

using namespace gen;

namespace {

// The status loops run by the bus layer's step machine (MOVE.W (A0),D0;
// MOVE.W D0,D1; BTST #bit,D1; Bcc back to pc while the bit is `again`),
// which also keeps the position mark for the save files while they may be
// suspended; the mark is cleared once the loop is left.
inline void status_loop_left() { native_position_clear(); }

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
  m68k_status_wait(0x0011EA, 1, 1);
  status_loop_left();
  rts();
}

void wait_next_vblank() {
  a(0) = vk::kVdpCtrl;
  charge(12);
  d(1) = 0;
  vk::nz(0, 2);
  charge(4);
  m68k_status_wait(0x001212, 3, 1);  // leave a blanking that is already under way
  status_loop_left();
  vk::btst(d(0), 3);
  charge(10);
  charge(10);  // BNE to the RTS
  if (cc_eq()) {
    d(1) = 0;
    vk::nz(0, 2);
    charge(4);
    m68k_status_wait(0x001224, 3, 0);  // wait for the next one to start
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
