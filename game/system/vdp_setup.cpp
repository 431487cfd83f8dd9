// VDP set-up and the register shadow: the one display configuration of the
// game, and the three routines that change single registers through the
// shadow copy in work RAM.
#include "game/system/routines.h"
#include "game/system/video_kit.h"

namespace game {

using namespace gen;
using vk::A;
using vk::D;

namespace {

constexpr u32 kShadow = 0xFF0014;
constexpr u32 kShadowMode = 0xFF0020;       // register 12
constexpr u32 kShadowIncrement = 0xFF0023;  // register 15
using vk::kPlaneWidth;
constexpr u32 kPlaneHeight = 0xFF0358;

// Immediates of the nineteen MOVE.B #imm,abs.L stores of the set-up.
constexpr u8 kRegisterDefaults[19] = {0x14, 0x74, 0x30, 0x2C, 0x07, 0x5E, 0x00, 0x00, 0x00, 0x00,
                                      0x01, 0x00, 0x81, 0x2E, 0x00, 0x02, 0x11, 0x00, 0xFF};

constexpr u32 kSaved = D(2) | D(3) | D(4) | D(5) | A(2) | A(3);

// CLR.L -(A7)
inline void clr_push() {
  vk::clr_push();
  charge(22);
}
// CLR.L (A7)
inline void clr_top() {
  wr32(sp(), 0);
  vk::nz(0, 2);
  charge(20);
}

}  // namespace

void setup_vdp() {
  vk::movem_push(kSaved);
  charge(8 + 8 * 6);

  for (u32 n = 0; n < 19; ++n) {
    wr8(kShadow + n, kRegisterDefaults[n]);
    vk::nz(kRegisterDefaults[n], 0);
    charge(20);
  }
  wr16(kPlaneWidth, 64);
  vk::nz(64, 1);
  charge(20);
  wr16(kPlaneHeight, 64);
  vk::nz(64, 1);
  charge(20);

  // Register loop: every shadow byte is read back from RAM.
  a(1) = vk::kVdpCtrl;
  charge(12);
  a(0) = kShadow;
  charge(12);
  set_d16(5, 0x8000);
  vk::nz(0x8000, 1);
  charge(8);
  set_d16(2, 0);
  vk::nz(0, 1);
  charge(4);
  set_d16(3, 0);
  vk::nz(0, 1);
  charge(4);
  d(4) = 0;
  vk::nz(0, 2);
  charge(4);
  for (;;) {
    set_d16(4, d16(2));  // MOVE.W D2,D4
    vk::nz(d16(4), 1);
    charge(4);
    set_d16(4, vk::shift(kShiftLsl, d16(4), 8, 1));  // LSL.W #8,D4
    charge(22);
    set_d16(4, d16(4) | d16(5));  // OR.W D5,D4
    vk::nz(d16(4), 1);
    charge(4);
    a(2) = a(0) + u32(s32(s16(u16(d16(2)))));  // LEA 0(A0,D2.W),A2
    charge(12);
    set_d8(3, rd8(a(2)));  // MOVE.B (A2),D3
    vk::nz(d8(3), 0);
    charge(8);
    set_d16(3, d16(3) & 0xFF);  // ANDI.W #$FF,D3
    vk::nz(d16(3), 1);
    charge(8);
    set_d16(4, d16(4) | d16(3));  // OR.W D3,D4
    vk::nz(d16(4), 1);
    charge(4);
    wr16(a(1), d16(4));  // MOVE.W D4,(A1)
    vk::nz(d16(4), 1);
    charge(8);
    set_d16(2, vk::add(d16(2), 1, 1));  // ADDQ.W #1,D2
    charge(4);
    vk::cmp(d16(2), 18, 1);  // CMPI.W #18,D2
    charge(8);
    charge(10);  // BLS
    if (!cc_ls()) break;
  }

  // 1: dma_fill_vram(0, $FFFF, 0): all of VRAM to 0.
  clr_push();
  vk::move_push(0xFFFF);
  charge(20);
  clr_push();
  GEN_CALL(0x000F68, 0x000F6E, 0x00140C, dma_fill_vram, 20);
  // 2: wait_dma_done.
  GEN_CALL(0x000F6E, 0x000F72, 0x0011E2, wait_dma_done, 18);
  // 3: load_font($073C08, 1): the font by DMA.
  vk::pea(1);
  charge(16);
  vk::pea(0x073C08);
  charge(20);
  GEN_CALL(0x000F7C, 0x000F82, 0x001F3C, load_font, 20);
  // 4-7: the four palette lines, called through A2.
  vk::pea(0x074C28);
  charge(20);
  clr_push();
  a(2) = 0x001654;
  charge(12);
  GEN_CALL_DYNAMIC(0x000F90, 0x000F92, a(2), 16);
  vk::pea(0x074C48);
  charge(20);
  vk::pea(1);
  charge(16);
  GEN_CALL_DYNAMIC(0x000F9C, 0x000F9E, a(2), 16);
  sp() += 32;
  charge(8);
  wr32(sp(), 0x074C68);  // MOVE.L #$074C68,(A7)
  vk::nz(0x074C68, 2);
  charge(20);
  vk::pea(2);
  charge(16);
  GEN_CALL_DYNAMIC(0x000FAC, 0x000FAE, a(2), 16);
  vk::pea(0x074C88);
  charge(20);
  vk::pea(3);
  charge(16);
  GEN_CALL_DYNAMIC(0x000FB8, 0x000FBA, a(2), 16);
  // 8-13: scroll entry 0 of the three bases, H then V.
  clr_push();
  clr_push();
  vk::move_push(0xC000);
  charge(20);
  a(2) = 0x00129C;
  charge(12);
  GEN_CALL_DYNAMIC(0x000FCA, 0x000FCC, a(2), 16);
  clr_push();
  clr_push();
  vk::move_push(0xC000);
  charge(20);
  a(3) = 0x0012E4;
  charge(12);
  GEN_CALL_DYNAMIC(0x000FDC, 0x000FDE, a(3), 16);
  sp() += 36;
  charge(8);
  clr_top();
  clr_push();
  vk::move_push(0xE000);
  charge(20);
  GEN_CALL_DYNAMIC(0x000FEC, 0x000FEE, a(2), 16);
  clr_push();
  clr_push();
  vk::move_push(0xE000);
  charge(20);
  GEN_CALL_DYNAMIC(0x000FF8, 0x000FFA, a(3), 16);
  clr_push();
  clr_push();
  vk::move_push(0xB000);
  charge(20);
  GEN_CALL_DYNAMIC(0x001004, 0x001006, a(2), 16);
  sp() += 32;
  charge(8);
  clr_top();
  clr_push();
  vk::move_push(0xB000);
  charge(20);
  GEN_CALL_DYNAMIC(0x001014, 0x001016, a(3), 16);
  // 14: one blank sprite pending.
  GEN_CALL(0x001016, 0x00101C, 0x001B50, sprite_list_reset, 20);

  sp() += 12;
  charge(8);
  vk::movem_pop(kSaved);
  charge(12 + 8 * 6);
  rts(-112);
}

void set_mode_32_cells() {
  a(0) = kShadowMode;  // LEA $FF0020,A0
  charge(12);
  set_d8(0, rd8(a(0)));
  vk::nz(d8(0), 0);
  charge(8);
  set_d8(0, d8(0) & 0x7E);
  vk::nz(d8(0), 0);
  charge(8);
  wr8(a(0), d8(0));
  vk::nz(d8(0), 0);
  charge(8);
  set_d16(0, d16(0) & 0x8C7E);
  vk::nz(d16(0), 1);
  charge(8);
  set_d16(0, d16(0) | 0x8C00);
  vk::nz(d16(0), 1);
  charge(8);
  wr16(vk::kVdpCtrl, d16(0));
  vk::nz(d16(0), 1);
  charge(16);
  rts();
}

void set_mode_40_cells() {
  a(0) = kShadowMode;
  charge(12);
  set_d8(0, rd8(a(0)));
  vk::nz(d8(0), 0);
  charge(8);
  set_d8(0, d8(0) | 0x81);
  vk::nz(d8(0), 0);
  charge(8);
  wr8(a(0), d8(0));
  vk::nz(d8(0), 0);
  charge(8);
  set_d16(0, d16(0) & 0x8CFF);
  vk::nz(d16(0), 1);
  charge(8);
  set_d16(0, d16(0) | 0x8C00);
  vk::nz(d16(0), 1);
  charge(8);
  wr16(vk::kVdpCtrl, d16(0));
  vk::nz(d16(0), 1);
  charge(16);
  rts();
}

void set_auto_increment() {
  d(0) = rd32(sp() + 4);  // MOVE.L 4(A7),D0
  vk::nz(d(0), 2);
  charge(16);
  wr8(kShadowIncrement, d8(0));
  vk::nz(d8(0), 0);
  charge(16);
  set_d16(0, d16(0) & 0x8FFF);
  vk::nz(d16(0), 1);
  charge(8);
  set_d16(0, d16(0) | 0x8F00);
  vk::nz(d16(0), 1);
  charge(8);
  wr16(vk::kVdpCtrl, d16(0));
  vk::nz(d16(0), 1);
  charge(16);
  rts();
}

}  // namespace game
