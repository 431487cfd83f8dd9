// The runner boots a fixture image natively: the reset thunk runs
// reset_entry on the game fiber, main_startup sets up the VDP (here a
// stand-in that the floor runs), the PSG, the pads and the Z80, the game's
// flow (a test routine) installs a frame hook and waits for frames, and the
// VBlank handler runs every frame with pads_poll and the hook.
#include <gtest/gtest.h>

#include <cstring>

#include "game/dispatch_table.h"
#include "game/kit/gen.h"
#include "game/system/routines.h"
#include "runtime/engine/frame.h"
#include "runtime/interp/floor.h"
#include "runtime/interp/m68k_interp.h"
#include "tests/engine/engine_harness.h"
#include "tests/game/support/diff_harness.h"
#include "tests/game/support/system_fixture.h"

namespace {

constexpr u32 kFlowLoops = 0xFF9300;

// The frame hook: counts its calls.
void frame_hook() {
  const u32 v = gen::rd16(sysfix::kFrameHookCalls);  // ADDQ.W #1,$FF9000
  gen::wr16(sysfix::kFrameHookCalls, gen::add(gen::kW, v, 1));
  gen::charge(20);
  gen::rts();
}

// Stands in for the game's top-level flow: installs the frame hook, then
// waits one frame at a time for ever.
void main_flow() {
  gen::push32(sysfix::kFrameHookCode);  // PEA $0C4000
  gen::charge(20);
  GEN_CALL(0x003672, 0x003678, 0x000552, &game::set_frame_hook, 20);
  gen::a(7) += 4;
  gen::charge(8);
  for (;;) {
    gen::push32(1);  // PEA 1.W
    gen::charge(16);
    GEN_CALL(0x003680, 0x003686, 0x002DA4, &game::wait_frames, 20);
    gen::a(7) += 4;
    gen::charge(8);
    const u32 v = gen::rd32(kFlowLoops);  // ADDQ.L #1,$FF9300
    gen::wr32(kFlowLoops, gen::add(gen::kL, v, 1));
    gen::charge(28);
  }
}

DispatchEntry g_table[kDispatchEntryCount + 2];

u32 build_table() {
  u32 count = 0;
  const DispatchEntry* base = sysfix::table(&count);
  u32 n = 0;
  bool hook_placed = false;
  for (u32 i = 0; i < count; ++i) {
    if (!hook_placed && base[i].address > sysfix::kFrameHookCode) {
      g_table[n++] = {sysfix::kFrameHookCode, 0, &frame_hook};
      hook_placed = true;
    }
    g_table[n] = base[i];
    if (g_table[n].address == 0x00366C) g_table[n].routine = &main_flow;
    ++n;
  }
  g_table[n] = {0, 0, nullptr};
  return n;
}

TEST(BootFrames, ResetRunsNativelyAndVblanksServicePadsAndHook) {
  const u32 count = build_table();
  eh::start(nullptr, g_table, count);
  FixtureImage img = sysfix::image();
  // setup_vdp's stand-in: display and VBlank interrupt on, then RTS.
  const u16 setup_vdp[] = {0x33FC, 0x8174, 0x00C0, 0x0004, 0x4E75};
  for (u32 i = 0; i < 5; ++i) img.put16(0x000E90 + 2 * i, setup_vdp[i]);
  std::memset(&g_rom, 0, sizeof g_rom);
  std::memcpy(g_rom.bytes, img.bytes().data(), img.size());
  g_rom.size = u32(img.size());
  m68k_interp_flush_decode_cache();
  floor_reset();
  const u32 floor_before = floor_call_count();
  for (u32 a = 0xFFA000; a < 0xFFA100; ++a) dh::set_ram8(a, 0xA5);

  FrameInput input{};
  // A six-button pad on port 1 with an extra button held: the poll's one
  // TH edge a frame still reads it as a three-button pad.
  input.pad[0] = kPadStart | kPadX;
  input.six_button[0] = 1;
  input.pad[1] = kPadLeft | kPadC;
  input.active_ports = 3;
  for (int f = 0; f < 30; ++f) ASSERT_EQ(gameplay_tick(&input, nullptr, nullptr), 1);

  // The reset ran from its thunk: work RAM was cleared (the fixture's
  // untouched markers are gone) and the interrupt mask went down to 3.
  for (u32 a = 0xFFA000; a < 0xFFA100; ++a) ASSERT_EQ(dh::ram8(a), 0) << a;
  EXPECT_EQ(g_regs.sr & 0x0700, 0x0300);
  EXPECT_EQ(g_machine.vdp.reg[1], 0x74);  // the floor ran setup_vdp's stand-in
  EXPECT_GT(floor_call_count(), floor_before);
  // Z80: RAM cleared, bus given back, held in reset.
  EXPECT_EQ(g_machine.bus.busreq, 0);
  EXPECT_EQ(g_machine.bus.reset_off, 0);
  EXPECT_EQ(g_machine.bus.pad_control[0], 0x40);
  // VBlank handlers counted frames, polled the pad and ran the hook.
  const u32 vblanks = dh::ram32(0xFF55EA);
  const u16 hook_calls = dh::ram16(sysfix::kFrameHookCalls);
  EXPECT_GE(vblanks, 10u);
  EXPECT_LE(vblanks, 30u);
  EXPECT_GT(hook_calls, 5u);
  EXPECT_LT(hook_calls, vblanks);
  EXPECT_EQ(dh::ram16(0xFF0338), kPadStart);
  EXPECT_EQ(dh::ram16(0xFF033A), kPadLeft | kPadC);
  EXPECT_EQ(dh::ram32(0xFF0000), sysfix::kFrameHookCode);
  // The flow's frame waits went to the floor's wait stand-in, one per loop.
  EXPECT_GT(dh::ram32(kFlowLoops), 5u);
  EXPECT_GE(dh::ram16(sysfix::kWaitCalls), dh::ram32(kFlowLoops));
  EXPECT_LE(dh::ram16(sysfix::kWaitCalls), dh::ram32(kFlowLoops) + 1);

  // Each further frame adds exactly one VBlank and one hook call.
  ASSERT_EQ(gameplay_tick(&input, nullptr, nullptr), 1);
  EXPECT_EQ(dh::ram32(0xFF55EA), vblanks + 1);
  EXPECT_EQ(dh::ram16(sysfix::kFrameHookCalls), hook_calls + 1);
  EXPECT_EQ(dh::ram16(0xFF0338), kPadStart);

  dispatch_install_table(nullptr, 0);
  g_spec = &kGameSpec;
}

}  // namespace
