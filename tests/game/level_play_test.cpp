// The level play loop: what it starts with, what one pass calls and in
// which order, the streaming and wrapping of the scroll counters, the
// filler sprites, the scroll refresh, the palette step, the end's result
// rewrites, the stated cycle sums, and agreement with its 68000 version.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/kit/gen.h"
#include "game/level_play/play_level.h"
#include "game/ram.h"
#include "runtime/engine/scheduler_state.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(level_play);
QVL_FIXTURE_BLOB(level_play_stubs);

namespace {

constexpr u32 kEntry = 0x003882;

constexpr u32 kSetFrameHook = 0x000552, kRandomWord = 0x000E52, kSetHscroll = 0x00129C,
              kSetVscroll = 0x0012E4, kSpriteListAdd = 0x001C6C, kPadButtons = 0x002A9C,
              kWaitFrames = 0x002DA4, kSfxInit = 0x0031BC, kPlayerUpdate = 0x004D6A,
              kPlayerAct = 0x0053B0, kUpdatePickups = 0x006D60, kUpdateEnemies = 0x00712A,
              kUpdateEnemyShots = 0x0077DC, kUpdatePlayerShots = 0x007968,
              kUpdatePlatforms = 0x007D00, kEnemyHitCheck = 0x009470, kHealthMeter = 0x00969A,
              kStatusBar = 0x009838, kScoreBonus = 0x00B076, kExpand = 0x00B0AC,
              kSpawn = 0x00B158, kBlankPalettes = 0x00DC18, kLevelPalettes = 0x00DC56,
              kStartSong = 0x00EA72, kMusicInit = 0x00EF7E;


constexpr s32 kWrapX = 64, kWrapY = 16;  // the ROM longs at $0B40EC and $0B40F0

// ---- Callees in C++ that charge nothing, so that a run's cycles are the
// routine's own; they do what the 68000 stubs do.

struct Call {
  u32 target, ret, cycles;  // cycles: the routine's own charges before the call
  u32 arg[5];
};

struct Script {
  u16 pad[2] = {0, 0};
  u32 random = 0;
  u32 passes = 1;       // player_act_and_draw calls before the result is written
  s32 result = 1;
  s32 dx = 0, dy = 0;   // view moves per player_act_and_draw call
  s32 sprite_counter = -1;  // enemy_hit_check leaves this SpriteSlotCounter (-1: untouched)
  s32 meter = 1;            // player_update leaves this HealthMeterDirty
  u32 later = 0;            // further player_act_and_draw calls, then later_result
  s32 later_result = 0;
  u32 max_waits = 50;       // the wait that ends the level when no slot does
};

std::vector<Call> g_calls;
Script g_script;
u32 g_base = 0;

void on_call(u32 target) {
  Call c{target, dh::ram32(gen::sp()), g_sched.frame_cycles - g_base, {}};
  for (u32 i = 0; i < 5; ++i) c.arg[i] = dh::ram32(gen::sp() + 4 + 4 * i);
  g_calls.push_back(c);
  switch (target) {
    case kPadButtons:
      gen::d(0) = g_script.pad[c.arg[0] & 1];
      break;
    case kRandomWord:
      gen::d(0) = g_script.random;
      break;
    case kPlayerAct: {
      const auto add = [](u32 address, s32 v) { dh::set_ram32(address, dh::ram32(address) + u32(v)); };
      add(ram::ScrollX, g_script.dx);
      add(ram::SpawnScrollX, g_script.dx);
      add(ram::player_slot(0, ram::slot::WorldX), g_script.dx);
      add(ram::ScrollY, g_script.dy);
      add(ram::SpawnScrollY, g_script.dy);
      if (g_script.passes > 0 && --g_script.passes == 0) {
        dh::set_ram32(ram::LevelResult, u32(g_script.result));
      } else if (g_script.passes == 0 && g_script.later > 0 && --g_script.later == 0) {
        dh::set_ram32(ram::LevelResult, u32(g_script.later_result));
      }
      break;
    }
    case kPlayerUpdate:
      dh::set_ram32(ram::HealthMeterDirty, u32(g_script.meter));
      break;
    case kWaitFrames:
      if (--g_script.max_waits == 0) dh::set_ram32(ram::LevelResult, 1);
      break;
    case kEnemyHitCheck:
      if (g_script.sprite_counter >= 0) dh::set_ram32(ram::SpriteSlotCounter, u32(g_script.sprite_counter));
      break;
    default:
      break;
  }
}

template <u32 kTarget>
void callee() {
  on_call(kTarget);
}

#define CALLEE(a) DispatchEntry{a, 0, &callee<a>}

FixtureImage test_image() {
  FixtureImage img;
  img.put_blob(fixture_level_play, fixture_level_play_size);
  img.put_blob(fixture_level_play_stubs, fixture_level_play_stubs_size);
  return img;
}

// The level's state before play_level: level 0 runs no checkpoint block, so
// the checkpoint step is its plain 830 cycles.
struct Start {
  u32 player_count = 1;
  u32 music = 0, extra_song = 0, sfx = 0;
  u32 level = 0;
  s32 scroll_x = 0, scroll_y = 0, spawn_x = 0, spawn_y = 0;
  s32 last_x = 0, last_y = 0;
  u32 pad_number[2] = {1, 1};
  s32 counter[2] = {2, 2};
  u32 state[2] = {0, 0};
  s32 slot0_x = 100;
  u8 sub_area_mark = 1;
  u32 health_meter_dirty = 0;  // set by a callee only; play_level writes 1 at its start
};

void prepare(const Start& s) {
  dh::set_ram32(ram::PlayerCount, s.player_count);
  dh::set_ram32(ram::MusicOption, s.music);
  dh::set_ram32(ram::ExtraSongRequest, s.extra_song);
  dh::set_ram32(ram::SfxOption, s.sfx);
  dh::set_ram32(ram::LevelNumber, s.level);
  dh::set_ram32(ram::ScrollX, u32(s.scroll_x));
  dh::set_ram32(ram::ScrollY, u32(s.scroll_y));
  dh::set_ram32(ram::SpawnScrollX, u32(s.spawn_x));
  dh::set_ram32(ram::SpawnScrollY, u32(s.spawn_y));
  dh::set_ram32(ram::LastScrollX, u32(s.last_x));
  dh::set_ram32(ram::LastScrollY, u32(s.last_y));
  dh::set_ram32(ram::CameraX, 500);
  dh::set_ram32(ram::MapWidth, 260);
  dh::set_ram32(ram::MapColumnOrigin, 100);
  dh::set_ram32(ram::MapRowOrigin, 50);
  dh::set_ram32(ram::SpawnColumnOrigin, 200);
  dh::set_ram32(ram::SpawnRowOrigin, 150);
  dh::set_ram8(ram::SubAreaMark, s.sub_area_mark);
  for (u32 k = 0; k < 2; ++k) {
    dh::set_ram32(ram::player_slot(k, ram::slot::PadNumber), s.pad_number[k]);
    dh::set_ram32(ram::player_slot(k, ram::slot::Counter), u32(s.counter[k]));
    dh::set_ram32(ram::player_slot(k, ram::slot::State), s.state[k]);
  }
  dh::set_ram32(ram::player_slot(0, ram::slot::WorldX), u32(s.slot0_x));
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x11111111u * u32(r + 1);
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF3000u + 0x20u * u32(r);
}

// play_level natively with the C++ callees; returns its own cycles.
u32 run_native(const Start& s, const Script& script) {
  u32 n = 0;
  const DispatchEntry* t = dh::production_with(
      {CALLEE(kSetFrameHook), CALLEE(kRandomWord), CALLEE(kSetHscroll), CALLEE(kSetVscroll),
       CALLEE(kSpriteListAdd), CALLEE(kPadButtons), CALLEE(kWaitFrames), CALLEE(kSfxInit),
       CALLEE(kPlayerUpdate), CALLEE(kPlayerAct), CALLEE(kUpdatePickups), CALLEE(kUpdateEnemies),
       CALLEE(kUpdateEnemyShots), CALLEE(kUpdatePlayerShots), CALLEE(kUpdatePlatforms),
       CALLEE(kEnemyHitCheck), CALLEE(kHealthMeter), CALLEE(kStatusBar), CALLEE(kScoreBonus),
       CALLEE(kExpand), CALLEE(kSpawn), CALLEE(kBlankPalettes), CALLEE(kLevelPalettes),
       CALLEE(kStartSong), CALLEE(kMusicInit)},
      &n);
  dh::load(test_image(), t, n);
  prepare(s);
  g_calls.clear();
  g_script = script;
  g_base = g_sched.frame_cycles;
  return dh::run_native(&game::play_level);
}

std::vector<Call> calls_to(u32 target) {
  std::vector<Call> out;
  for (const Call& c : g_calls)
    if (c.target == target) out.push_back(c);
  return out;
}

const Call* first(u32 target, size_t nth = 0) {
  for (const Call& c : g_calls)
    if (c.target == target && nth-- == 0) return &c;
  return nullptr;
}

// ---- The start --------------------------------------------------------------

TEST(PlayLevel, StartCallsValuesAndTheirSum) {
  Start s;
  s.player_count = 0;
  s.scroll_x = 0x12345;
  s.scroll_y = -2;
  run_native(s, Script{});
  ASSERT_GE(g_calls.size(), 6u);
  struct Expect {
    u32 target, ret, arg0, arg1, arg2;
  };
  const Expect expect[] = {
      {kBlankPalettes, 0x00388E, 0, 0, 0},
      {kSetFrameHook, 0x00389A, 0x00DDB4, 0, 0},
      {kMusicInit, 0x003A34, 0, 0, 0},
      {kSetHscroll, 0x003A54, 0xE000, 0, u32(0x2345 - 0x40)},
      {kSetVscroll, 0x003A74, 0xE000, 0, u32(0xFFFE + 0x10) & 0xFFFF},
      {kSetVscroll, 0x003A84, 0xC000, 0, 0xFFFC},
  };
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(g_calls[i].target, expect[i].target) << i;
    EXPECT_EQ(g_calls[i].ret, expect[i].ret) << i;
    if (expect[i].target == kBlankPalettes) continue;
    EXPECT_EQ(g_calls[i].arg[0], expect[i].arg0) << i;
    if (expect[i].target == kSetHscroll || expect[i].target == kSetVscroll) {
      EXPECT_EQ(g_calls[i].arg[1], expect[i].arg1) << i;
      EXPECT_EQ(g_calls[i].arg[2], expect[i].arg2) << i;
    }
  }
  // 952 to the first loop test, 118 for it and the pass header; with no
  // player slot the status bar is the next call.
  EXPECT_EQ(g_calls[6].target, kStatusBar);
  EXPECT_EQ(g_calls[6].cycles, 952u + 118u);

