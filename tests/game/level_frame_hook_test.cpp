// The frame hook of play: the hand-over of scroll, sprite list and plane-B
// requests from the play loop, the music, the animated level tiles and the
// refill of a player slot. Against its 68000 version in the fixture game, with
// the path sums of every step, and once through the real VBlank interrupt.
#include <gtest/gtest.h>

#include <vector>

#include "game/kit/gen.h"
#include "game/level_setup/frame_hooks.h"
#include "game/ram.h"
#include "game/system/routines.h"
#include "runtime/bus/machine.h"
#include "runtime/engine/scheduler.h"
#include "runtime/engine/tick_types.h"
#include "tests/fixture_game/image/fixture_game.h"
#include "tests/fixture_game/image/frame_runner.h"
#include "tests/fixture_game/image/level_data.h"
#include "tests/game/support/diff_harness.h"

namespace {

constexpr u32 kHook = 0x00DDB4;
constexpr u32 kSetHscroll = 0x00129C;
constexpr u32 kSetVscroll = 0x0012E4;
constexpr u32 kSpriteListFlush = 0x001DC8;
constexpr u32 kLoadTiles = 0x001E90;
constexpr u32 kPutTile = 0x001F5A;
constexpr u32 kPutTileMapDma = 0x002226;
constexpr u32 kMusicFrameHook = 0x00E862;
constexpr u32 kExit = 52;  // register restore and RTS

// ---- Recording callees ----------------------------------------------------

// A callee that records whom it stands for, its return address and its first
// six arguments, and charges nothing, so a run's cycles are the hook's own.
struct Call {
  u32 target;
  u32 ret;
  u32 arg[6];
};
std::vector<Call> g_calls;

template <u32 kTarget>
void record() {
  Call c{kTarget, dh::ram32(gen::sp()), {}};
  for (u32 i = 0; i < 6; ++i) c.arg[i] = dh::ram32(gen::sp() + 4 + 4 * i);
  g_calls.push_back(c);
}

std::vector<Call> calls_to(u32 target) {
  std::vector<Call> out;
  for (const Call& c : g_calls)
    if (c.target == target) out.push_back(c);
  return out;
}

void load(bool recording) {
  if (!recording) {
    // The sound driver's frame steps stay the fixture's stand-ins on both
    // sides, so both logs see the same calls.
    u32 n = 0;
    const DispatchEntry* t = dh::production_without({0x00325E, 0x00EA94}, &n);
    dh::load(fg::image(), t, n);
  } else {
    u32 n = 0;
    const DispatchEntry* t = dh::production_with(
        {{kSetHscroll, 0, &record<kSetHscroll>},
         {kSetVscroll, 0, &record<kSetVscroll>},
         {kSpriteListFlush, 0, &record<kSpriteListFlush>},
         {kLoadTiles, 0, &record<kLoadTiles>},
         {kPutTile, 0, &record<kPutTile>},
         {kPutTileMapDma, 0, &record<kPutTileMapDma>},
         {kMusicFrameHook, 0, &record<kMusicFrameHook>}},
        &n);
    dh::load(fg::image(), t, n);
  }
  g_calls.clear();
}

// ---- Starting states ------------------------------------------------------

struct Start {
  u32 hold1 = 0, hold2 = 0;
  u32 redraw_h = 0, spawn_done = 0, redraw_v = 0, refresh = 0;
  u32 scroll_x = 300, last_x = 300, scroll_y = 40, last_y = 40;
  u32 flushed = 1;
  u32 level = 0;
  u32 counter = 0;  // TileAnimCounter before the call
  u32 slot = 0, refill = 0, form = 0;
};

void prepare(const Start& s, bool recording) {
  load(recording);
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x01010101u * u32(r + 2);
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF3000u + 0x40u * u32(r);
  dh::set_ram32(ram::VideoHold1, s.hold1);
  dh::set_ram32(ram::VideoHold2, s.hold2);
  dh::set_ram32(ram::PlaneRedrawH, s.redraw_h);
  dh::set_ram32(ram::ColumnSpawnDone, s.spawn_done);
  dh::set_ram32(ram::PlaneRedrawV, s.redraw_v);
  dh::set_ram32(ram::ScrollRefreshFlag, s.refresh);
  dh::set_ram32(ram::ScrollX, s.scroll_x);
  dh::set_ram32(ram::LastScrollX, s.last_x);
  dh::set_ram32(ram::ScrollY, s.scroll_y);
  dh::set_ram32(ram::LastScrollY, s.last_y);
  dh::set_ram32(ram::SpawnScrollX, 0x1234);
  dh::set_ram32(ram::SpawnScrollY, 0x5678);
  dh::set_ram32(ram::SpriteListFlushed, s.flushed);
  dh::set_ram32(ram::LevelNumber, s.level);
  dh::set_ram32(ram::TileAnimCounter, s.counter);
  dh::set_ram32(ram::CurrentSlot, s.slot);
  dh::set_ram32(ram::player_slot(s.slot, ram::slot::Refill), s.refill);
  dh::set_ram32(ram::player_slot(s.slot, ram::slot::Form), s.form);
  dh::set_ram32(ram::player_slot(s.slot, ram::slot::Health), 3);
  dh::set_ram32(ram::player_slot(s.slot, ram::slot::Field136), 0x99);
  // Two sprites waiting in the list, and a plane buffer worth drawing.
  dh::set_ram16(ram::SpriteCount, 2);
  for (u32 i = 0; i < 16; ++i) dh::set_ram8(ram::SpriteList + i, u8(0x30 + i));
  dh::set_ram32(ram::SpriteListWrite, ram::SpriteList + 16);
  for (u32 i = 0; i < 44 * 40; ++i) dh::set_ram16(ram::PlaneTileBuffer + 2 * i, u16(0x100 + i));
  dh::set_ram16(ram::PlaneSize, 64);
}

struct Measured {
  u32 cycles;
  u32 instructions;
};

Measured run_recorded(const Start& s) {
  prepare(s, true);
  const u64 before = insn_count();
  const u32 cycles = dh::run_native(&game::level_frame_hook);
  return {cycles, u32(insn_count() - before)};
}

// ---- Differential runs ------------------------------------------------------

TEST(LevelFrameHook, AgreesWithThe68000Version) {
  std::vector<Start> cases;
  auto add = [&](auto edit) {
    Start s;
    edit(s);
    cases.push_back(s);
  };
  add([](Start&) {});
  add([](Start& s) { s.hold1 = 1, s.redraw_h = 1, s.flushed = 0; });
  add([](Start& s) { s.hold2 = 1, s.redraw_v = 1; });
  add([](Start& s) { s.hold1 = 2, s.hold2 = u32(-1), s.redraw_h = 2; });
  add([](Start& s) { s.spawn_done = 1, s.flushed = 0, s.scroll_x = 310; });
  add([](Start& s) { s.refresh = 1, s.scroll_y = 41, s.scroll_x = 20; });
  add([](Start& s) { s.redraw_h = 1, s.scroll_x = 0x10005; });
  add([](Start& s) { s.redraw_v = 1, s.scroll_y = 0xFFF0; });
  add([](Start& s) { s.redraw_h = 1, s.redraw_v = 1, s.flushed = 0, s.scroll_x = 8; });
  for (u32 level : {1u, 2u, 3u, 5u, 6u, 8u, 10u, 11u, 12u, 13u})
    for (u32 counter : {14u, 29u, 44u, 59u, 60u})
      add([&](Start& s) { s.level = level, s.counter = counter; });
  for (u32 form : {0u, 1u, 2u, 3u, 4u})
    add([&](Start& s) { s.level = 4, s.refill = 3, s.form = form; });
  add([](Start& s) { s.slot = 1, s.refill = 3, s.form = 2, s.level = 9, s.counter = 29; });
  add([](Start& s) { s.refill = 4, s.form = 2; });
  for (const Start& s : cases) {
    prepare(s, false);
    const dh::Outcome o = dh::run(kHook, &game::level_frame_hook);
    EXPECT_EQ(o.difference, "") << "level " << s.level << " counter " << s.counter;
    EXPECT_EQ(o.interp_exit_pc, dh::kReturnAddress);
  }
}

// ---- The fixed part -----------------------------------------------------------

// The charges of the fixed part, step by step as the hook's description
// gives them: entry 64, each hold test 32, each request test 32, the scroll
// refresh 176 plus 144 per changed axis, the sprite step 30 or 74, each
// redraw step 36 or 356, the call of the music 18.
u32 fixed_part(const Start& s) {
  u32 c = 64 + 32;
  if (s.hold1 == 1) return c + 18;
  c += 32;
  if (s.hold2 == 1) return c + 18;
  const u32 flags[4] = {s.redraw_h, s.spawn_done, s.redraw_v, s.refresh};
  bool refresh = false;
  for (u32 f : flags) {
    c += 32;
    if (f == 1) {
      refresh = true;
      break;
    }
  }
  if (refresh) c += 176 + (s.scroll_x != s.last_x ? 144 : 0) + (s.scroll_y != s.last_y ? 144 : 0);
  c += s.flushed == 0 ? 74 : 30;
  c += s.redraw_h == 1 ? 356 : 36;
  c += s.redraw_v == 1 ? 356 : 36;
  return c + 18;
}

TEST(LevelFrameHook, FixedPartPathSums) {
  // Outside the levels the animated step is its bare 448 cycles.
  constexpr u32 kStretch = 448;
  struct Case {
    const char* name;
    Start start;
    u32 stated;  // the figure the description states, 0 when it states none
  };
  std::vector<Case> cases = {
      {"hold 1", {}, 114},
      {"hold 2", {}, 146},
      {"usual play", {}, 532},
      {"nothing asked, list sent", {}, 376},
      {"both axes moved", {}, 0},
      {"redraw H with a move", {}, 0},
      {"redraw V", {}, 0},
      {"both redraws", {}, 0},
      {"refresh flag 2 counts as unset", {}, 376},
  };
  cases[0].start.hold1 = 1;
  cases[0].start.redraw_h = 1;
  cases[1].start.hold2 = 1;
  cases[2].start.spawn_done = 1;
  cases[2].start.flushed = 0;
  cases[4].start.refresh = 1;
  cases[4].start.scroll_x = 301;
  cases[4].start.scroll_y = 39;
  cases[5].start.redraw_h = 1;
  cases[5].start.scroll_x = 400;
  cases[6].start.redraw_v = 1;
  cases[7].start.redraw_h = 1;
  cases[7].start.redraw_v = 1;
  cases[8].start.refresh = 2;
  cases[8].start.redraw_h = u32(-1);
  for (const Case& c : cases) {
    const u32 expected = fixed_part(c.start);
    if (c.stated) {
      EXPECT_EQ(expected, c.stated) << c.name;
    }
    EXPECT_EQ(run_recorded(c.start).cycles, expected + kStretch + kExit) << c.name;
  }
  // The hold path: six instructions of the fixed part and the exit's two.
  Start hold;
  hold.hold1 = 1;
  EXPECT_EQ(run_recorded(hold).instructions, 6u + 42u + 2u);
}

TEST(LevelFrameHook, HoldLeavesTheRequestsForTheNextFrame) {
  Start s;
  s.hold1 = 1;
  s.redraw_h = 1;
  s.redraw_v = 1;
  s.flushed = 0;
  s.scroll_x = 500;
  s.counter = 7;
  run_recorded(s);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].target, kMusicFrameHook);
  EXPECT_EQ(g_calls[0].ret, 0x00DF48u);
  EXPECT_EQ(dh::ram32(ram::TileAnimCounter), 8u);
  EXPECT_EQ(dh::ram32(ram::PlaneRedrawH), 1u);
  EXPECT_EQ(dh::ram32(ram::PlaneRedrawV), 1u);
  EXPECT_EQ(dh::ram32(ram::SpriteListFlushed), 0u);
  EXPECT_EQ(dh::ram32(ram::LastScrollX), 300u);

  // The first call without the hold takes them all.
  s.hold1 = 0;
  run_recorded(s);
  const u32 h = (500 - fg::kScrollWrapX) & 0xFFFF;
  const u32 v = (40 + fg::kScrollWrapY) & 0xFFFF;
  const u32 w = fg::kPlaneBufferWidth, ht = fg::kPlaneBufferHeight;
  const std::vector<std::vector<u32>> expected = {
      {kSetHscroll, 0x00DE28, 0xE000, 0, h},
      {kSpriteListFlush, 0x00DE84},
      {kPutTileMapDma, 0x00DEC6, 0xE000, ram::PlaneTileBuffer, 0, 0, w, ht},
      {kSetHscroll, 0x00DEE4, 0xE000, 0, h},
      {kPutTileMapDma, 0x00DF22, 0xE000, ram::PlaneTileBuffer, 0, 0, w, ht},
      {kSetVscroll, 0x00DF40, 0xE000, 0, v},
      {kMusicFrameHook, 0x00DF48},
  };
  ASSERT_EQ(g_calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(g_calls[i].target, expected[i][0]) << i;
    EXPECT_EQ(g_calls[i].ret, expected[i][1]) << i;
    for (size_t k = 2; k < expected[i].size(); ++k) EXPECT_EQ(g_calls[i].arg[k - 2], expected[i][k]) << i;
  }
  EXPECT_EQ(dh::ram32(ram::PlaneRedrawH), 0u);
  EXPECT_EQ(dh::ram32(ram::PlaneRedrawV), 0u);
  EXPECT_EQ(dh::ram32(ram::SpriteListFlushed), 1u);
  EXPECT_EQ(dh::ram32(ram::LastScrollX), 500u);  // written once, by the refresh
  EXPECT_EQ(dh::ram32(ram::LatchedSpawnScrollX), 0x1234u);
  EXPECT_EQ(dh::ram32(ram::LatchedSpawnScrollY), 0x5678u);
}

