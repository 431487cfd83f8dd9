// Block moves into VDP memory: 68000-to-VDP DMA, the VRAM fill and the
// palette line load through the data port.
#include "game/system/routines.h"
#include "game/system/video_kit.h"

namespace game {

using namespace gen;
using vk::A;
using vk::D;

namespace {

// MOVE.W Dn,D0; ANDI.W #$FF,D0; ADDI.W #base,D0; MOVE.W D0,(A0): one DMA
// register from the low byte of a data register (28 cycles).
inline void dma_register_from_byte(u32 value, u32 base) {
  set_d16(0, value);
  vk::nz(d16(0), 1);
  charge(4);
  set_d16(0, d16(0) & 0xFF);
  vk::nz(d16(0), 1);
  charge(8);
  set_d16(0, vk::add(d16(0), base, 1));
  charge(8);
  wr16(a(0), d16(0));
  vk::nz(d16(0), 1);
  charge(8);
}

// The common tail of the three command builds of dma_to_vram: the low word
// from the destination's top bits and the code bits, ORed with D1's high
// word, written as one long to the control port.
inline void dma_command_tail(u32 code, u32 mask_inverse) {
  set_d16(0, d16(5));  // MOVE.W D5,D0
  vk::nz(d16(0), 1);
  charge(4);
  d(2) = 14;
  vk::nz(14, 2);
  charge(4);
  set_d16(0, vk::shift(kShiftLsr, d16(0), 14, 1));
  charge(14);
  set_d16(0, d16(0) | code);
  vk::nz(d16(0), 1);
  charge(8);
  d(2) = mask_inverse;  // MOVEQ
  vk::nz(d(2), 2);
  charge(4);
  set_d8(2, ~d8(2));  // NOT.B D2
  vk::nz(d8(2), 0);
  charge(4);
  d(0) &= d(2);
  vk::nz(d(0), 2);
  charge(8);
  d(0) |= d(1);
  vk::nz(d(0), 2);
  charge(8);
  wr32(a(0), d(0));  // MOVE.L D0,(A0): the transfer runs inside this write
  vk::nz(d(0), 2);
  charge(12);
}

// D1 = ((D5 & $3FFF) + $4000) << 16 for VRAM and VSRAM targets.
inline void vram_address_high() {
  d(1) = d(5);
  vk::nz(d(1), 2);
  charge(4);
  d(1) &= 0x3FFF;
  vk::nz(d(1), 2);
  charge(16);
  d(1) = vk::add(d(1), 0x4000, 2);
  charge(16);
  swap_d(1);
  charge(4);
  set_d16(1, 0);
  vk::nz(0, 1);
  charge(4);
}

constexpr u32 kDmaSaved = D(2) | D(3) | D(4) | D(5);
constexpr u32 kFillSaved = D(2) | D(3) | D(4) | A(2);

}  // namespace

void dma_to_vram() {
  vk::movem_push(kDmaSaved);
  charge(8 + 8 * 4);
  d(4) = rd32(sp() + 20);  // target
  vk::nz(d(4), 2);
  charge(16);
  d(3) = rd32(sp() + 24);  // source
  vk::nz(d(3), 2);
  charge(16);
  set_d16(5, rd16(sp() + 30));  // destination
  vk::nz(d16(5), 1);
  charge(12);
  set_d16(2, rd16(sp() + 34));  // length in bytes
  vk::nz(d16(2), 1);
  charge(12);
  vk::pea(2);
  charge(16);
  GEN_CALL(0x001330, 0x001336, 0x00116C, set_auto_increment, 20);
  a(0) = vk::kVdpCtrl;
  charge(12);

  // Length registers 19 and 20, in words.
  set_d16(2, vk::shift(kShiftLsr, d16(2), 1, 1));
  charge(8);
  dma_register_from_byte(d16(2), 0x9300);
  set_d16(2, vk::shift(kShiftLsr, d16(2), 8, 1));
  charge(22);
  set_d16(2, vk::add(d16(2), 0x9400, 1));
  charge(8);
  wr16(a(0), d16(2));
  vk::nz(d16(2), 1);
  charge(8);

  // Source registers 21-23, from the address in words.
  d(3) = vk::shift(kShiftLsr, d(3), 1, 2);
  charge(10);
  dma_register_from_byte(d(3), 0x9500);
  d(3) = vk::shift(kShiftLsr, d(3), 8, 2);
  charge(24);
  dma_register_from_byte(d(3), 0x9600);
  d(3) = vk::shift(kShiftLsr, d(3), 8, 2);
  charge(24);
  d(0) = 0;  // MOVEQ #0,D0; MOVE.B D3,D0; ADDI.W #$9700,D0; MOVE.W D0,(A0)
  vk::nz(0, 2);
  charge(4);
  set_d8(0, d8(3));
  vk::nz(d8(0), 0);
  charge(4);
  set_d16(0, vk::add(d16(0), 0x9700, 1));
  charge(8);
  wr16(a(0), d16(0));
  vk::nz(d16(0), 1);
  charge(8);

  sp() += 4;
  charge(8);
  d(0) = 0;
  vk::nz(0, 2);
  charge(4);
  set_d8(0, d8(4));
  vk::nz(d8(0), 0);
  charge(4);
  d(1) = 1;  // MOVEQ #1,D1; CMP.L D1,D0
  vk::nz(1, 2);
  charge(4);
  vk::cmp(d(0), d(1), 2);
  charge(6);
  charge(10);  // BEQ to the CRAM case
  if (cc_eq()) {
    d(1) = 0xC000;
    vk::nz(d(1), 2);
    charge(12);
    set_d16(1, d16(1) | d16(5));
    vk::nz(d16(1), 1);
    charge(4);
    swap_d(1);
    charge(4);
    set_d16(1, 0);
    vk::nz(0, 1);
    charge(4);
    dma_command_tail(0x80, 124);
    charge(10);  // BRA to the exit
  } else {
    const bool below_one = cc_lt();
    charge(10);  // BLT to the zero test
    if (below_one) {
      vk::nz(d(0), 2);  // TST.L D0
      charge(4);
      charge(10);  // BNE out (a zero-extended byte below 1 is zero)
      if (!cc_ne()) {
        vram_address_high();
        dma_command_tail(0x80, 124);
        charge(10);  // BRA to the exit
      }
    } else {
      d(1) = 2;
      vk::nz(2, 2);
      charge(4);
      vk::cmp(d(0), d(1), 2);
      charge(6);
      charge(10);  // BEQ to the VSRAM case
      if (cc_eq()) {
        vram_address_high();
        dma_command_tail(0x90, 108);
      } else {
        charge(10);  // BRA to the exit: targets 3-255 start nothing
      }
    }
  }
  vk::movem_pop(kDmaSaved);
  charge(12 + 8 * 4);
  rts();
}

void dma_fill_vram() {
  vk::movem_push(kFillSaved);
  charge(8 + 8 * 4);
  d(3) = rd32(sp() + 20);  // address
  vk::nz(d(3), 2);
  charge(16);
  set_d16(2, d16(3));
  vk::nz(d16(2), 1);
  charge(4);
  set_d16(1, rd16(sp() + 26));  // length in bytes
  vk::nz(d16(1), 1);
  charge(12);
  set_d16(4, rd16(sp() + 30));  // fill value
  vk::nz(d16(4), 1);
  charge(12);
  a(2) = vk::kVdpCtrl;
  charge(12);

  set_d16(0, d16(1));
  vk::nz(d16(0), 1);
  charge(4);
  set_d16(0, d16(0) & 0xFF);
  vk::nz(d16(0), 1);
  charge(8);
  set_d16(0, vk::add(d16(0), 0x9300, 1));
  charge(8);
  wr16(a(2), d16(0));
  vk::nz(d16(0), 1);
  charge(8);
  set_d16(1, vk::shift(kShiftLsr, d16(1), 8, 1));
  charge(22);
  set_d16(1, vk::add(d16(1), 0x9400, 1));
  charge(8);
  wr16(a(2), d16(1));
  vk::nz(d16(1), 1);
  charge(8);
  wr16(a(2), 0x9780);  // MOVE.W #$9780,(A2): register 23 selects the fill
  vk::nz(0x9780, 1);
  charge(12);

  vk::pea(1);
  charge(16);
  GEN_CALL(0x001440, 0x001446, 0x00116C, set_auto_increment, 20);

  d(3) &= 0x3FFF;
  vk::nz(d(3), 2);
  charge(16);
  d(3) = vk::add(d(3), 0x4000, 2);
  charge(16);
  swap_d(3);
  charge(4);
  set_d16(3, 0);
  vk::nz(0, 1);
  charge(4);
  d(0) = 14;
  vk::nz(14, 2);
  charge(4);
  set_d16(2, vk::shift(kShiftLsr, d16(2), 14, 1));
  charge(14);
  set_d16(2, d16(2) | 0x80);
  vk::nz(d16(2), 1);
  charge(8);
  d(0) = 124;
  vk::nz(124, 2);
  charge(4);
  set_d8(0, ~d8(0));
  vk::nz(d8(0), 0);
  charge(4);
  d(2) &= d(0);
  vk::nz(d(2), 2);
  charge(8);
  d(2) |= d(3);
  vk::nz(d(2), 2);
  charge(8);
  wr32(a(2), d(2));  // arms the fill
  vk::nz(d(2), 2);
  charge(12);

  a(2) -= 4;  // SUBQ.L #4,A2: the data port
  charge(8);
  set_d16(4, vk::shift(kShiftLsl, d16(4), 8, 1));
  charge(22);
  wr16(a(2), d16(4));  // the fill runs inside this write
  vk::nz(d16(4), 1);
  charge(8);

  sp() += 4;
  charge(8);
  vk::movem_pop(kFillSaved);
  charge(12 + 8 * 4);
  rts();
}

void load_palette_line() {
  push_move(d(2));  // MOVE.L D2,-(A7)
  charge(12);
  d(2) = rd32(sp() + 8);  // line
  vk::nz(d(2), 2);
  charge(16);
  vk::pea(2);
  charge(16);
  GEN_CALL(0x00165E, 0x001664, 0x00116C, set_auto_increment, 20);
  a(1) = vk::kVdpData;
  charge(12);
  a(0) = rd32(sp() + 16);  // MOVEA.L 16(A7),A0: the source
  charge(16);
  d(2) = vk::shift(kShiftLsl, d(2), 5, 2);
  charge(18);
  d(2) &= 0x1FFFE0;
  vk::nz(d(2), 2);
  charge(16);
  d(0) = d(2);
  vk::nz(d(0), 2);
  charge(4);
  swap_d(0);
  charge(4);
  set_d16(0, 0);
  vk::nz(0, 1);
  charge(4);
  d(0) |= 0xC0000000u;
  vk::nz(d(0), 2);
  charge(16);
  d(1) = 14;
  vk::nz(14, 2);
  charge(4);
  set_d16(2, vk::shift(kShiftLsr, d16(2), 14, 1));
  charge(14);
  d(1) = 3;
  vk::nz(3, 2);
  charge(4);
  d(2) &= d(1);
  vk::nz(d(2), 2);
  charge(8);
  d(2) = vk::add(d(2), d(0), 2);
  charge(8);
  wr32(vk::kVdpCtrl, d(2));
  vk::nz(d(2), 2);
  charge(20);
  sp() += 4;
  charge(8);
  set_d8(1, 15);  // MOVE.B #15,D1
  vk::nz(15, 0);
  charge(8);
  for (;;) {
    set_d16(0, rd16(a(0)));  // MOVE.W (A0)+,D0
    a(0) += 2;
    vk::nz(d16(0), 1);
    charge(8);
    wr16(a(1), d16(0));
    vk::nz(d16(0), 1);
    charge(8);
    charge(10);  // DBF D1
    if (!dbf(1)) break;
  }
  vk::pop_move(2);
  charge(12);
  rts();
}

}  // namespace game