  EXPECT_EQ(dh::ram32(ram::LevelTimer), 200u);
  EXPECT_EQ(dh::ram32(ram::LevelTimerShown), 0u);
  EXPECT_EQ(dh::ram32(ram::ScoreShown), 0xFFFFFFFFu);
  EXPECT_EQ(dh::ram32(ram::LivesShown), 0xFFFFFFFFu);
  EXPECT_EQ(dh::ram32(ram::TopScore), 10000u);
  EXPECT_EQ(dh::ram32(ram::TopScoreShown), 0u);
  EXPECT_EQ(dh::ram32(ram::ItemCountShown), 0xFFFFFFFFu);
  EXPECT_EQ(dh::ram32(ram::TileAnimCounter), 0u);
  EXPECT_EQ(dh::ram32(ram::HealthMeterDirty), 1u);
  EXPECT_EQ(dh::ram32(ram::StatusBarRedraw), 1u);
  EXPECT_EQ(dh::ram32(ram::StatusPanelRedraw), 1u);
  EXPECT_EQ(dh::ram32(ram::LevelPalettePending), 0u);  // loaded on the first pass
}

TEST(PlayLevel, OneLevelSongByTheRandomWord) {
  constexpr u32 kSongs[10] = {0x022664, 0x0240D6, 0x026260, 0x02782C, 0x028718,
                              0x029856, 0x02B13B, 0x02D318, 0x03221A, 0x0330ED};
  u32 music_init_at = 0;
  for (u32 w : {0u, 1u, 9u, 10u, 23u, 0x1234u, 0xFFFFu, 0x7FFF5u}) {
    Start s;
    s.music = 1;
    Script script;
    script.random = w;
    run_native(s, script);
    const u32 r = (w & 0xFFFF) % 10;
    const std::vector<Call> songs = calls_to(kStartSong);
    ASSERT_EQ(songs.size(), 1u) << w;
    EXPECT_EQ(songs[0].arg[0], kSongs[r]) << w;
    EXPECT_EQ(songs[0].ret, 0x0038D0u + 20 * r) << w;
    const std::vector<Call> inits = calls_to(kMusicInit);
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].arg[0], 1u);
    EXPECT_EQ(inits[0].ret, 0x003A28u);
    // All ten comparisons run whichever song it is.
    if (music_init_at == 0) music_init_at = inits[0].cycles;
    EXPECT_EQ(inits[0].cycles, music_init_at) << w;
  }
}