TEST(LevelFrameHook, ScrollValuesWrapAtSixteenBits) {
  struct Case {
    u32 scroll_x, scroll_y;
    u32 h, v;
  };
  const Case cases[] = {
      {10, 0xFFF8, u32(65536 - (fg::kScrollWrapX - 10)), (0xFFF8 + fg::kScrollWrapY) & 0xFFFF},
      {0x12345678, 0x00010002, (0x5678 - fg::kScrollWrapX) & 0xFFFF, 2 + fg::kScrollWrapY},
  };
  for (const Case& c : cases) {
    Start s;
    s.refresh = 1;
    s.scroll_x = c.scroll_x;
    s.scroll_y = c.scroll_y;
    run_recorded(s);
    const std::vector<Call> h = calls_to(kSetHscroll), v = calls_to(kSetVscroll);
    ASSERT_EQ(h.size(), 1u);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(h[0].arg[2], c.h);
    EXPECT_EQ(v[0].arg[2], c.v);
    EXPECT_EQ(dh::ram32(ram::LastScrollX), c.scroll_x);
    EXPECT_EQ(dh::ram32(ram::LastScrollY), c.scroll_y);
  }
}

// ---- Animated tiles --------------------------------------------------------

// The animated tile groups as the level's description tables them: the first
// tile, the tile count and the source at 15, 30, 45 and above 59 (0: the
// group keeps its picture).
struct Group {
  u32 first, tiles;
  u32 at[4];  // 15, 30, 45, 60
};
struct Animation {
  std::vector<u32> levels;
  std::vector<Group> groups;
  // Return addresses of the uploads at 15, 30, 45 and 60, in call order.
  std::vector<u32> rets[4];
};

