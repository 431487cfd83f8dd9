// The continue screen: a picture, the continues left and two answers under a
// bobbing pointer; Left/Right choose, Start confirms. No time-out.
#include "game/flow/flow_kit.h"
#include "game/flow/routines.h"
#include "game/system/video_kit.h"

namespace game {

using namespace fk;
using vk::A;
using vk::D;

namespace {

constexpr u32 kMenuValue = 0xFF73B0;
constexpr u32 kMenuCursor = 0xFF6014;
constexpr u32 kScreenExitCode = 0xFF87AA;
constexpr u32 kContinuesLeft = 0xFF6044;
constexpr u32 kSpriteSlotCounter = 0xFF73A4;

// A print_lines argument list on plane B: row, column, attribute 0, text.
inline void push_text(u32 text, u32 column, u32 row) {
  pea_w(row);
  pea_w(column);
  clr_push();
  pea_l(text);
  pea_l(0xE000);
}

// The pointer's x for the answer MenuValue selects, plus dx, zero-extended:
// MOVE.L MenuValue,D0; MULU.W #50,D0; ADD.W D6,D0; [ADDI.W/ADDQ.W]; ANDI.L.
inline void push_pointer_x(u32 dx) {
  load_d(0, kMenuValue);
  d(0) = mulu(d(0), 50);
  charge(58);
  set_d16(0, add(kW, d16(0), d16(6)));
  charge(4);
  if (dx == 32) {
    set_d16(0, add(kW, d16(0), 32));
    charge(8);
  } else if (dx) {
    set_d16(0, add(kW, d16(0), dx));
    charge(4);
  }
  d(0) = logic(kL, d(0) & 0xFFFF);
  charge(16);
  push_reg(d(0));
}

// The link of the second and third sprite: the counter's low byte, then the
// counter + 1.
inline void push_link() {
  moveq(0, 0);
  move_d(0, kB, rd8(kSpriteSlotCounter + 3));
  charge(16);
  push_reg(d(0));
  addq_abs(kSpriteSlotCounter, 1);
}

}  // namespace

// $00A76E
void continue_screen() {
  constexpr u32 kSaved = D(2) | D(3) | D(4) | D(5) | D(6) | D(7) | A(2);
  vk::movem_push(kSaved);
  charge(8 + 8 * 7);
  FK_JSR(0x00A772, 0x001100, &set_mode_40_cells);
  pea_l(0x00EA94);  // music_tick as the FrameHook
  FK_JSR(0x00A77E, 0x000552, &set_frame_hook);
  pea_l(0x034E4E);
  FK_JSR(0x00A78A, 0x00EA72, nullptr);  // start_song
  pea_w(1);
  FK_JSR(0x00A794, 0x00EF7E, nullptr);  // music_init
  FK_BSR(0x00A79A, 0x00DC18);           // blank_palettes
  FK_BSR(0x00A79E, 0x00DC94);           // clear_planes
  clr_push();
  pea_w(980);
  pea_w(16);
  pea_l(0x05A958);
  movea_imm(2, 0x001E90);
  FK_JSR_AN(0x00A7B8, 2);
  clr_push();
  pea_w(25);
  pea_w(1000);
  pea_l(0x05A618);
  FK_JSR_AN(0x00A7CA, 2);
  lea_sp(40);
  wr32(sp(), 0);  // CLR.L (A7): call 2's slot becomes the font's mode
  tst(0, kL);
  charge(20);
  pea_w(86);
  pea_w(1100);
  pea_l(0x059B38);
  FK_JSR_AN(0x00A7E0, 2);
  move_imm(0xFF73AC, 1100);
  moveq(0, 3);
  store_d(0xFF5F22, 0);
  pea_w(28);
  pea_w(35);
  clr_push();
  pea_w(2);
  pea_w(16);
  pea_l(0xC000);
  FK_JSR(0x00A80C, 0x002040, &put_tile_rect);
  lea_sp(36);
  move_to_top(1);
  pea_w(3);
  clr_push();
  pea_l(0x0B3F60);
  pea_l(0xE000);
  movea_imm(2, 0x003112);
  FK_JSR_AN(0x00A834, 2);
  push_text(0x0B3F6B, 3, 3);
  FK_JSR_AN(0x00A84C, 2);
  lea_sp(40);
  // The continues left: one text each for 2, 1 and 0.
  moveq(0, 2);
  cmp_abs(0, kContinuesLeft);
  if (!branch(cc_ne())) {
    push_text(0x0B3F78, 12, 1);
    FK_JSR_AN(0x00A872, 2);
    lea_sp(20);
  }
  moveq(0, 1);
  cmp_abs(0, kContinuesLeft);
  if (!branch(cc_ne())) {
    push_text(0x0B3F7B, 12, 1);
    FK_JSR(0x00A898, 0x003112, &print_lines);
    lea_sp(20);
  }
  tst_abs(kContinuesLeft);
  if (!branch(cc_ne())) {
    push_text(0x0B3F7E, 12, 1);
    FK_JSR(0x00A8C0, 0x003112, &print_lines);
    lea_sp(20);
  }
  push_text(0x0B3F81, 15, 26);
  movea_imm(2, 0x003112);
  FK_JSR_AN(0x00A8E6, 2);
  push_text(0x0B3F58, 21, 26);
  FK_JSR_AN(0x00A8FE, 2);
  lea_sp(36);
  moveq(6, 100);
  move_d(7, kL, 164);
  charge(12);
  moveq(4, 0);
  moveq(3, 0);
  clr_abs(kMenuCursor);
  clr_abs(kScreenExitCode);
  move_to_top(0x05A938);
  clr_push();
  a(2) = 0x001654;  // LEA $1654.W,A2
  charge(8);
  FK_JSR_AN(0x00A928, 2);
  pea_l(0x05A5F8);
  pea_w(2);
  FK_JSR_AN(0x00A934, 2);
  pea_l(0x059B18);
  pea_w(3);
  FK_JSR_AN(0x00A940, 2);
  lea_sp(24);
  moveq(5, 0);
  movea_imm(2, 0x001C6C);

  bool first_answer = false;
  for (;;) {
    pea_pc(0x00E870);
    FK_JSR(0x00A952, 0x002A70, &set_input_hook);
    addq_sp(4);
    // The answer brought into 0-1, and onto the second while no continue
    // is left.
    tst_abs(kMenuValue);
    if (!branch(cc_ge())) {
      moveq(0, 1);
      store_d(kMenuValue, 0);
    }
    moveq(0, 1);
    cmp_abs(0, kMenuValue);
    if (!branch(cc_ge())) clr_abs(kMenuValue);
    tst_abs(kContinuesLeft);
    if (!branch(cc_gt())) {
      moveq(0, 1);
      store_d(kMenuValue, 0);
    }
    // The bob: offset 0, 1, 2, 1 over 20 passes.
    d(3) = add(kL, d(3), 1);
    charge(8);
    moveq(0, 20);
    cmp(kL, d(3), d(0));
    charge(6);
    if (!branch(cc_lt())) moveq(3, 0);
    tst(d(3), kL);
    charge(4);
    if (!branch(cc_ne())) moveq(4, 0);
    moveq(0, 5);
    cmp(kL, d(0), d(3));
    charge(6);
    bool one = branch(cc_eq());
    if (!one) {
      moveq(0, 15);
      cmp(kL, d(0), d(3));
      charge(6);
      one = !branch(cc_ne());
    }
    if (one) moveq(4, 1);
    moveq(0, 10);
    cmp(kL, d(0), d(3));
    charge(6);
    if (!branch(cc_ne())) moveq(4, 2);
    // The pointer: three sprites.
    moveq(0, 2);
    store_d(kSpriteSlotCounter, 0);
    move_d(2, kW, d16(7));
    charge(4);
    set_d16(2, add(kW, d16(2), d16(4)));
    charge(4);
    move_d(5, kW, d16(2));
    charge(4);
    pea_w(1);
    pea_l(0xC3E8);
    pea_w(15);
    push_reg(d(5));
    push_pointer_x(0);
    FK_JSR_AN(0x00A9EE, 2);
    push_link();
    pea_l(0xC3F8);
    pea_w(3);
    push_reg(d(5));
    push_pointer_x(32);
    FK_JSR_AN(0x00AA2A, 2);
    lea_sp(40);
    set_d16(2, add(kW, d16(2), 32));  // ADDI.W #32,D2
    charge(8);
    push_link();
    pea_l(0xC3FD);
    pea_w(12);
    moveq(0, 0);
    move_d(0, kW, d16(2));
    charge(4);
    push_reg(d(0));
    push_pointer_x(8);
    FK_JSR_AN(0x00AA6C, 2);
    pea_w(1);
    FK_JSR(0x00AA72, 0x002DA4, &wait_frames);
    FK_JSR(0x00AA78, 0x001DC8, &sprite_list_flush);
    lea_sp(24);
    // Start on the first answer, or on the second.
    tst_abs(kMenuValue);
    if (!branch(cc_ne())) {
      moveq(0, 1);
      cmp_abs(0, kScreenExitCode);
      if (!branch(cc_ne())) {
        first_answer = true;
        break;
      }
    }
    moveq(0, 1);
    cmp_abs(0, kMenuValue);
    if (branch(cc_ne())) continue;
    cmp_abs(0, kScreenExitCode);
    if (branch(cc_ne())) continue;
    break;
  }
  if (first_answer) {
    // One continue used; the per-game values again and a cleared score.
    wr32(kContinuesLeft, sub(kL, rd32(kContinuesLeft), 1));
    charge(28);
    FK_BSR(0x00AA9A, 0x00DD56);  // reset_game_variables
    clr_abs(0xFF883E);
    clr_abs(0xFF99B2);
    branch(true);
  } else {
    moveq(0, -1);
    store_d(kContinuesLeft, 0);
    store_d(0xFF8802, 0);
  }
  FK_JSR(0x00AAD0, 0x0010E2, &set_mode_32_cells);
  clr_push();
  FK_JSR(0x00AAD8, 0x000552, &set_frame_hook);
  FK_BSR(0x00AADE, 0x00DC18);
  FK_BSR(0x00AAE2, 0x00DC94);
  addq_sp(4);
  vk::movem_pop(kSaved);
  charge(12 + 8 * 7);
  rts();
}

}  // namespace game