TEST(PlayLevel, FurtherSongAndEffects) {
  struct Case {
    u32 music, extra, sfx;
    bool further, effects;
  };
  const Case cases[] = {{0, 1, 0, false, false}, {1, 1, 0, true, false}, {1, 2, 0, false, false},
                        {0, 0, 1, false, true},  {1, 1, 1, true, true},  {0, 0, 2, false, false}};
  for (const Case& c : cases) {
    Start s;
    s.music = c.music;
    s.extra_song = c.extra;
    s.sfx = c.sfx;
    run_native(s, Script{});
    bool further = false;
    for (const Call& song : calls_to(kStartSong))
      if (song.arg[0] == 0x01F734 && song.ret == 0x0039A4) further = true;
    EXPECT_EQ(further, c.further) << c.music << c.extra << c.sfx;
    const std::vector<Call> sfx = calls_to(kSfxInit);
    EXPECT_EQ(sfx.size(), c.effects ? 1u : 0u);
    if (!sfx.empty()) {
      EXPECT_EQ(sfx[0].arg[0], 0x0B3BECu);
      EXPECT_EQ(sfx[0].ret, 0x0039BAu);
    }
    EXPECT_EQ(calls_to(kStartSong).size(), (c.music == 1 ? 1u : 0u) + (c.further ? 1u : 0u));
  }
}

