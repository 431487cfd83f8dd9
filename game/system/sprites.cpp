// The sprite list: a work-RAM copy of the VDP sprite attribute table that the
// game fills entry by entry and uploads to $BC00 in one pass.
#include "game/system/routines.h"
#include "game/system/video_kit.h"
#include "runtime/bus/bus_access.h"

namespace game {

using namespace gen;

namespace {

constexpr u32 kList = 0xFF035A;
constexpr u32 kListEntries = 80;
constexpr u32 kListLastEntry = kList + 8 * (kListEntries - 1);  // $FF05D2
constexpr u32 kNext = 0xFF05DA;
constexpr u32 kCount = 0xFF0330;

// MOVEA.L SpriteListNext,A0
inline void load_next() {
  a(0) = rd32(kNext);
  charge(20);
}
// ADDQ.L #2,SpriteListNext: read, add, write back as a long.
inline void advance_next() {
  const u32 v = rd32(kNext);
  wr32(kNext, vk::add(v, 2, 2));
  charge(28);
}

}  // namespace

void sprite_list_reset() {
  for (u32 w = 0; w < 4; ++w) {  // CLR.W of the four words of entry 0
    wr16(kList + 2 * w, 0);
    vk::nz(0, 1);
    charge(20);
  }
  wr16(kCount, 1);
  vk::nz(1, 1);
  charge(20);
  rts();
}

void sprite_list_add() {
  push_move(d(3));
  charge(12);
  push_move(d(2));
  charge(12);
  d(0) = rd32(sp() + 20);  // size
  vk::nz(d(0), 2);
  charge(16);
  a(1) = rd32(sp() + 24);  // tile word
  charge(16);
  d(1) = rd32(sp() + 28);  // link
  vk::nz(d(1), 2);
  charge(16);
  // Only the low words of x and y are used: MOVE.W from the argument's low
  // half, which leaves the high words of D2 and D3 (restored below) alone.
  set_d16(2, rd16(sp() + 14));  // x
  vk::nz(d16(2), 1);
  charge(12);
  load_next();
  set_d16(3, rd16(sp() + 18));  // y
  vk::nz(d16(3), 1);
  charge(12);

  // The list holds 80 entries and its own write pointer follows them: an
  // add whose pointer is not on one of the 80 entries (the list is full, or
  // the pointer lies elsewhere) writes nothing, so neither the pointer nor
  // the RAM past it is overwritten. The count never passes 80: after a reset
  // it includes the blank entry that the first add overwrites, so it can
  // reach its cap while the last entry is still free. The pointer is the one
  // already in A0; the count is read by the ADDQ's own bus cycle.
  const u32 at = a(0) & 0xFFFFFFu;
  if (at >= kList && at <= kListLastEntry) {
    set_d16(3, vk::add(d16(3), 128, 1));  // word 0: y + 128
    charge(8);
    wr16(a(0), d16(3));
    vk::nz(d16(3), 1);
    charge(8);
    advance_next();

    d(0) = vk::shift(kShiftLsl, d(0), 8, 2);  // word 1: size, link
    charge(24);
    d(0) &= 0xFF00;
    vk::nz(d(0), 2);
    charge(16);
    set_d16(1, d16(1) & 0x00FF);  // ANDI.W: the link's high word stays
    vk::nz(d16(1), 1);
    charge(8);
    load_next();
    set_d16(1, d16(1) | d16(0));
    vk::nz(d16(1), 1);
    charge(4);
    wr16(a(0), d16(1));
    vk::nz(d16(1), 1);
    charge(8);
    advance_next();

    load_next();  // word 2: the tile word
    wr16(a(0), a(1));
    vk::nz(a(1), 1);
    charge(8);
    advance_next();

    load_next();  // word 3: x + 128
    set_d16(2, vk::add(d16(2), 128, 1));
    charge(8);
    wr16(a(0), d16(2));
    vk::nz(d16(2), 1);
    charge(8);
    advance_next();

    const u32 count = rd16(kCount);  // ADDQ.W #1,SpriteListCount
    const u32 raised = vk::add(count, 1, 1);
    if (count < kListEntries) wr16(kCount, raised);
    charge(20);
  }

  vk::pop_move(2);
  charge(12);
  vk::pop_move(3);
  charge(12);
  rts();
}

void sprite_list_flush() {
  vk::nz(rd16(kCount), 1);  // TST.W SpriteListCount
  charge(16);
  charge(10);  // BEQ to the RTS
  if (cc_eq()) {
    rts();
    return;
  }
  vk::pea(2);
  charge(16);
  GEN_CALL(0x001DD6, 0x001DDC, 0x00116C, set_auto_increment, 20);
  a(1) = vk::kVdpData;
  charge(12);
  wr32(vk::kVdpCtrl, 0x7C000002);  // VRAM write at $BC00
  vk::nz(0x7C000002, 2);
  charge(28);
  wr32(kNext, kList);
  vk::nz(kList, 2);
  charge(28);
  sp() += 4;
  charge(8);
  set_d16(0, rd16(kCount));
  vk::nz(d16(0), 1);
  charge(16);
  set_d16(0, vk::sub(d16(0), 1, 1));
  charge(4);
  vk::cmp(d16(0), 0xFFFF, 1);  // CMPI.W #-1,D0
  charge(8);
  charge(10);  // BEQ past the loop
  if (!cc_eq()) {
    do {
      for (int w = 0; w < 4; ++w) {
        load_next();
        advance_next();
        const u32 v = rd16(a(0));  // MOVE.W (A0),(A1)
        wr16(a(1), v);
        vk::nz(v, 1);
        charge(12);
      }
      charge(10);  // DBF D0
    } while (dbf(0));
  }
  wr32(kNext, kList);
  vk::nz(kList, 2);
  charge(28);
  wr16(kCount, 0);  // CLR.W
  vk::nz(0, 1);
  charge(20);
  rts();
}

}  // namespace game
