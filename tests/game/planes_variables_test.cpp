// clear_planes and reset_game_variables: what they write, what they charge,
// and their interpreted versions.
#include <gtest/gtest.h>

#include <vector>

#include "game/kit/gen.h"
#include "game/level_setup/graphics_and_hooks.h"
#include "game/system/routines.h"
#include "game/ram.h"
#include "runtime/bus/machine.h"
#include "runtime/engine/scheduler.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/game/support/diff_harness.h"

namespace {

u32 g_calls[5];
void count_put_tile() { ++g_calls[0]; }
void count_hscroll() { ++g_calls[3]; }
void count_vscroll() { ++g_calls[4]; }

// Callees that count their calls and charge nothing.
void load_counting() {
  u32 n = 0;
  const DispatchEntry* t = dh::production_with({{0x001F5A, 0, &count_put_tile},
                                                {0x00129C, 0, &count_hscroll},
                                                {0x0012E4, 0, &count_vscroll}},
                                               &n);
  dh::load(fg::image(), t, n);
  for (u32& c : g_calls) c = 0;
}

u16 vram16(u32 a) { return u16(g_machine.vdp.vram[a] << 8 | g_machine.vdp.vram[a + 1]); }

// The plane loop's rows charge 40 cycles of their own (SUBA.L, MOVEQ, ADDQ.L,
// MOVEQ, CMP.L, BGE: the forms that fit the call sites), not 44.
constexpr u32 kClearPlanesCycles = 68 + 29 * (41 * 222 + 40) + 8 + 6 * 154 + 446;

TEST(ClearPlanes, ChargesItsOwnInstructions) {
  // The sprite calls are static: they run the real routines, whose own
  // charges are measured alone and taken off.
  dh::load(fg::image());
  dh::set_ram32(0xFF05DA, 0xFF035A);
  u32 sprite_cycles = 0;
  const u64 sprites_before = insn_count();
  for (u32 n = 0; n < 6; ++n) {
    dh::push_args({0, 0, 0, 0x4000, n});
    sprite_cycles += dh::run_native(&game::sprite_list_add);
    gen::sp() += 24;
  }
  sprite_cycles += dh::run_native(&game::sprite_list_flush);
  const u64 sprite_instructions = insn_count() - sprites_before;

  load_counting();
  dh::set_ram32(0xFF05DA, 0xFF035A);
  const u64 before = insn_count();
  EXPECT_EQ(dh::run_native(&game::clear_planes) - sprite_cycles, kClearPlanesCycles);
  EXPECT_EQ(kClearPlanesCycles, 266564u);
  EXPECT_EQ(insn_count() - before - sprite_instructions, 22866u);
  EXPECT_EQ(g_calls[0], 2u * 41 * 29);
  EXPECT_EQ(g_calls[3], 2u);
  EXPECT_EQ(g_calls[4], 2u);
  EXPECT_EQ(gen::sp(), dh::kStackTop - 4);
}

TEST(ClearPlanes, BlanksTheVisibleCellsOfBothPlanesAndEndsTheSpriteChain) {
  dh::load(fg::image());
  dh::set_ram16(0xFF0356, 64);  // PlaneSize: 64 cells a row
  for (u32 a = 0xC000; a < 0x10000; a += 2) {
    g_machine.vdp.vram[a] = 0x12;
    g_machine.vdp.vram[a + 1] = 0x34;
  }
  // One sprite already pending: the six follow it.
  dh::set_ram16(0xFF0330, 1);
  dh::set_ram32(0xFF05DA, 0xFF0362);
  const u32 d2 = 0x11111111, d4 = 0x44444444;
  gen::d(2) = d2;
  gen::d(4) = d4;
  gen::a(3) = 0x33333333;
  const dh::Outcome o = dh::run(0x00DC94, &game::clear_planes);
  EXPECT_EQ(o.difference, "");
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 64; ++x) {
      const bool inside = x <= 40 && y <= 28;
      EXPECT_EQ(vram16(0xC000 + 2 * (x + 64 * y)), inside ? 0x0000 : 0x1234) << x << "," << y;
      EXPECT_EQ(vram16(0xE000 + 2 * (x + 64 * y)), inside ? 0x4000 : 0x1234) << x << "," << y;
    }
  // Seven entries uploaded (the pending one first), the list emptied.
  EXPECT_EQ(dh::ram16(0xFF0330), 0u);
  for (u32 n = 0; n < 6; ++n) {
    const u32 e = 0xBC00 + 8 * (n + 1);
    EXPECT_EQ(vram16(e), 128u);
    EXPECT_EQ(vram16(e + 2), n);  // size 0, link n
    EXPECT_EQ(vram16(e + 4), 0x4000u);
    EXPECT_EQ(vram16(e + 6), 128u);
  }
  EXPECT_EQ(g_machine.vdp.vsram[0], 0u);
  EXPECT_EQ(g_machine.vdp.vsram[1], 0u);
  EXPECT_EQ(gen::d(2), d2);
  EXPECT_EQ(gen::d(4), d4);
  EXPECT_EQ(gen::a(3), 0x33333333u);
}

