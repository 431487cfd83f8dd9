// clear_planes blanks what a new screen or level is drawn over;
// reset_game_variables sets up the players of a new game.
#include "game/kit/gen.h"
#include "game/level_setup/graphics_and_hooks.h"
#include "game/ram.h"
#include "game/system/routines.h"
#include "game/system/video_kit.h"

namespace game {

using namespace gen;
using vk::A;
using vk::D;

namespace {

constexpr u32 kSaved = D(2) | D(3) | D(4) | A(2) | A(3);
constexpr u32 kPutTile = 0x001F5A;
constexpr u32 kSetHscroll = 0x00129C;
constexpr u32 kSetVscroll = 0x0012E4;
constexpr u32 kLastColumn = 40;
constexpr u32 kLastRow = 28;
constexpr u32 kLastSprite = 5;

// MOVE.W Dn/An,-(A7); CLR.W -(A7): a word value pushed as a zero-extended long.
inline void push_word_as_long(u32 v) {
  sp() -= 2;
  wr16(sp(), v);
  vk::nz(v & 0xFFFF, kW);
  charge(8);
  sp() -= 2;
  wr16(sp(), 0);
  vk::nz(0, kW);
  charge(14);
}

// MOVEQ #bound,D0; CMP.L Rn,D0; Bcc: true while bound >= value (signed).
inline bool counter_at_most(u32 value, u32 bound) {
  move_d(0, kL, bound);
  charge(4);
  cmp(kL, d(0), value);
  charge(6);
  charge(10);
  return cc_ge();
}

// Three scroll arguments (plane, 0, 0): CLR.L -(A7) twice, MOVE.L #plane,-(A7).
inline void push_scroll_args(u32 plane) {
  vk::clr_push();
  charge(22);
  vk::clr_push();
  charge(22);
  vk::move_push(plane);
  charge(20);
}

}  // namespace

void clear_planes() {
  s32 pushed = 0;
  vk::movem_push(kSaved);
  charge(48);
  move_d(4, kL, 0);
  charge(4);
  a(3) = kPutTile;
  charge(12);
  move_d(3, kL, 0);
  charge(4);

  do {
    a(2) = 0;  // SUBA.L A2,A2
    charge(8);
    move_d(2, kL, 0);
    charge(4);
    do {
      move_d(2, kW, d16(4));
      charge(4);
      move_d(3, kW, a(2) & 0xFFFF);
      charge(4);
      vk::move_push(d(2));
      charge(12);
      vk::move_push(d(3));
      charge(12);
      vk::clr_push();
      charge(22);
      vk::move_push(0xC000);
      charge(20);
      pushed += 16;
      GEN_CALL_DYNAMIC(0x00DCB6, 0x00DCB8, a(3), 16);
      push_word_as_long(d(4));
      push_word_as_long(a(2));
      vk::pea(0x4000);
      charge(16);
      vk::move_push(0xE000);
      charge(20);
      pushed += 16;
      GEN_CALL_DYNAMIC(0x00DCCA, 0x00DCCC, a(3), 16);
      sp() += 32;
      charge(8);
      a(2) += 1;  // ADDQ.W #1,A2 (the whole register, no flags)
      charge(8);
    } while (counter_at_most(a(2), kLastColumn));
    d(4) = add(kL, d(4), 1);
    charge(8);
  } while (counter_at_most(d(4), kLastRow));

  // Six sprites at the top-left corner, the first ending the chain.
  move_d(4, kL, 0);
  charge(4);
  move_d(2, kL, 0);
  charge(4);
  do {
    move_d(2, kB, d8(4));
    charge(4);
    vk::move_push(d(2));
    charge(12);
    vk::pea(0x4000);
    charge(16);
    for (int i = 0; i < 3; ++i) {
      vk::clr_push();
      charge(22);
    }
    pushed += 20;
    GEN_CALL(0x00DCF4, 0x00DCFA, 0x001C6C, sprite_list_add, 20);
    sp() += 20;
    charge(8);
    d(4) = add(kL, d(4), 1);
    charge(8);
  } while (counter_at_most(d(4), kLastSprite));
  GEN_CALL(0x00DD06, 0x00DD0C, 0x001DC8, sprite_list_flush, 20);

  // Scroll entry 0 of both planes, horizontal and vertical.
  push_scroll_args(0xE000);
  a(2) = kSetHscroll;
  charge(12);
  GEN_CALL_DYNAMIC(0x00DD1C, 0x00DD1E, a(2), 16);
  push_scroll_args(0xE000);
  a(3) = kSetVscroll;
  charge(12);
  GEN_CALL_DYNAMIC(0x00DD2E, 0x00DD30, a(3), 16);
  push_scroll_args(0xC000);
  GEN_CALL_DYNAMIC(0x00DD3A, 0x00DD3C, a(2), 16);
  sp() += 32;
  charge(8);
  wr32(sp(), 0);  // CLR.L (A7): the last argument of the next call
  vk::nz(0, kL);
  charge(20);
  vk::clr_push();
  charge(22);
  vk::move_push(0xC000);
  charge(20);
  pushed += 36 + 8;
  GEN_CALL_DYNAMIC(0x00DD4A, 0x00DD4C, a(3), 16);
  sp() += 12;
  charge(8);
  vk::movem_pop(kSaved);
  charge(52);
  rts(-pushed);
}

void reset_game_variables() {
  constexpr u32 kSlot0Pad = ram::player_slot(0, ram::slot::PadNumber);
  constexpr u32 kSlot0Form = ram::player_slot(0, ram::slot::Form);
  constexpr u32 kSlot0Counter = ram::player_slot(0, ram::slot::Counter);
  constexpr u32 kSlot0Field132 = ram::player_slot(0, ram::slot::Field132);
  constexpr u32 kSlot1Pad = ram::player_slot(1, ram::slot::PadNumber);
  constexpr u32 kSlot1Form = ram::player_slot(1, ram::slot::Form);
  // MOVE.L D0,abs.l
  auto store = [](u32 address) {
    wr32(address, d(0));
    vk::nz(d(0), kL);
    charge(20);
  };
  // CLR.L abs.l (a write only)
  auto clear = [](u32 address) {
    wr32(address, 0);
    vk::nz(0, kL);
    charge(28);
  };
  // MOVE.B #v,D0
  auto byte_to_d0 = [](u32 v) {
    move_d(0, kB, v);
    charge(8);
  };

  tst(rd32(ram::PlayerMode), kL);
  charge(20);
  charge(10);
  if (cc_eq()) {
    move_d(0, kL, 1);
    charge(4);
    store(ram::PlayerCount);
    store(kSlot0Pad);
  }
  move_d(0, kL, 1);
  charge(4);
  cmp(kL, d(0), rd32(ram::PlayerMode));
  charge(22);
  charge(10);
  if (cc_eq()) {
    byte_to_d0(2);
    store(ram::PlayerCount);
    byte_to_d0(1);
    store(kSlot0Pad);
    clear(kSlot0Form);
    byte_to_d0(2);
    store(kSlot1Pad);
    byte_to_d0(1);
    store(kSlot1Form);
  }
  move_d(0, kL, 2);
  charge(4);
  store(kSlot0Counter);
  clear(kSlot0Field132);
  rts();
}

}  // namespace game