// ---- The per-player part ------------------------------------------------------

TEST(PlayLevel, PlayerSlotSums) {
  for (u32 pad : {1u, 2u}) {
    Start s;
    s.pad_number[0] = pad;
    Script script;
    script.pad[0] = 0x0012;
    script.pad[1] = 0x0080;
    script.meter = 0;
    run_native(s, script);
    const Call* bar = first(kStatusBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->cycles, 952u + 118u + (pad == 1 ? 658u : 652u)) << pad;
    const std::vector<Call> reads = calls_to(kPadButtons);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].arg[0], pad - 1);
    EXPECT_EQ(reads[0].ret, pad == 1 ? 0x003AF6u : 0x003B22u);
    const std::vector<Call> updates = calls_to(kPlayerUpdate);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].arg[0], pad == 1 ? 0x0012u : 0x0080u);
    EXPECT_EQ(updates[0].ret, 0x003B48u);
    EXPECT_EQ(first(kPlayerAct)->ret, 0x003B5Cu);
  }
}

TEST(PlayLevel, WhichSlotsAreProcessed) {
  struct Case {
    const char* what;
    u32 players;
    s32 counter0;
    u32 pad0, state0;
    u32 act_calls, update_calls, pad_reads;
  };
  const Case cases[] = {
      {"two players, slot 0 out", 2, -1, 1, 0, 1, 1, 1},
      {"one player, counter -1", 1, -1, 1, 0, 1, 1, 1},
      {"slot state 1", 1, 2, 1, 1, 1, 0, 1},
      {"pad number 3", 1, 2, 3, 0, 1, 1, 0},
      {"two players", 2, 2, 1, 0, 2, 2, 2},
      {"no players", 0, 2, 1, 0, 0, 0, 0},
      {"player count -1", static_cast<u32>(-1), 2, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Start s;
    s.player_count = c.players;
    s.counter[0] = c.counter0;
    s.pad_number[0] = c.pad0;
    s.pad_number[1] = 2;
    s.state[0] = c.state0;
    Script script;
    script.pad[0] = 0x0004;
    script.pad[1] = 0x0008;
    script.passes = c.act_calls;
    script.max_waits = 1;  // without a slot, the first wait ends the level
    run_native(s, script);
    EXPECT_EQ(calls_to(kPlayerAct).size(), c.act_calls) << c.what;
    EXPECT_EQ(calls_to(kPlayerUpdate).size(), c.update_calls) << c.what;
    EXPECT_EQ(calls_to(kPadButtons).size(), c.pad_reads) << c.what;
    // The loop leaves CurrentSlot = PlayerCount (draw_status_bar, a stand-in
    // here, is what sets it back to 0).
    if (s32(c.players) > 0) {
      EXPECT_EQ(dh::ram32(ram::CurrentSlot), c.players) << c.what;
    }
  }
  // Pad number 3 passes the D3 of the slot before: the two-player pass in
  // which slot 1 reads pad 1 (Right) and slot 0 has pad number 3 on the
  // next pass.
  Start s;
  s.player_count = 2;
  s.pad_number[0] = 3;
  s.pad_number[1] = 2;
  Script script;
  script.pad[1] = 0x0008;
  script.passes = 4;
  run_native(s, script);
  const std::vector<Call> updates = calls_to(kPlayerUpdate);
  ASSERT_EQ(updates.size(), 4u);
  EXPECT_EQ(updates[0].arg[0], 0x44444444u);  // D3 as the caller left it
  EXPECT_EQ(updates[1].arg[0], 0x0008u);
  EXPECT_EQ(updates[2].arg[0], 0x0008u);
}

TEST(PlayLevel, HealthMeterOnlyWhenExactlyOne) {
  // play_level writes 1 at its start; player_update, which runs just before
  // the test, leaves the value of the case.
  struct Case {
    s32 dirty;
    u32 meters;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 0}, Case{-1, 0}, Case{0, 0}, Case{0x101, 0}}) {
    Start s;
    Script script;
    script.meter = c.dirty;
    run_native(s, script);
    const std::vector<Call> meters = calls_to(kHealthMeter);
    EXPECT_EQ(meters.size(), c.meters) << c.dirty;
    if (!meters.empty()) {
      EXPECT_EQ(meters[0].ret, 0x003B58u);
    }
  }
  // With the slot's state not 0 there is no player_update: play_level's own
  // 1 draws the meter.
  Start s;
  s.state[0] = 1;
  Script script;
  script.meter = 0;
  run_native(s, script);
  EXPECT_EQ(calls_to(kHealthMeter).size(), 1u);
}

// ---- Step 10, streaming, fillers, refresh, palette ----------------------------