TEST(ClearPlanes, OtherPlaneWidthsUseTheirStride) {
  dh::load(fg::image());
  dh::set_ram32(0xFF05DA, 0xFF035A);  // the sprite list as after its reset
  dh::set_ram16(0xFF0356, 32);
  for (u32 a = 0xC000; a < 0xE000; a += 2) g_machine.vdp.vram[a + 1] = 0x77;
  EXPECT_EQ(dh::run(0x00DC94, &game::clear_planes).difference, "");
  // The last cell written is (40, 28) at a 32-cell stride; what a 64-cell
  // stride would have reached stays.
  EXPECT_EQ(vram16(0xC000 + 2 * (40 + 32 * 28)), 0u);
  EXPECT_EQ(vram16(0xC000 + 2 * (41 + 32 * 28)), 0x0077u);
  EXPECT_EQ(vram16(0xC000 + 2 * (64 * 20)), 0x0077u);
}

TEST(ResetGameVariables, PlayersAndDefaults) {
  struct Case {
    u32 mode;
    u32 cycles, instructions;
    u32 count, pad0, form0, pad1, form1;
  };
  constexpr u32 kKeep = 0x5A5A5A5A;
  const Case cases[] = {
      {0, 178, 12, 1, 1, kKeep, kKeep, kKeep},
      {1, 274, 18, 2, 1, 0, 2, 1},
      {2, 134, 9, kKeep, kKeep, kKeep, kKeep, kKeep},
      {0xFFFFFFFF, 134, 9, kKeep, kKeep, kKeep, kKeep, kKeep},
  };
  for (const Case& c : cases) {
    for (bool interpreted : {false, true}) {
      dh::load(fg::image());
      for (u32 a = 0xFF87C6; a < 0xFF87C6 + 288; a += 4) dh::set_ram32(a, kKeep);
      dh::set_ram32(ram::PlayerCount, kKeep);
      dh::set_ram32(ram::PlayerMode, c.mode);
      const u64 before = insn_count();
      if (interpreted) {
        EXPECT_EQ(dh::run(0x00DD56, &game::reset_game_variables).difference, "") << c.mode;
      } else {
        EXPECT_EQ(dh::run_native(&game::reset_game_variables), c.cycles) << c.mode;
        EXPECT_EQ(insn_count() - before, c.instructions) << c.mode;
      }
      EXPECT_EQ(dh::ram32(ram::PlayerCount), c.count);
      EXPECT_EQ(dh::ram32(ram::player_slot(0, ram::slot::PadNumber)), c.pad0);
      EXPECT_EQ(dh::ram32(ram::player_slot(0, ram::slot::Form)), c.form0);
      EXPECT_EQ(dh::ram32(ram::player_slot(1, ram::slot::PadNumber)), c.pad1);
      EXPECT_EQ(dh::ram32(ram::player_slot(1, ram::slot::Form)), c.form1);
      EXPECT_EQ(dh::ram32(ram::player_slot(0, ram::slot::Counter)), 2u);
      EXPECT_EQ(dh::ram32(ram::player_slot(0, ram::slot::Field132)), 0u);
      // Slot 1's counter and +132 are never written.
      EXPECT_EQ(dh::ram32(ram::player_slot(1, ram::slot::Counter)), kKeep);
      EXPECT_EQ(dh::ram32(ram::player_slot(1, ram::slot::Field132)), kKeep);
      EXPECT_EQ(gen::d(0), 2u);
    }
  }
}

}  // namespace