const std::vector<Animation>& animations() {
  static const std::vector<Animation> a = {
      {{1},
       {{0x130, 16, {0, 0x00F194, 0, 0x00F394}},
        {0x124, 12, {0x00F794, 0x00F994, 0, 0x00F594}},
        {0x140, 8, {0x00FD94, 0x00FF94, 0x010194, 0x00FB94}}},
       {{0xE03C, 0xE04E}, {0xDF76, 0xDF88, 0xDF9E}, {0xDFC2}, {0xDFE8, 0xDFFA, 0xE010}}},
      {{2, 3},
       {{0x16C, 12, {0, 0x010394, 0, 0x010594}},
        {0x178, 12, {0x00F794, 0x00F994, 0, 0x00F594}},
        {0x184, 24, {0x010A94, 0x010D94, 0x011094, 0x010794}}},
       {{0xE14A, 0xE15C}, {0xE084, 0xE096, 0xE0AC}, {0xE0D0}, {0xE0F6, 0xE108, 0xE11E}}},
      {{4, 5},
       {{0x0F4, 12, {0x011594, 0x011794, 0x011994, 0x011394}}},
       {{0xE202}, {0xE190}, {0xE1B4}, {0xE1D8}}},
      {{6, 7},
       {{0x150, 8, {0, 0x011B94, 0, 0x011D94}},
        {0x15C, 12, {0x00F794, 0x00F994, 0, 0x00F594}},
        {0x14C, 4, {0x012194, 0x012394, 0x012594, 0x011F94}}},
       {{0xE2FE, 0xE310}, {0xE238, 0xE24A, 0xE260}, {0xE284}, {0xE2AA, 0xE2BC, 0xE2D2}}},
      {{8},
       {{0x0FC, 8, {0, 0x011B94, 0, 0x011D94}},
        {0x104, 12, {0x00F794, 0x00F994, 0, 0x00F594}},
        {0x110, 20, {0x012A14, 0x012C94, 0x012F14, 0x012794}}},
       {{0xE408, 0xE41A}, {0xE342, 0xE354, 0xE36A}, {0xE38E}, {0xE3B4, 0xE3C6, 0xE3DC}}},
      {{9, 10},
       {{0x13C, 8, {0, 0x011B94, 0, 0x011D94}},
        {0x144, 12, {0x00F794, 0x00F994, 0, 0x00F594}},
        {0x150, 20, {0x013414, 0x013694, 0x013914, 0x013194}}},
       {{0xE516, 0xE528}, {0xE450, 0xE462, 0xE478}, {0xE49C}, {0xE4C2, 0xE4D4, 0xE4EA}}},
      {{11},
       {{0x11C, 8, {0, 0x011B94, 0, 0x011D94}},
        {0x124, 12, {0x00F794, 0x00F994, 0, 0x00F594}},
        {0x130, 20, {0x013E14, 0x014094, 0x014314, 0x013B94}}},
       {{0xE620, 0xE632}, {0xE55A, 0xE56C, 0xE582}, {0xE5A6}, {0xE5CC, 0xE5DE, 0xE5F4}}},
      {{12},
       {{0x0DC, 8, {0, 0x011B94, 0, 0x011D94}},
        {0x0E4, 12, {0x00F794, 0x00F994, 0, 0x00F594}},
        {0x130, 20, {0, 0, 0x014314, 0}}},
       {{0xE6FC}, {0xE664, 0xE676}, {0xE69A}, {0xE6C0, 0xE6D2}}},
  };
  return a;
}

