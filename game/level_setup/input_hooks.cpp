// The InputHook routines of the front-end screens and of the pause. pads_poll
// calls them from the VBlank handler with (pad number, changed bits, new
// button word); both read only the new button word.
#include "game/kit/gen.h"
#include "game/level_setup/graphics_and_hooks.h"
#include "game/ram.h"
#include "game/system/video_kit.h"

namespace game {

using namespace gen;

namespace {

// BTST #bit,Dn; BEQ: true when the button is held.
inline bool held(int reg, u32 bit) {
  btst(d(reg), bit);
  charge(10);
  charge(10);
  return cc_ne();
}

// ADDQ.L/SUBQ.L #1,abs.l
inline void step_variable(u32 address, bool up) {
  const u32 v = rd32(address);
  wr32(address, up ? add(kL, v, 1) : sub(kL, v, 1));
  charge(28);
}

// MOVEQ #code,D0; MOVE.L D0,ScreenExitCode
inline void exit_code(u32 code) {
  move_d(0, kL, code);
  charge(4);
  wr32(ram::ScreenExitCode, d(0));
  vk::nz(d(0), kL);
  charge(20);
}

}  // namespace

void screen_input_hook() {
  d(0) = rd32(sp() + 12);  // MOVE.L 12(A7),D0
  vk::nz(d(0), kL);
  charge(16);
  move_d(1, kW, d16(0));
  charge(4);
  if (held(1, 0)) step_variable(ram::MenuCursor, false);  // Up
  if (held(1, 1)) step_variable(ram::MenuCursor, true);   // Down
  tst(d8(1), kB);                                         // Start: the byte's sign
  charge(4);
  charge(10);
  if (cc_mi()) exit_code(1);
  if (held(1, 3)) step_variable(ram::MenuValue, true);   // Right
  if (held(1, 2)) step_variable(ram::MenuValue, false);  // Left
  if (held(1, 5)) exit_code(5);                          // C
  rts();
}

// The button sequence that opens the level-select screen from the pause:
// each step is one button pressed kSequencePresses times, C, Up, C, Up. C
// and Up do nothing in the pause itself, and the pause's own button (Start)
// would end it.
namespace {
constexpr u32 kSequenceButtons[4] = {5, 0, 5, 0};  // C, Up, C, Up
constexpr u32 kSequencePresses = 3;
constexpr u32 kSequenceSites[4] = {0x00E97E, 0x00E9BA, 0x00E9F6, 0x00EA32};
constexpr u32 kSfxPlay = 0x0035E0;
constexpr u32 kSequenceEffect = 10;
}  // namespace

void sequence_input_hook() {
  s32 pushed = 0;
  vk::move_push(d(2));  // MOVE.L D2,-(A7)
  charge(12);
  d(0) = rd32(sp() + 16);  // MOVE.L 16(A7),D0
  vk::nz(d(0), kL);
  charge(16);
  move_d(2, kW, d16(0));
  charge(4);
  for (u32 k = 1; k <= 4; ++k) {
    if (!held(2, kSequenceButtons[k - 1])) continue;
    const u32 state = rd32(ram::ButtonSequenceState);
    if (k == 1) {
      tst(state, kL);  // TST.L ButtonSequenceState
      charge(20);
    } else {
      move_d(0, kL, k - 1);  // MOVEQ #k-1,D0; CMP.L ButtonSequenceState,D0
      charge(4);
      cmp(kL, d(0), state);
      charge(22);
    }
    charge(10);
    if (cc_eq()) step_variable(ram::ButtonSequenceCount, true);
    move_d(0, kL, kSequencePresses);
    charge(4);
    cmp(kL, d(0), rd32(ram::ButtonSequenceCount));
    charge(22);
    charge(10);
    if (!cc_eq()) continue;
    wr32(ram::ButtonSequenceCount, 0);  // CLR.L
    vk::nz(0, kL);
    charge(28);
    wr32(ram::ButtonSequenceState, k);  // MOVE.L #k,ButtonSequenceState
    vk::nz(k, kL);
    charge(28);
    vk::pea(kSequenceEffect);  // PEA $000A.W
    charge(16);
    pushed += 4;
    const u32 site = kSequenceSites[k - 1];
    GEN_CALL(site, site + 6, kSfxPlay, nullptr, 20);
    sp() += 4;  // ADDQ.L #4,A7
    charge(8);
  }
  d(2) = pop32();  // MOVE.L (A7)+,D2
  vk::nz(d(2), kL);
  charge(12);
  rts(-pushed);
}

}  // namespace game