TEST(PlayLevel, SevenCallsAfterThePlayers) {
  Start s;
  run_native(s, Script{});
  const u32 order[] = {kStatusBar,       kUpdatePickups,  kUpdateEnemyShots, kUpdatePlayerShots,
                       kUpdatePlatforms, kUpdateEnemies,  kEnemyHitCheck};
  size_t i = 0;
  while (i < g_calls.size() && g_calls[i].target != kStatusBar) ++i;
  ASSERT_LT(i + 7, g_calls.size());
  for (u32 k = 0; k < 7; ++k) {
    EXPECT_EQ(g_calls[i + k].target, order[k]) << k;
    EXPECT_EQ(g_calls[i + k].ret, 0x003B76u + 4 * k) << k;
  }
  // The seven BSRs cost 126 (not the 108 of six calls); then the quiet
  // streaming tests 676 and the filler sprites up to the wait 510.
  const Call* wait = first(kWaitFrames);
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(wait->cycles - g_calls[i].cycles, 126u + 676u + 510u);
  EXPECT_EQ(wait->arg[0], 1u);
  EXPECT_EQ(wait->ret, 0x003DEEu);
}

TEST(PlayLevel, PassSums) {
  // Passes 2 and 3 of level 0 with nothing streaming: the pass total 2,286
  // without the first pass's loop-entry test (30), plus the checkpoint step
  // (830 outside levels 1..12). The first pass loads the palettes (114
  // instead of 66).
  Start s;
  Script script;
  script.passes = 3;
  script.meter = 0;
  run_native(s, script);
  const Call* bar1 = first(kStatusBar, 0);
  const Call* bar2 = first(kStatusBar, 1);
  const Call* bar3 = first(kStatusBar, 2);
  ASSERT_TRUE(bar1 && bar2 && bar3);
  EXPECT_EQ(bar3->cycles - bar2->cycles, 2286u - 30u + 830u);
  EXPECT_EQ(bar2->cycles - bar1->cycles, 2286u - 30u + 830u + 114u - 66u);
  // The wait to the palette load: the wait's call and LEA 28, the quiet
  // refresh 104, the checkpoint step, the palette test 36.
  const Call* palettes = first(kLevelPalettes);
  ASSERT_NE(palettes, nullptr);
  EXPECT_EQ(palettes->cycles - first(kWaitFrames)->cycles, 28u + 104u + 830u + 36u);
  EXPECT_EQ(palettes->ret, 0x004CE4u);
  EXPECT_EQ(calls_to(kLevelPalettes).size(), 1u);
  EXPECT_EQ(dh::ram32(ram::LevelPalettePending), 0u);
  // Level 1 with the player left of every line: the checkpoint step's 1,610.
  s.level = 1;
  script.passes = 3;
  run_native(s, script);
  EXPECT_EQ(first(kStatusBar, 2)->cycles - first(kStatusBar, 1)->cycles, 2286u - 30u + 1610u);
}

struct Stream {
  s32 scroll_x, scroll_y, spawn_x, spawn_y;
};