const Animation* animation_of(u32 level) {
  for (const Animation& a : animations())
    for (u32 l : a.levels)
      if (l == level) return &a;
  return nullptr;
}

// Extra cycles and instructions of the uploads of one counter value: one
// upload 102 / 6, two 200 / 12, three 296 / 18, and the counter clear 28 / 1
// at 60.
Measured upload_extra(u32 uploads, bool clear) {
  const Measured by_count[4] = {{0, 0}, {102, 6}, {200, 12}, {296, 18}};
  Measured m = by_count[uploads];
  if (clear) m = {m.cycles + 28, m.instructions + 1};
  return m;
}

TEST(AnimatedTiles, UploadsAndSumsOfEveryLevelAndCounterValue) {
  // Counter values before the call; the hook adds 1 first.
  const u32 befores[] = {0, 13, 14, 15, 29, 44, 58, 59, 60, 100, 0x7FFFFFFEu, 0x7FFFFFFFu,
                         0xFFFFFFFFu};
  for (u32 level = 0; level <= 14; ++level) {
    const Animation* anim = animation_of(level);
    for (u32 before : befores) {
      Start s;
      s.hold1 = 1;  // the fixed part's shortest path: 114 cycles, 6 instructions
      s.level = level;
      s.counter = before;
      const Measured m = run_recorded(s);
      const u32 seen = before + 1;
      int value = -1;  // index into 15, 30, 45, 60
      if (anim) {
        if (seen == 15) value = 0;
        if (seen == 30) value = 1;
        if (seen == 45) value = 2;
        if (s32(seen) > 59) value = 3;
      }
      std::vector<Call> expected;
      if (value >= 0) {
        size_t k = 0;
        for (const Group& g : anim->groups) {
          if (!g.at[value]) continue;
          ASSERT_LT(k, anim->rets[value].size());
          expected.push_back({kLoadTiles, anim->rets[value][k++], {g.at[value], g.first, g.tiles, 0}});
        }
        EXPECT_EQ(k, anim->rets[value].size());
      }
      const std::vector<Call> got = calls_to(kLoadTiles);
      ASSERT_EQ(got.size(), expected.size()) << "level " << level << " counter " << seen;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].ret, expected[i].ret) << level << " " << seen << " " << i;
        for (u32 k = 0; k < 4; ++k) EXPECT_EQ(got[i].arg[k], expected[i].arg[k]) << level << " " << seen;
      }
      const Measured extra = value >= 0 ? upload_extra(u32(expected.size()), value == 3)
                                        : Measured{0, 0};
      const Measured stretch = anim ? Measured{592, 54} : Measured{448, 42};
      EXPECT_EQ(m.cycles, 114 + stretch.cycles + extra.cycles + kExit) << level << " " << seen;
      EXPECT_EQ(m.instructions, 6 + stretch.instructions + extra.instructions + 2)
          << level << " " << seen;
      EXPECT_EQ(dh::ram32(ram::TileAnimCounter), value == 3 ? 0u : seen) << level << " " << seen;
    }
  }
}

