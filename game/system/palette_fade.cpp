// One step of a palette fade: three 8.8 fixed-point levels per colour are
// advanced by their steps and the colour words written to CRAM.
#include "game/system/routines.h"
#include "game/system/video_kit.h"

namespace game {

using namespace gen;
using vk::A;
using vk::D;

namespace {

constexpr u32 kFadeBlue = 0xFF0028;
constexpr u32 kFadeGreen = 0xFF00A8;
constexpr u32 kFadeRed = 0xFF0128;
constexpr u32 kStepOffset = 0x180;  // each step array lies $180 above its level array
constexpr u32 kFirst = 0xFF0328;
constexpr u32 kLast = 0xFF032A;
constexpr u32 kStepsLeft = 0xFF032C;
constexpr u32 kLastColourIndex = 63;

constexpr u32 kSaved = D(2) | D(3) | D(4) | D(5) | A(2) | A(3) | A(4) | A(5);

// MOVE.L D3,D0; ANDI.L #$FFFF,D0; ADD.L D0,D0: the colour's byte offset.
inline void colour_offset() {
  d(0) = d(3);
  vk::nz(d(0), 2);
  charge(4);
  d(0) &= 0xFFFF;
  vk::nz(d(0), 2);
  charge(16);
  d(0) = vk::add(d(0), d(0), 2);
  charge(8);
}

// One level: read it, read its step, write the sum back.
inline void advance_level(u32 levels) {
  colour_offset();
  a(0) = levels + d(0);  // LEA 0(An,D0.L),A0
  charge(12);
  set_d16(1, rd16(a(0)));
  vk::nz(d16(1), 1);
  charge(8);
  a(1) = levels + kStepOffset;  // LEA step array,A1
  charge(12);
  set_d16(1, vk::add(d16(1), rd16(a(1) + d(0)), 1));  // ADD.W 0(A1,D0.L),D1
  charge(14);
  wr16(a(0), d16(1));
  vk::nz(d16(1), 1);
  charge(8);
}

}  // namespace

void palette_fade_step() {
  vk::movem_push(kSaved);
  charge(8 + 8 * 8);
  d(0) = 0;
  vk::nz(0, 2);
  charge(4);
  vk::nz(rd16(kStepsLeft), 1);  // TST.W FadeStepsLeft
  charge(16);
  charge(10);  // BEQ to the exit
  if (!cc_eq()) {
    vk::pea(2);
    charge(16);
    GEN_CALL(0x0016B8, 0x0016BE, 0x00116C, set_auto_increment, 20);
    a(5) = vk::kVdpData;
    charge(12);

    // CRAM write command of the first colour.
    set_d16(0, rd16(kFirst));
    vk::nz(d16(0), 1);
    charge(16);
    d(0) = vk::add(d(0), d(0), 2);
    charge(8);
    d(0) &= 0x1FFFE;
    vk::nz(d(0), 2);
    charge(16);
    d(1) = d(0);
    vk::nz(d(1), 2);
    charge(4);
    set_d16(1, d16(1) & 0x3FFF);
    vk::nz(d16(1), 1);
    charge(8);
    set_d16(1, d16(1) | 0xC000);
    vk::nz(d16(1), 1);
    charge(8);
    swap_d(1);
    charge(4);
    set_d16(1, 0);
    vk::nz(0, 1);
    charge(4);
    d(2) = 14;
    vk::nz(14, 2);
    charge(4);
    set_d16(0, vk::shift(kShiftLsr, d16(0), 14, 1));
    charge(14);
    d(2) = 3;
    vk::nz(3, 2);
    charge(4);
    d(0) &= d(2);
    vk::nz(d(0), 2);
    charge(8);
    d(0) = vk::add(d(0), d(1), 2);
    charge(8);
    wr32(vk::kVdpCtrl, d(0));
    vk::nz(d(0), 2);
    charge(20);

    set_d16(3, rd16(kFirst));
    vk::nz(d16(3), 1);
    charge(16);
    sp() += 4;
    charge(8);
    vk::cmp(d16(3), rd16(kLast), 1);  // CMP.W FadeLastColour,D3
    charge(16);
    charge(10);  // BHI past the loop
    // The level and step arrays hold colours 0-63: a range reaching beyond
    // them would step the next array's words as levels and, with a last
    // colour of $FFFF, never end. Colours above 63 are left alone.
    if (!cc_hi() && d16(3) <= kLastColourIndex) {
      d(4) = 0;
      vk::nz(0, 2);
      charge(4);
      a(4) = kFadeBlue;
      charge(12);
      a(3) = kFadeGreen;
      charge(12);
      a(2) = kFadeRed;
      charge(12);
      set_d16(5, rd16(kLast));
      vk::nz(d16(5), 1);
      charge(16);
      for (;;) {
        advance_level(a(4));
        advance_level(a(3));
        advance_level(a(2));
        // Colour word from the high bytes of the three new levels.
        colour_offset();
        set_d8(2, rd8(a(4) + d(0)));  // MOVE.B 0(A4,D0.L),D2
        vk::nz(d8(2), 0);
        charge(14);
        d(1) = 9;
        vk::nz(9, 2);
        charge(4);
        set_d16(2, vk::shift(kShiftLsl, d16(2), 9, 1));
        charge(14);
        set_d16(2, d16(2) & 0x0E00);
        vk::nz(d16(2), 1);
        charge(8);
        set_d8(4, rd8(a(3) + d(0)));
        vk::nz(d8(4), 0);
        charge(14);
        set_d16(4, vk::shift(kShiftLsl, d16(4), 5, 1));
        charge(16);
        set_d16(4, d16(4) & 0x00E0);
        vk::nz(d16(4), 1);
        charge(8);
        set_d16(2, d16(2) | d16(4));
        vk::nz(d16(2), 1);
        charge(4);
        set_d8(4, rd8(a(2) + d(0)));
        vk::nz(d8(4), 0);
        charge(14);
        set_d16(4, vk::shift(kShiftLsl, d16(4), 1, 1));
        charge(8);
        set_d16(4, d16(4) & 0x000E);
        vk::nz(d16(4), 1);
        charge(8);
        set_d16(2, d16(2) | d16(4));
        vk::nz(d16(2), 1);
        charge(4);
        wr16(a(5), d16(2));
        vk::nz(d16(2), 1);
        charge(8);
        set_d16(3, vk::add(d16(3), 1, 1));  // ADDQ.W #1,D3
        charge(4);
        vk::cmp(d16(5), d16(3), 1);  // CMP.W D3,D5
        charge(4);
        charge(10);  // BCC: while the last colour is at or above i
        if (!cc_cc() || d16(3) > kLastColourIndex) break;
      }
    }
    const u32 left = rd16(kStepsLeft);  // SUBQ.W #1,FadeStepsLeft
    wr16(kStepsLeft, vk::sub(left, 1, 1));
    charge(20);
    d(0) = 1;
    vk::nz(1, 2);
    charge(4);
  }
  vk::movem_pop(kSaved);
  charge(12 + 8 * 8);
  rts();
}

}  // namespace game
