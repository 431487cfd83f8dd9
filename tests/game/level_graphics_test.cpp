// The level's tiles and palettes: which uploads load_level_graphics makes
// for each form and level, what it charges, that the tiles land where the
// drawing routines expect them, and the two palette routines.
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

// A callee that only records its arguments and return address and charges
// nothing, so a run's cycles are the routine's own.
struct Seen {
  u32 ret;
  u32 arg[4];
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_seen;

void record_call() {
  Seen s{dh::ram32(gen::sp()), {}};
  for (u32 i = 0; i < 4; ++i) s.arg[i] = dh::ram32(gen::sp() + 4 + 4 * i);
  g_seen.push_back(s);
}

// The calls with only their first n arguments (the rest is other stack).
std::vector<Seen> first_args(std::vector<Seen> calls, u32 n) {
  for (Seen& c : calls)
    for (u32 i = n; i < 4; ++i) c.arg[i] = 0;
  return calls;
}

// The production table with load_tiles and load_palette_line recording.
void load_recording() {
  u32 n = 0;
  const DispatchEntry* t =
      dh::production_with({{0x001E90, 0, &record_call}, {0x001654, 0, &record_call}}, &n);
  dh::load(fg::image(), t, n);
  g_seen.clear();
}

void set_level(u32 form, u32 level, u32 result) {
  dh::set_ram32(ram::player_slot(0, ram::slot::Form), form);
  dh::set_ram32(ram::player_slot(1, ram::slot::Form), 2);  // only slot 0's form counts
  dh::set_ram32(ram::LevelNumber, level);
  dh::set_ram32(ram::LevelResult, result);
}

// The source of the tile in VRAM (0 if not a fixture tile) and its k.
u32 tile_source(u32 tile, u32* k) {
  u32 source = 0;
  if (!fg::tile_identify(&g_machine.vdp.vram[32 * tile], &source, k)) return 0;
  return source;
}

struct Up {
  u32 site;
  bool via_a2;
  u32 source, first, count;
};
Seen seen_of(const Up& u) { return {u.site + (u.via_a2 ? 2 : 6), {u.source, u.first, u.count, 0}}; }

// The uploads of the level graphics, typed from their tables.
const Up kForm[4] = {{0x00D4AA, false, 0x06E138, 0x3D4, 120},
                     {0x00D4E0, false, 0x06F058, 0x3D4, 121},
                     {0x00D516, false, 0x06FF78, 0x3D4, 95},
                     {0x00D54C, false, 0x070B58, 0x3D4, 108}};
const Up kCommon[7] = {{0x00D56C, true, 0x0718D8, 0x44D, 21}, {0x00D57E, true, 0x071B78, 0x462, 42},
                       {0x00D594, true, 0x0720B8, 0x48C, 21}, {0x00D5A6, true, 0x072358, 0x4A1, 90},
                       {0x00D5BC, true, 0x072E98, 0x4FB, 32}, {0x00D5CE, true, 0x073298, 0x51B, 36},
                       {0x00D5E4, true, 0x03F7F8, 0x53F, 52}};
const Up kLevel1[4] = {{0x00D6CC, true, 0x041898, 0x020, 588}, {0x00D6DE, true, 0x00F394, 0x130, 16},
                       {0x00D6F4, true, 0x00F594, 0x124, 12}, {0x00D706, true, 0x00FB94, 0x140, 8}};
const Up kLevel9[5] = {{0x00D99C, true, 0x016634, 0x020, 324}, {0x00D9AE, true, 0x011D94, 0x13C, 8},
                       {0x00D9C4, true, 0x00F594, 0x144, 12}, {0x00D9D6, true, 0x013194, 0x150, 20},
                       {0x00D9EC, true, 0x073718, 0x527, 8}};
const Up kLevel12[4] = {{0x00DBA0, true, 0x01DC14, 0x020, 216}, {0x00DBB2, true, 0x011D94, 0x0DC, 8},
                        {0x00DBC8, true, 0x00F594, 0x0E4, 12}, {0x00DBDA, true, 0x073918, 0x527, 8}};

TEST(LevelGraphics, UploadsInTheOrderOfTheTables) {
  struct Case {
    u32 form, level, result;
    std::vector<Up> uploads;
    u32 palette;
  };
  std::vector<Up> common(kCommon, kCommon + 7);
  auto cat = [](std::vector<Up> a, std::initializer_list<std::vector<Up>> rest) {
    for (const auto& r : rest) a.insert(a.end(), r.begin(), r.end());
    return a;
  };
  const std::vector<Case> cases = {
      {1, 1, 0, cat({kForm[1]}, {common, {kLevel1, kLevel1 + 4}}), 0x046218},
      {4, 9, 2,
       cat({}, {common, {{0x00D678, false, 0x040E18, 0x53F, 64}}, {kLevel9, kLevel9 + 5},
                {{0x00DA16, true, 0x046238, 0x020, 28}}}),
       0x0465B8},
      {0, 3, 1,
       cat({kForm[0]}, {common,
                        {{0x00D766, true, 0x0465D8, 0x020, 380}, {0x00D778, true, 0x010594, 0x16C, 12},
                         {0x00D78E, true, 0x00F594, 0x178, 12}, {0x00D7A0, true, 0x010794, 0x184, 24}}}),
       0x049558},
      {3, 12, 0,
       cat({kForm[3]}, {common, {{0x00D6A0, false, 0x041618, 0x53F, 20}}, {kLevel12, kLevel12 + 4}}),
       0x01F714},
      {2, 5, 0,
       cat({kForm[2]}, {common, {{0x00D608, true, 0x03FE98, 0x53F, 52}},
                        {{0x00D7FE, true, 0x04DF18, 0x020, 224}, {0x00D810, true, 0x011394, 0x0F4, 12}}}),
       0x04FB18},
      {0, 0, 2, cat({kForm[0]}, {common}), 0xDEAD0000},
      {0xFFFFFFFF, 13, 0, common, 0xDEAD0000},
  };
  for (const Case& c : cases) {
    load_recording();
    set_level(c.form, c.level, c.result);
    dh::set_ram32(ram::LevelPalette, 0xDEAD0000);
    dh::set_ram32(ram::CurrentSlot, 1);
    dh::run_native(&game::load_level_graphics);
    // The calls through A2 go by address, to the recording table; the static
    // ones go straight to load_tiles (their sites are checked in the image
    // and their effect below).
    std::vector<Seen> expect;
    for (const Up& u : c.uploads)
      if (u.via_a2) expect.push_back(seen_of(u));
    EXPECT_EQ(g_seen, expect) << "form " << c.form << " level " << c.level;
    for (const Up& u : c.uploads) {
      if (u.via_a2) continue;
      u32 k = 1;
      EXPECT_EQ(tile_source(u.first, &k), u.source) << std::hex << u.site;
      EXPECT_EQ(k, 0u);
    }
    if (c.form > 3) {
      EXPECT_EQ(g_machine.vdp.vram[32 * 0x3D4], 0u);
    }
    EXPECT_EQ(dh::ram32(ram::LevelPalette), c.palette) << c.level;
    EXPECT_EQ(dh::ram32(ram::CurrentSlot), 0u);
    EXPECT_EQ(gen::sp(), dh::kStackTop - 4);  // back at the return address
  }
}

// What one load_tiles call charges by itself (cycles, instructions).
struct Cost {
  u32 cycles;
  u64 instructions;
};
Cost load_tiles_cost(u32 source, u32 first, u32 count) {
  dh::load(fg::image());
  dh::push_args({source, first, count, 0});
  const u64 before = insn_count();
  const u32 cycles = dh::run_native(&game::load_tiles);
  return {cycles, insn_count() - before};
}

// The static uploads a set-up makes: the form's set and the enemy group's.
std::vector<Up> static_uploads(u32 form, u32 level) {
  std::vector<Up> out;
  if (form <= 3) out.push_back(kForm[form]);
  if (level == 6 || level == 7) out.push_back({0x00D62C, false, 0x040518, 0x53F, 20});
  if (level == 8) out.push_back({0x00D650, false, 0x040798, 0x53F, 52});
  if (level == 9 || level == 10) out.push_back({0x00D678, false, 0x040E18, 0x53F, 64});
  if (level == 11 || level == 12) out.push_back({0x00D6A0, false, 0x041618, 0x53F, 20});
  return out;
}

TEST(LevelGraphics, ChargesTheStatedTotals) {
  struct Case {
    u32 level, result, cycles, instructions;
  };
  // Form 0..3; a form outside them charges 102 cycles and 6 instructions less.
  const Case cases[] = {
      {1, 0, 2232, 165}, {2, 0, 2232, 165}, {3, 2, 2358, 172}, {4, 0, 2144, 160},
      {5, 2, 2270, 167}, {6, 0, 2334, 171}, {7, 2, 2460, 178}, {8, 0, 2334, 171},
      {9, 0, 2430, 177}, {10, 2, 2556, 184}, {11, 0, 2430, 177}, {12, 2, 2460, 178},
      {0, 0, 1782, 138}, {13, 2, 1782, 138},
  };
  for (const Case& c : cases) {
    for (u32 form : {0u, 1u, 2u, 3u, 4u}) {
      Cost callees{0, 0};
      for (const Up& u : static_uploads(form, c.level)) {
        const Cost one = load_tiles_cost(u.source, u.first, u.count);
        callees.cycles += one.cycles;
        callees.instructions += one.instructions;
      }
      load_recording();
      set_level(form, c.level, c.result);
      const u64 before = insn_count();
      // run_native charges the RTS too, as the routine's own.
      const u32 cycles = dh::run_native(&game::load_level_graphics) - callees.cycles;
      const u32 less = form > 3 ? 102 : 0;
      const u32 fewer = form > 3 ? 6 : 0;
      EXPECT_EQ(cycles, c.cycles - less) << "level " << c.level << " form " << form;
      EXPECT_EQ(insn_count() - before - callees.instructions, c.instructions - fewer)
          << "level " << c.level;
    }
  }
}

TEST(LevelGraphics, MatchesItsInterpretedVersion) {
  struct Case {
    u32 form, level, result;
  };
  const Case cases[] = {{0, 1, 0}, {1, 1, 2}, {2, 2, 0}, {3, 3, 2}, {0, 4, 0}, {1, 5, 2},
                        {2, 6, 0}, {3, 7, 2}, {0, 8, 2}, {1, 9, 0}, {2, 10, 2}, {3, 11, 0},
                        {0, 12, 2}, {5, 0, 0}, {0, 13, 2}};
  for (const Case& c : cases) {
    dh::load(fg::image());
    set_level(c.form, c.level, c.result);
    const dh::Outcome o = dh::run(0x00D48A, &game::load_level_graphics);
    EXPECT_EQ(o.difference, "") << "form " << c.form << " level " << c.level;
  }
}

TEST(LevelGraphics, TilesLandWhereTheDrawingRoutinesLookForThem) {
  dh::load(fg::image());
  set_level(0, 9, 2);
  dh::run_native(&game::load_level_graphics);
  struct Where {
    u32 tile, source, k;
  };
  const Where where[] = {
      {0x3D4, 0x06E138, 0},   {0x44B, 0x06E138, 119},  // the form-0 set
      {0x44D, 0x0718D8, 0},   {0x462, 0x071B78, 0},    // shots, player parts
      {0x4A1, 0x072358, 0},   {0x4FB, 0x072E98, 0},    // status bar, pickups
      {0x51B, 0x073298, 0},   {0x526, 0x073298, 11},   // platforms
      {0x527, 0x073718, 0},   {0x52E, 0x073718, 7},    // replaced for level 9
      {0x53F, 0x040E18, 0},   {0x57E, 0x040E18, 63},   // the enemy group of 9-10
      {0x020, 0x046238, 0},   {0x03B, 0x046238, 27},   // the sub-area over the background
      {0x03C, 0x016634, 28},  {0x13B, 0x016634, 283},  // the rest of level 9's background
      {0x13C, 0x011D94, 0},   {0x150, 0x013194, 0},    // animated groups
  };
  for (const Where& w : where) {
    u32 k = 0;
    EXPECT_EQ(tile_source(w.tile, &k), w.source) << std::hex << w.tile;
    EXPECT_EQ(k, w.k) << std::hex << w.tile;
  }
}

TEST(LevelPalettes, BlankAndPlayPalettes) {
  load_recording();
  const u32 blank_cycles = dh::run_native(&game::blank_palettes);
  EXPECT_EQ(blank_cycles, 274u);
  const std::vector<Seen> blank = {{0x00DC2A, {0, 0x074C08}}, {0x00DC36, {1, 0x074C08}},
                                   {0x00DC42, {2, 0x074C08}}, {0x00DC4E, {3, 0x074C08}}};
  EXPECT_EQ(first_args(g_seen, 2), blank);

  load_recording();
  dh::set_ram32(ram::LevelPalette, 0x0563D8);
  const u64 before = insn_count();
  EXPECT_EQ(dh::run_native(&game::load_level_palettes), 282u);
  EXPECT_EQ(insn_count() - before, 17u);
  const std::vector<Seen> play = {{0x00DC6A, {1, 0x06F038}}, {0x00DC74, {0, 0x0563D8}},
                                  {0x00DC80, {2, 0x03FE78}}, {0x00DC8C, {3, 0x059B18}}};
  EXPECT_EQ(first_args(g_seen, 2), play);

  // With the real load_palette_line: CRAM holds the palettes' colours.
  dh::load(fg::image());
  dh::set_ram32(ram::LevelPalette, 0x0465B8);
  dh::run_native(&game::load_level_palettes);
  const u32 lines[4] = {0x0465B8, 0x06F038, 0x03FE78, 0x059B18};
  for (u32 line = 0; line < 4; ++line)
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(g_machine.vdp.cram[16 * line + u32(i)], fg::palette_colour(lines[line], i)) << line;
}

TEST(LevelPalettes, MatchTheirInterpretedVersions) {
  for (u32 palette : {0x046218u, 0x0465B8u}) {
    dh::load(fg::image());
    dh::set_ram32(ram::LevelPalette, palette);
    EXPECT_EQ(dh::run(0x00DC56, &game::load_level_palettes).difference, "");
    dh::load(fg::image());
    EXPECT_EQ(dh::run(0x00DC18, &game::blank_palettes).difference, "");
  }
}

}  // namespace