TEST(AnimatedTiles, StatedExtrasPerLevelGroup) {
  // The description's own figures for the extra of one counter value.
  struct Case {
    u32 level, before;
    u32 instructions, cycles;
  };
  const Case cases[] = {
      {1, 14, 12, 200}, {1, 29, 18, 296},  {1, 44, 6, 102},  {1, 59, 19, 324},
      {3, 59, 19, 324}, {5, 14, 6, 102},   {4, 29, 6, 102},  {4, 44, 6, 102},
      {5, 59, 7, 130},  {12, 14, 6, 102},  {12, 44, 6, 102}, {12, 29, 12, 200},
      {12, 59, 13, 228}, {11, 29, 18, 296}, {7, 14, 12, 200},
  };
  for (const Case& c : cases) {
    Start s;
    s.hold1 = 1;
    s.level = c.level;
    s.counter = 3;  // no upload
    const Measured plain = run_recorded(s);
    s.counter = c.before;
    const Measured m = run_recorded(s);
    EXPECT_EQ(m.cycles - plain.cycles, c.cycles) << c.level << " " << c.before;
    EXPECT_EQ(m.instructions - plain.instructions, c.instructions) << c.level << " " << c.before;
  }
}

// ---- Refill ------------------------------------------------------------------

TEST(AnimatedTiles, RefillOfEachForm) {
  struct Case {
    u32 slot, form;
    u32 set_source, set_tiles;  // 0: no set
    u32 instructions, cycles;   // the refill's extra
  };
  const Case cases[] = {
      {0, 0, 0x06E138, 120, 357, 3198}, {0, 1, 0x06F058, 121, 357, 3198},
      {0, 2, 0x06FF78, 95, 364, 3296},  {1, 3, 0x070B58, 108, 357, 3198},
      {0, 4, 0, 0, 351, 3096},          {1, 2, 0x06FF78, 95, 364, 3296},
  };
  for (const Case& c : cases) {
    Start s;
    s.hold1 = 1;
    s.level = 2;
    s.counter = 3;
    s.slot = c.slot;
    s.refill = 4;  // no refill: only the slot test
    s.form = c.form;
    const Measured plain = run_recorded(s);
    EXPECT_TRUE(calls_to(kPutTile).empty());
    EXPECT_EQ(dh::ram32(ram::player_slot(c.slot, ram::slot::Refill)), 4u);
    s.refill = 3;
    const Measured m = run_recorded(s);
    EXPECT_EQ(m.cycles - plain.cycles, c.cycles) << c.form;
    EXPECT_EQ(m.instructions - plain.instructions, c.instructions) << c.form;
    const std::vector<Call> sets = calls_to(kLoadTiles);
    ASSERT_EQ(sets.size(), c.set_source ? 1u : 0u) << c.form;
    if (c.set_source) {
      EXPECT_EQ(sets[0].arg[0], c.set_source);
      EXPECT_EQ(sets[0].arg[1], 0x3D4u);
      EXPECT_EQ(sets[0].arg[2], c.set_tiles);
      EXPECT_EQ(sets[0].arg[3], 0u);
    }
    EXPECT_EQ(dh::ram32(ram::player_slot(c.slot, ram::slot::Refill)), 4u);
    EXPECT_EQ(dh::ram32(ram::player_slot(c.slot, ram::slot::Health)), 10u);
    EXPECT_EQ(dh::ram32(ram::player_slot(c.slot, ram::slot::Field136)), c.form == 2 ? 0u : 0x99u);
    const std::vector<Call> cells = calls_to(kPutTile);
    ASSERT_EQ(cells.size(), 14u);
    for (u32 i = 0; i < 14; ++i) {
      EXPECT_EQ(cells[i].ret, 0x00E850u);
      EXPECT_EQ(cells[i].arg[0], 0xC000u);
      EXPECT_EQ(cells[i].arg[1], 0xA000u);
      EXPECT_EQ(cells[i].arg[2], 2 + i % 7) << i;  // columns 2..8
      EXPECT_EQ(cells[i].arg[3], 1 + i / 7) << i;  // rows 1, 2
    }
  }
  // The other slot is left alone.
  Start s;
  s.hold1 = 1;
  s.slot = 1;
  s.refill = 3;
  run_recorded(s);
  EXPECT_EQ(dh::ram32(ram::player_slot(1, ram::slot::Refill)), 4u);
  EXPECT_EQ(dh::ram32(0xFF888Eu), 10u);  // slot 1's Health
  EXPECT_EQ(dh::ram32(ram::player_slot(0, ram::slot::Refill)), 0u);
  EXPECT_EQ(dh::ram32(ram::player_slot(0, ram::slot::Health)), 0u);
}

