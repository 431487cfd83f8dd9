/*
 * Checks the production game record kGameSpec: its fixed title, sizes, crop and menu values, and
 * the slots it leaves unset. It also checks that its reset, VBlank and HBlank entry thunks run
 * whatever the installed dispatch table maps to their addresses.
 */
#include "game/spec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/engine/engine_harness.h"

namespace {

// Order in which the dispatched routines ran.
std::vector<u32> ran;
void at_200() { ran.push_back(0x200); }
void at_32e() { ran.push_back(0x32E); }
void at_33c() { ran.push_back(0x33C); }

TEST(GameSpec, ProductionValues) {
  const GameSpec& s = kGameSpec;
  EXPECT_STREQ(s.title, "Dravo the Moth (Bootleg)");
  EXPECT_STREQ(s.short_name, "DRAVO");
  EXPECT_EQ(s.rom_size, 0x100000u);
  EXPECT_EQ(s.rom_crc32, u32(QVL_ROM_CRC32));
  EXPECT_EQ(s.floor_default, 1u);
  EXPECT_EQ(s.side_crop_columns, 8u);
  // The middles of the menu items' lines of words.
  EXPECT_EQ(s.mouse_menu_rows_320[0], 164u);
  EXPECT_EQ(s.mouse_menu_rows_320[1], 180u);
  EXPECT_EQ(s.mouse_menu_rows_256[0], 68u);
  EXPECT_EQ(s.mouse_menu_rows_256[1], 84u);
  EXPECT_EQ(s.mouse_menu_rows_256[2], 100u);
  // The slots this build leaves at their built-in behaviour.
  EXPECT_EQ(s.irq_stack_top, 0u);
  EXPECT_EQ(s.main_stack_top, 0u);
  EXPECT_EQ(s.game_mode_addr, 0u);
  EXPECT_EQ(s.widescreen_supported, 0);
  EXPECT_EQ(s.widescreen_renderer, nullptr);
  EXPECT_EQ(s.park_predicate, nullptr);
  EXPECT_EQ(s.dispatch_miss_hook, nullptr);
  EXPECT_EQ(s.cycle_divisor_hook, nullptr);
  EXPECT_EQ(s.restart_pc, 0u);
  EXPECT_EQ(s.game_section_save, nullptr);
}

// Three entries and a zero terminator. The thunks must reach 0x200 for reset, 0x33C for VBlank and
// 0x32E for HBlank, which the order in ran shows.
TEST(GameSpec, EntryThunksDispatchByAddress) {
  const DispatchEntry table[] = {
      {0x000200, 0, &at_200}, {0x00032E, 0, &at_32e}, {0x00033C, 0, &at_33c}, {0, 0, nullptr}};
  eh::start(nullptr, table, 3);
  ran.clear();
  kGameSpec.reset_entry();
  kGameSpec.vblank_entry();
  kGameSpec.hblank_entry();
  EXPECT_EQ(ran, (std::vector<u32>{0x200, 0x33C, 0x32E}));
  // Remove the table so later tests start without it.
  dispatch_install_table(nullptr, 0);
}

}  // namespace
