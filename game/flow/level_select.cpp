// The level-select screen reached from the pause: a text page and a level
// number changed by the game's own input hook (run by the floor), held at
// 1-12; when the screen ends the chosen level becomes the next one.
#include "game/flow/flow_kit.h"
#include "game/flow/routines.h"
#include "game/system/video_kit.h"

namespace game {

using namespace fk;
using vk::A;
using vk::D;

namespace {

constexpr u32 kLevelSelectValue = 0xFF5F2A;
constexpr u32 kLevelSelectRefresh = 0xFF602C;
constexpr u32 kScreenExitCode = 0xFF87AA;
constexpr u32 kLevelNumber = 0xFF9D12;

// A print on plane A: row, column, attribute 0, text, plane.
inline void push_print(u32 text, u32 column, u32 row) {
  pea_w(row);
  pea_w(column);
  clr_push();
  pea_l(text);
  pea_l(0xC000);
}

// MOVEQ #k,D0; CMP.L D3,D0
inline void cmp_k_d3(s32 k) {
  moveq(0, k);
  cmp(kL, d(0), d(3));
  charge(6);
}

}  // namespace

// $00AE3A
void level_select_screen() {
  constexpr u32 kSaved = D(2) | D(3) | A(2) | A(3) | A(4);
  sp() -= 8;  // SUBQ.L #8,A7: the local area
  charge(8);
  vk::movem_push(kSaved);
  charge(8 + 8 * 5);
  FK_JSR(0x00AE40, 0x001100, &set_mode_40_cells);
  FK_BSR(0x00AE46, 0x00DC18);  // blank_palettes
  FK_BSR(0x00AE4A, 0x00DC94);  // clear_planes
  // Both name tables filled, 29 rows of 41 cells.
  movea_imm(4, 0x001F5A);
  a(3) = 0;  // SUBA.L A3,A3
  charge(8);
  do {
    a(2) = 0;
    charge(8);
    do {
      push_reg(a(3));
      push_reg(a(2));
      clr_push();
      pea_l(0xC000);
      FK_JSR_AN(0x00AE6C, 4);
      push_reg(a(3));
      push_reg(a(2));
      pea_w(0x4000);
      pea_l(0xE000);
      FK_JSR_AN(0x00AE80, 4);
      lea_sp(32);
      a(2) += 1;
      charge(8);
      moveq(0, 40);
      cmp(kL, a(2), d(0));  // CMPA.L D0,A2
      charge(6);
    } while (branch(cc_le()));
    a(3) += 1;
    charge(8);
    moveq(0, 28);
    cmp(kL, a(3), d(0));
    charge(6);
  } while (branch(cc_le()));
  clr_push();
  pea_w(46);
  pea_w(112);
  pea_l(0x0365D8);
  movea_imm(2, 0x001E90);
  FK_JSR_AN(0x00AEAE, 2);
  clr_push();
  pea_w(0x56);
  pea_w(0x560);
  pea_l(0x059B38);
  FK_JSR_AN(0x00AEC0, 2);
  lea_sp(28);
  move_imm(0xFF73AC, 0x560);
  moveq(0, 3);
  store_d(0xFF5F22, 0);
  move_to_top(1);
  pea_w(14);
  clr_push();
  pea_l(0x0B4051);
  pea_l(0xC000);
  movea_imm(2, 0x002DC0);
  FK_JSR_AN(0x00AEF6, 2);
  push_print(0x0B405E, 1, 3);
  movea_imm(3, 0x003112);
  FK_JSR_AN(0x00AF14, 3);
  lea_sp(36);
  move_to_top(7);
  pea_w(2);
  clr_push();
  pea_l(0x0B40A6);
  pea_l(0xC000);
  FK_JSR_AN(0x00AF32, 3);
  push_print(0x0B40C8, 31, 23);
  FK_JSR_AN(0x00AF4A, 2);
  lea_sp(36);
  move_to_top(10);
  pea_w(10);
  clr_push();
  pea_l(0x0B40CF);
  pea_l(0xC000);
  FK_JSR_AN(0x00AF68, 2);
  {
    const u32 v = rd32(kLevelNumber);  // MOVE.L LevelNumber,LevelSelectValue
    wr32(kLevelSelectValue, v);
    tst(v, kL);
    charge(36);
  }
  pea_l(0x036B98);
  pea_w(2);
  movea_imm(2, 0x001654);
  FK_JSR_AN(0x00AF84, 2);
  pea_l(0x059B18);
  pea_w(3);
  FK_JSR_AN(0x00AF90, 2);
  lea_sp(36);
  clr_abs(kScreenExitCode);
  moveq(2, 22);
  d(2) = add(kL, d(2), sp());  // ADD.L A7,D2: the number's buffer
  charge(8);

  // No frame wait: the hook changes the value whenever the VBlank comes. The
  // value is read once per pass into D3 and held at 1-12; the number drawn
  // and the level chosen at the exit are that copy.
  do {
    pea_pc(0x00E8C4);  // level_select_input_hook
    FK_JSR(0x00AFA4, 0x002A70, nullptr);  // set_input_hook, by address
    addq_sp(4);
    load_d(3, kLevelSelectValue);
    cmp_k_d3(1);
    bool store = false;
    if (!branch(cc_le())) {
      moveq(3, 1);
      branch(true);
      store = true;
    } else {
      cmp_k_d3(12);
      if (!branch(cc_ge())) {
        moveq(3, 12);
        store = true;
      }
    }
    if (store) store_d(kLevelSelectValue, 3);
    moveq(0, 1);
    cmp_abs(0, kLevelSelectRefresh);
    if (!branch(cc_ne())) {
      clr_abs(kLevelSelectRefresh);
      push_print(0x0B40D8, 18, 10);
      FK_JSR(0x00AFF2, 0x002DC0, &print_text);
      lea_sp(20);
    }
    pea_w(1);
    push_reg(d(2));
    push_reg(d(3));
    FK_JSR(0x00B008, 0x000724, &number_to_text);
    pea_w(10);
    pea_w(19);
    clr_push();
    push_reg(d(2));
    pea_l(0xC000);
    FK_JSR(0x00B020, 0x002DC0, &print_text);
    lea_sp(32);
    moveq(0, 1);
    cmp_abs(0, kScreenExitCode);
  } while (branch(cc_ne()));

  // The level shown becomes the next: the flow adds one to LevelNumber.
  move_d(0, kL, d(3));
  charge(4);
  d(0) = sub(kL, d(0), 1);
  charge(8);
  store_d(kLevelNumber, 0);
  FK_BSR(0x00B044, 0x00DC18);
  FK_JSR(0x00B048, 0x0010E2, &set_mode_32_cells);
  clr_abs(0xFF8822);
  clr_abs(0xFF88B2);
  moveq(0, 1);
  store_d(0xFF601C, 0);
  pea_w(5);
  FK_JSR(0x00B066, 0x002DA4, &wait_frames);
  addq_sp(4);
  vk::movem_pop(kSaved);
  charge(12 + 8 * 5);
  addq_sp(8);
  rts();
}

}  // namespace game
