// The FrameHook routine of the title and ending screens: the music, then the
// effects, each advanced once per call.
#include <gtest/gtest.h>

#include "game/kit/gen.h"
#include "game/level_setup/frame_hooks.h"
#include "runtime/engine/scheduler.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(level_frame_hooks);

namespace {

constexpr u32 kMusicFrameHook = 0x00E862;

FixtureImage image() {
  FixtureImage img;
  img.put_blob(fixture_level_frame_hooks, fixture_level_frame_hooks_size);
  return img;
}

TEST(MusicFrameHook, MusicThenEffectsAgainstThe68000Version) {
  // The fixture's two recording callees run in the floor, not the drivers.
  u32 n = 0;
  const DispatchEntry* table = dh::production_without({0x00325E, 0x00EA94}, &n);
  dh::load(image(), table, n);
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x01010101u * u32(r + 3);
  for (u32 call = 1; call <= 3; ++call) {
    const dh::Outcome o = dh::run(kMusicFrameHook, &game::music_frame_hook);
    EXPECT_EQ(o.difference, "") << call;
    EXPECT_EQ(dh::ram32(0xFFE000), call);  // music_tick's calls
    EXPECT_EQ(dh::ram32(0xFFE004), call);  // the count sfx_tick saw: music first
    EXPECT_EQ(dh::ram32(0xFFE008), call);
    g_regs.a[7] += 4;  // the caller's pop of the return address
  }
}

u32 g_order = 0;
u32 g_music_at = 0, g_sfx_at = 0;
void music_tick() {
  g_music_at = ++g_order;
  gen::rts();
}
void sfx_tick() {
  g_sfx_at = ++g_order;
  gen::rts();
}

TEST(MusicFrameHook, ThreeInstructionsOf56Cycles) {
  u32 n = 0;
  const DispatchEntry* table =
      dh::production_with({{0x00EA94, 0, &music_tick}, {0x00325E, 0, &sfx_tick}}, &n);
  dh::load(image(), table, n);
  g_order = 0;
  const u64 before = insn_count();
  const u32 cycles = dh::run_native(&game::music_frame_hook);
  // The two callees' RTS are their own instructions, 16 cycles each.
  EXPECT_EQ(cycles, 56u + 2 * 16u);
  EXPECT_EQ(insn_count() - before, 3u + 2u);
  EXPECT_EQ(g_music_at, 1u);
  EXPECT_EQ(g_sfx_at, 2u);
}

}  // namespace