// ---- Through the VBlank interrupt -----------------------------------------------

// A play loop cut down to its hand-over: the hook installed, then one
// wait_frames(1) after another. The test plays the rest of the play loop by
// writing the requests between frames.
void waiting_flow() {
  gen::push32(kHook);
  GEN_CALL(0x0B4100, 0x0B4106, 0x000552, &game::set_frame_hook, 20);
  gen::sp() += 4;
  for (;;) {
    gen::push32(1);
    GEN_CALL(0x0B4106, 0x0B410C, 0x002DA4, &game::wait_frames, 20);
    gen::sp() += 4;
  }
}

u32 vram16(u32 address) {
  return u32(g_machine.vdp.vram[address & 0xFFFF]) << 8 | g_machine.vdp.vram[(address + 1) & 0xFFFF];
}
u32 vsram16(u32 address) { return g_machine.vdp.vsram[address / 2]; }

u32 tile_source(u32 tile) {
  u32 source = 0, k = 0;
  if (!fg::tile_identify(&g_machine.vdp.vram[32 * tile], &source, &k)) return 0;
  return source;
}

TEST(LevelFrameHookInPlay, HandOverThroughTheVblankInterrupt) {
  u32 n = 0;
  const DispatchEntry* table = dh::production_with({{0x00366C, 0, &waiting_flow}}, &n);
  fg::runner_boot(table, n);
  ASSERT_TRUE(fg::runner_frames(30));
  ASSERT_EQ(fg::ram32(ram::FrameHook), kHook);
  fg::set_ram32(ram::LevelNumber, 0);

  // Scroll refresh: a column step has spawned, the scroll moved.
  fg::set_ram32(ram::ColumnSpawnDone, 1);
  fg::set_ram32(ram::ScrollX, 200);
  fg::set_ram32(ram::ScrollY, 24);
  ASSERT_TRUE(fg::runner_frames(1));
  EXPECT_EQ(fg::ram32(ram::LastScrollX), 200u);
  EXPECT_EQ(fg::ram32(ram::LastScrollY), 24u);
  EXPECT_EQ(vram16(0xB800 + 2), (200 - fg::kScrollWrapX) & 0xFFFF);  // plane B's H-scroll
  EXPECT_EQ(vsram16(2), 24 + fg::kScrollWrapY);                      // plane B's V-scroll

  // A sprite list built by the loop is sent once.
  const u16 entry[4] = {0x0090, 0x0500, 0x2123, 0x00A0};
  for (u32 i = 0; i < 4; ++i) fg::set_ram16(ram::SpriteList + 2 * i, entry[i]);
  fg::set_ram32(ram::SpriteListWrite, ram::SpriteList + 8);
  fg::set_ram16(ram::SpriteCount, 1);
  fg::set_ram32(ram::SpriteListFlushed, 0);
  ASSERT_TRUE(fg::runner_frames(1));
  EXPECT_EQ(fg::ram32(ram::SpriteListFlushed), 1u);
  EXPECT_EQ(fg::ram16(ram::SpriteCount), 0u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(vram16(0xBC00 + 2 * i), entry[i]) << i;

  // A plane-B redraw request: the buffer reaches the name table at $E000.
  for (u32 i = 0; i < 44 * 40; ++i) fg::set_ram16(ram::PlaneTileBuffer + 2 * i, u16(0x200 + i));
  fg::set_ram32(ram::PlaneRedrawH, 1);
  ASSERT_TRUE(fg::runner_frames(1));
  EXPECT_EQ(fg::ram32(ram::PlaneRedrawH), 0u);
  EXPECT_EQ(vram16(0xE000), 0x200u);
  EXPECT_EQ(vram16(0xE000 + 2 * 43), 0x200u + 43);
  EXPECT_EQ(vram16(0xE000 + 2 * 64 * 39), 0x200u + 44 * 39);

  // A hold keeps a request for the first frame without it.
  fg::set_ram32(ram::VideoHold2, 1);
  fg::set_ram16(ram::PlaneTileBuffer, 0x777);
  fg::set_ram32(ram::PlaneRedrawV, 1);
  ASSERT_TRUE(fg::runner_frames(3));
  EXPECT_EQ(fg::ram32(ram::PlaneRedrawV), 1u);
  EXPECT_EQ(vram16(0xE000), 0x200u);
  fg::set_ram32(ram::VideoHold2, 0);
  ASSERT_TRUE(fg::runner_frames(1));
  EXPECT_EQ(fg::ram32(ram::PlaneRedrawV), 0u);
  EXPECT_EQ(vram16(0xE000), 0x777u);
  fg::runner_finish();
}

TEST(LevelFrameHookInPlay, AnimatedTilesChangeEveryFifteenFrames) {
  u32 n = 0;
  const DispatchEntry* table = dh::production_with({{0x00366C, 0, &waiting_flow}}, &n);
  fg::runner_boot(table, n);
  ASSERT_TRUE(fg::runner_frames(30));
  ASSERT_EQ(fg::ram32(ram::FrameHook), kHook);
  fg::set_ram32(ram::LevelNumber, 1);
  fg::set_ram32(ram::TileAnimCounter, 0);  // as play_level leaves it at a level's start

  // Tile $140 is level 1's group with four pictures; $130 has two.
  std::vector<u32> changes_140, changes_130;
  u32 last_140 = tile_source(0x140), last_130 = tile_source(0x130);
  for (u32 frame = 1; frame <= 125; ++frame) {
    ASSERT_TRUE(fg::runner_frames(1));
    const u32 now_140 = tile_source(0x140), now_130 = tile_source(0x130);
    if (now_140 != last_140) changes_140.push_back(frame);
    if (now_130 != last_130) changes_130.push_back(frame);
    last_140 = now_140;
    last_130 = now_130;
    EXPECT_EQ(fg::ram32(ram::TileAnimCounter), frame % 60) << frame;
  }
  EXPECT_EQ(changes_140, (std::vector<u32>{15, 30, 45, 60, 75, 90, 105, 120}));
  EXPECT_EQ(changes_130, (std::vector<u32>{30, 60, 90, 120}));
  EXPECT_EQ(last_140, 0x00FB94u);  // frame 120: the picture of 60
  fg::runner_finish();
}

}  // namespace