TEST(PlayLevel, StreamingAndWrapping) {
  constexpr s32 L = kWrapX, M = kWrapY;
  struct Case {
    Stream before;
    Stream after;
    s32 column, row, spawn_column, spawn_row;  // origin moves
    u32 expands, spawns;
    s32 step;  // SpawnColumnStep after (0: untouched)
    u32 redraw_h, redraw_v;
  };
  const Case cases[] = {
      // Nothing on either axis just inside the limits.
      {{L - 1, M - 1, 15, 15}, {L - 1, M - 1, 15, 15}, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {{-L + 1, -M + 1, -15, -15}, {-L + 1, -M + 1, -15, -15}, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      // ScrollX = -L: the column origin +3 and the counter to 0 in one pass.
      {{-L, 0, 0, 0}, {0, 0, 0, 0}, 3, 0, 0, 0, 1, 0, 0, 1, 0},
      {{L, 0, 0, 0}, {0, 0, 0, 0}, -3, 0, 0, 0, 1, 0, 0, 1, 0},
      // -2L - 5: one shift and one wrap a pass.
      {{-2 * L - 5, 0, 0, 0}, {-L - 5, 0, 0, 0}, 3, 0, 0, 0, 1, 0, 0, 1, 0},
      {{0, M, 0, 0}, {0, 0, 0, 0}, 0, 3, 0, 0, 1, 0, 0, 0, 1},
      {{0, -M, 0, 0}, {0, 0, 0, 0}, 0, -3, 0, 0, 1, 0, 0, 0, 1},
      // The spawner's column: -16 steps right (+1) with one scan, 16 left.
      {{0, 0, -16, 0}, {0, 0, 0, 0}, 0, 0, 1, 0, 0, 1, 1, 0, 0},
      {{0, 0, 16, 0}, {0, 0, 0, 0}, 0, 0, -1, 0, 0, 1, -1, 0, 0},
      {{0, 0, -40, 0}, {0, 0, -24, 0}, 0, 0, 1, 0, 0, 1, 1, 0, 0},
      // A row moves the spawner's row origin without a scan.
      {{0, 0, 0, 20}, {0, 0, 0, 4}, 0, 0, 0, 1, 0, 0, 0, 0, 0},
      {{0, 0, 0, -16}, {0, 0, 0, 0}, 0, 0, 0, -1, 0, 0, 0, 0, 0},
      // Both axes at once.
      {{-L, M, -16, 16}, {0, 0, 0, 0}, 3, 3, 1, 1, 2, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    Start s;
    s.scroll_x = s.last_x = c.before.scroll_x;
    s.scroll_y = s.last_y = c.before.scroll_y;
    s.spawn_x = c.before.spawn_x;
    s.spawn_y = c.before.spawn_y;
    dh::set_ram32(ram::SpawnColumnStep, 0);
    Script script;
    script.sprite_counter = -1;
    run_native(s, script);
    const std::string what = std::to_string(c.before.scroll_x) + "," +
                             std::to_string(c.before.scroll_y) + "," +
                             std::to_string(c.before.spawn_x) + "," + std::to_string(c.before.spawn_y);
    EXPECT_EQ(s32(dh::ram32(ram::ScrollX)), c.after.scroll_x) << what;
    EXPECT_EQ(s32(dh::ram32(ram::ScrollY)), c.after.scroll_y) << what;
    EXPECT_EQ(s32(dh::ram32(ram::SpawnScrollX)), c.after.spawn_x) << what;
    EXPECT_EQ(s32(dh::ram32(ram::SpawnScrollY)), c.after.spawn_y) << what;
    EXPECT_EQ(s32(dh::ram32(ram::MapColumnOrigin)), 100 + c.column) << what;
    EXPECT_EQ(s32(dh::ram32(ram::MapRowOrigin)), 50 + c.row) << what;
    EXPECT_EQ(s32(dh::ram32(ram::SpawnColumnOrigin)), 200 + c.spawn_column) << what;
    EXPECT_EQ(s32(dh::ram32(ram::SpawnRowOrigin)), 150 + c.spawn_row) << what;
    EXPECT_EQ(calls_to(kExpand).size(), c.expands) << what;
    EXPECT_EQ(calls_to(kSpawn).size(), c.spawns) << what;
    EXPECT_EQ(s32(dh::ram32(ram::SpawnColumnStep)), c.step) << what;
    EXPECT_EQ(dh::ram32(ram::PlaneRedrawH), c.redraw_h) << what;
    EXPECT_EQ(dh::ram32(ram::PlaneRedrawV), c.redraw_v) << what;
    EXPECT_EQ(dh::ram32(ram::ColumnSpawnDone), c.spawns ? 1u : 0u) << what;
  }
  // The return addresses of the block and spawner calls.
  Start s;
  s.scroll_x = -L;
  s.scroll_y = M;
  s.spawn_x = -16;
  run_native(s, Script{});
  std::vector<Call> expands = calls_to(kExpand);
  ASSERT_EQ(expands.size(), 2u);
  EXPECT_EQ(expands[0].ret, 0x003BA8u);
  EXPECT_EQ(expands[1].ret, 0x003BE8u);
  EXPECT_EQ(calls_to(kSpawn)[0].ret, 0x003C2Eu);
  s.scroll_x = L;
  s.scroll_y = -M;
  s.spawn_x = 16;
  run_native(s, Script{});
  expands = calls_to(kExpand);
  ASSERT_EQ(expands.size(), 2u);
  EXPECT_EQ(expands[0].ret, 0x003BC8u);
  EXPECT_EQ(expands[1].ret, 0x003C0Au);
  EXPECT_EQ(calls_to(kSpawn)[0].ret, 0x003C52u);
}

TEST(PlayLevel, ACounterFurtherOutComesBackOverPasses) {
  // 2M: one shift and one wrap (to M) in the first pass, the same again in
  // the second.
  Start s;
  s.scroll_y = s.last_y = 2 * kWrapY;
  Script script;
  script.passes = 2;
  run_native(s, script);
  EXPECT_EQ(calls_to(kExpand).size(), 2u);
  EXPECT_EQ(s32(dh::ram32(ram::ScrollY)), 0);
  EXPECT_EQ(s32(dh::ram32(ram::MapRowOrigin)), 56);
  EXPECT_EQ(dh::ram32(ram::PlaneRedrawV), 1u);
  // The spawner's counter likewise: -40 is -24 after one pass, -8 after two.
  Start t;
  t.spawn_x = -40;
  run_native(t, script);
  EXPECT_EQ(calls_to(kSpawn).size(), 2u);
  EXPECT_EQ(s32(dh::ram32(ram::SpawnScrollX)), -8);
  EXPECT_EQ(s32(dh::ram32(ram::SpawnColumnOrigin)), 202);
}

TEST(PlayLevel, FillerSpritesAndTheHandOver) {
  Start s;
  Script script;
  script.sprite_counter = 9;
  dh::set_ram32(ram::SpriteListFlushed, 1);
  run_native(s, script);
  const std::vector<Call> sprites = calls_to(kSpriteListAdd);
  ASSERT_EQ(sprites.size(), 3u);
  const u32 numbers[] = {9, 9, 10};
  const u32 rets[] = {0x003DA2, 0x003DBE, 0x003DDE};
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(sprites[k].arg[0], 0u);
    EXPECT_EQ(sprites[k].arg[1], 0u);
    EXPECT_EQ(sprites[k].arg[2], 0u);
    EXPECT_EQ(sprites[k].arg[3], 0x4000u);
    EXPECT_EQ(sprites[k].arg[4], numbers[k]) << k;
    EXPECT_EQ(sprites[k].ret, rets[k]);
  }
  EXPECT_EQ(dh::ram32(ram::SpriteSlotCounter), 11u);
  EXPECT_EQ(dh::ram32(ram::SpriteListFlushed), 0u);
  // A2 keeps sprite_list_add's address, D3 the last pad word.
  EXPECT_EQ(gen::a(2), 0x00FF3040u);  // restored at the return
}

TEST(PlayLevel, ScrollRefresh) {
  struct Case {
    s32 x, last_x, y, last_y;
    bool h, v;
  };
  const Case cases[] = {{5, 5, 7, 7, false, false},
                        {5, 4, 7, 7, true, false},
                        {5, 5, -3, 7, false, true},
                        {-40, 12, -10, 12, true, true}};
  for (const Case& c : cases) {
    Start s;
    s.scroll_x = c.x;
    s.last_x = c.last_x;
    s.scroll_y = c.y;
    s.last_y = c.last_y;
    run_native(s, Script{});
    const Call* wait = first(kWaitFrames);
    ASSERT_NE(wait, nullptr);
    std::vector<Call> h, v;
    for (const Call& k : g_calls) {
      if (k.cycles <= wait->cycles) continue;
      if (k.target == kSetHscroll) h.push_back(k);
      if (k.target == kSetVscroll) v.push_back(k);
    }
    ASSERT_EQ(h.size(), c.h ? 1u : 0u);
    ASSERT_EQ(v.size(), c.v ? 1u : 0u);
    if (c.h) {
      EXPECT_EQ(h[0].ret, 0x003E24u);
      EXPECT_EQ(h[0].arg[0], 0xE000u);
      EXPECT_EQ(h[0].arg[1], 0u);
      EXPECT_EQ(h[0].arg[2], (u32(c.x) - 0x40) & 0xFFFF);
    }
    if (c.v) {
      EXPECT_EQ(v[0].ret, 0x003E5Au);
      EXPECT_EQ(v[0].arg[2], (u32(c.y) + 0x10) & 0xFFFF);
    }
    EXPECT_EQ(s32(dh::ram32(ram::LastScrollX)), c.x);
    EXPECT_EQ(s32(dh::ram32(ram::LastScrollY)), c.y);
    // 104 for the two quiet tests, 144 for each changed value.
    const u32 refresh = 104 + (c.h ? 144 : 0) + (c.v ? 144 : 0);
    EXPECT_EQ(first(kLevelPalettes)->cycles - wait->cycles, 28u + refresh + 830u + 36u);
  }
}

// ---- The end ---------------------------------------------------------------

TEST(PlayLevel, OutcomeTable) {
  struct Case {
    s32 result;
    u8 mark;
    s32 x;
    u32 state;
    s32 result_after;
    u8 mark_after;
    bool bonus;
  };
  const Case cases[] = {
      {1, 1, 100, 0, 1, 0, true},    {1, 2, 300, 0, 1, 0, true},   {1, 1, 100, 1, 1, 0, false},
      {2, 1, 208, 0, 3, 2, false},   {2, 1, 209, 0, 4, 2, false},  {2, 1, -5, 0, 3, 2, false},
      {2, 2, 300, 0, 2, 2, false},   {2, 0, 300, 0, 2, 0, false},  {7, 1, 300, 0, 7, 1, false},
      {3, 1, 300, 0, 3, 1, false},
  };
  for (const Case& c : cases) {
    Start s;
    s.sub_area_mark = c.mark;
    s.slot0_x = c.x;
    s.state[0] = c.state;
    Script script;
    script.result = c.result;
    run_native(s, script);
    const std::string what = std::to_string(c.result) + " mark " + std::to_string(c.mark) +
                             " x " + std::to_string(c.x);
    EXPECT_EQ(s32(dh::ram32(ram::LevelResult)), c.result_after) << what;
    EXPECT_EQ(dh::ram8(ram::SubAreaMark), c.mark_after) << what;
    const std::vector<Call> bonus = calls_to(kScoreBonus);
    EXPECT_EQ(bonus.size(), c.bonus ? 1u : 0u) << what;
    if (!bonus.empty()) {
      EXPECT_EQ(bonus[0].ret, 0x004D58u);
    }
    // The last three calls: blank palettes, (bonus), the hook removed.
    ASSERT_GE(g_calls.size(), 2u);
    const Call& last = g_calls.back();
    EXPECT_EQ(last.target, kSetFrameHook);
    EXPECT_EQ(last.arg[0], 0u);
    EXPECT_EQ(last.ret, 0x004D60u);
    const Call& blank = g_calls[g_calls.size() - (c.bonus ? 3 : 2)];
    EXPECT_EQ(blank.target, kBlankPalettes);
    EXPECT_EQ(blank.ret, 0x004CFAu);
  }
}

TEST(PlayLevel, NegativeResultKeepsTheLoopGoing) {
  // -5 after the first pass keeps the loop running; 7 after the third ends it
  // and passes through unchanged, without a bonus.
  Start s;
  Script script;
  script.result = -5;
  script.passes = 1;
  script.later = 2;
  script.later_result = 7;
  run_native(s, script);
  EXPECT_EQ(calls_to(kPlayerAct).size(), 3u);
  EXPECT_EQ(calls_to(kWaitFrames).size(), 3u);
  EXPECT_EQ(s32(dh::ram32(ram::LevelResult)), 7);
  EXPECT_EQ(calls_to(kScoreBonus).size(), 0u);
  EXPECT_EQ(calls_to(kLevelPalettes).size(), 1u);  // first pass only
}

// ---- Against the 68000 version ------------------------------------------------

// The stubs' script in work RAM (see level_play_stubs.s).
constexpr u32 kLog = 0xFFE000, kCountdown = 0xFFE004, kRandom = 0xFFE008, kResult = 0xFFE00C,
              kPads = 0xFFE010, kDx = 0xFFE014, kDy = 0xFFE018, kWaits = 0xFFE024;

void load_for_diff() {
  u32 n = 0;
  const DispatchEntry* t = dh::production_without(
      {kSetFrameHook, kRandomWord, kSetHscroll, kSetVscroll, kSpriteListAdd, kPadButtons,
       kWaitFrames, kSfxInit, kPlayerUpdate, kPlayerAct, kUpdatePickups, kUpdateEnemies,
       kUpdateEnemyShots, kUpdatePlayerShots, kUpdatePlatforms, kEnemyHitCheck, kHealthMeter,
       kStatusBar, kScoreBonus, kExpand, kSpawn, kBlankPalettes, kLevelPalettes, kStartSong,
       kMusicInit},
      &n);
  dh::load(test_image(), t, n);
}

TEST(PlayLevel, AgreesWithItsSixtyEightThousandVersion) {
  std::mt19937 rng(22);
  auto pick = [&](s32 lo, s32 hi) { return s32(lo + s32(rng() % u32(hi - lo + 1))); };
  for (int round = 0; round < 60; ++round) {
    load_for_diff();
    Start s;
    s.player_count = u32(pick(1, 2));
    s.music = u32(pick(0, 2));
    s.extra_song = u32(pick(0, 1));
    s.sfx = u32(pick(0, 1));
    s.level = u32(pick(0, 13));
    s.scroll_x = pick(-3 * kWrapX, 3 * kWrapX);
    s.scroll_y = pick(-3 * kWrapY, 3 * kWrapY);
    s.spawn_x = pick(-40, 40);
    s.spawn_y = pick(-40, 40);
    s.last_x = round % 3 ? s.scroll_x : pick(-100, 100);
    s.last_y = round % 4 ? s.scroll_y : pick(-100, 100);
    s.pad_number[0] = u32(pick(1, 3));
    s.pad_number[1] = u32(pick(1, 3));
    s.counter[0] = pick(-1, 2);
    s.counter[1] = pick(-1, 2);
    s.state[0] = u32(pick(0, 1));
    s.state[1] = u32(pick(0, 1));
    s.slot0_x = pick(-50, 3500);
    s.sub_area_mark = u8(pick(0, 2));
    prepare(s);
    dh::set_ram32(ram::CheckpointIndex, u32(pick(0, 3)));
    dh::set_ram32(ram::StartCheckpoint, u32(pick(0, 3)));
    dh::set_ram32(ram::CameraX, u32(pick(-10, 4000)));
    dh::set_ram32(kLog, 0xFFE100);
    dh::set_ram32(kCountdown, u32(pick(1, 6)));
    dh::set_ram32(kRandom, rng());
    dh::set_ram32(kResult, u32(pick(1, 4)));
    dh::set_ram16(kPads, u16(rng()));
    dh::set_ram16(kPads + 2, u16(rng()));
    dh::set_ram32(kDx, u32(pick(-20, 20)));
    dh::set_ram32(kDy, u32(pick(-6, 6)));
    const dh::Outcome o = dh::run(kEntry, &game::play_level);
    ASSERT_EQ(o.difference, "") << "round " << round;
    EXPECT_GT(dh::ram32(kWaits), 0u);
    EXPECT_GT(s32(dh::ram32(ram::LevelResult)), 0);
  }
}

}  // namespace
