// The frame ring: which frame numbers count as present, and that a captured
// slot holds the machine as it was, field by field.
#include "diag/frame_ring.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/registers.h"
#include "runtime/sound/z80_state.h"

namespace {

// The ring is reset before machine_init, and work RAM and the 68000 registers are zeroed, so each
// test starts from an empty ring; TearDown resets it again so captures do not leak into other
// tests.
class FrameRingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ring_reset();
    machine_init();
    std::memset(&g_work_ram, 0, sizeof(g_work_ram));
    std::memset(&g_regs, 0, sizeof(g_regs));
  }
  void TearDown() override { frame_ring_reset(); }
};

TEST_F(FrameRingTest, PresenceRules) {
  EXPECT_FALSE(frame_ring_present(0));  // before any capture, although slot 0 would read as frame 0
  // Each capture here returns f + 1, the same value next_frame holds afterwards.
  for (u32 f = 0; f < 10; ++f) EXPECT_EQ(frame_ring_capture(f), f + 1);
  for (u32 f = 0; f < 10; ++f) EXPECT_TRUE(frame_ring_present(f)) << f;
  EXPECT_FALSE(frame_ring_present(10));
  EXPECT_EQ(g_frame_ring.last_frame, 9u);
  EXPECT_EQ(g_frame_ring.next_frame, 10u);
  // Together these checks imply 600 slots: frame 600 takes frame 0's slot, and after frame 999 the
  // oldest frame kept is 999 − 599 = 400.
  for (u32 f = 10; f <= 600; ++f) frame_ring_capture(f);
  EXPECT_FALSE(frame_ring_present(0));  // its slot now holds 600
  EXPECT_TRUE(frame_ring_present(1));
  EXPECT_TRUE(frame_ring_present(600));
  for (u32 f = 601; f < 1000; ++f) frame_ring_capture(f);
  EXPECT_FALSE(frame_ring_present(399));
  EXPECT_TRUE(frame_ring_present(400));
  // A frame number that was never captured.
  EXPECT_FALSE(frame_ring_present(0xFFFFFFFFu));
  // A run of extra frames after frame N keeps numbering on.
  for (u32 f = 1000; f <= 1050; ++f) frame_ring_capture(f);
  for (u32 f = 1000; f <= 1050; ++f) EXPECT_TRUE(frame_ring_present(f));
  EXPECT_EQ(g_frame_ring.last_frame, 1050u);
}

TEST_F(FrameRingTest, CapturedSlotEqualsTheLiveMachine) {
  for (int i = 0; i < 8; ++i) {
    g_regs.d[i] = 0x11111111u * u32(i + 1);
    g_regs.a[i] = 0x01010101u * u32(i + 1);
  }
  g_regs.pc = 0x1234;
  g_regs.usp = 0xFF8000;
  g_regs.sr = 0x271F;  // S, mask 7, X N Z V C
  g_work_ram.bytes[0] = 0x5A;
  g_work_ram.bytes[0xFFFF] = 0xA5;
  VdpState& v = g_machine.vdp;
  v.reg[1] = 0x74;  // display, vint, dma, v30
  v.reg[2] = 0x38;
  v.reg[4] = 0x07;
  v.reg[5] = 0x7F;
  v.reg[12] = 0x81;
  v.reg[13] = 0x3F;
  v.reg[15] = 2;
  v.reg[16] = 0x31;  // width 64, height 128
  v.reg[19] = 0x34;
  v.reg[20] = 0x12;
  v.reg[21] = 0x56;
  v.reg[22] = 0x34;
  v.reg[23] = 0xD2;
  v.vram[0xFFFF] = 0x99;
  v.cram[5] = 0x0E0E;
  v.vsram[39] = 0x3FF;
  v.address = 0xC000;
  v.code = 3;
  Z80State& z = g_machine.z80;
  z.f = 0x80;  // the core's bit 7 is the Z80's carry
  z.f_alt = 0x41;
  z.a = 1;
  z.ix = 0xABCD;
  z.iy = 0x1234;
  z.sp = 0x1FF0;
  z.pc = 0x0100;
  // These two flags are expected to come out as iff 1 and irq_pending 1.
  z.state = kZ80Iff1 | kZ80IrqLine;
  g_machine.bus.z80_ram[8191] = 0x77;
  g_machine.bus.busreq = 1;
  // A zero reset_off is expected to read as reset_held 1.
  g_machine.bus.reset_off = 0;
  g_machine.bus.bank = 0x1FF;

  frame_ring_capture(42);
  const FrameSnapshot* s = frame_ring_get(42);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->frame, 42u);
  // None of these fields come from the state set above; they must read -1, 0 and 0.
  EXPECT_EQ(s->verify_pass, -1);
  EXPECT_EQ(s->fm_length, 0);
  EXPECT_EQ(s->psg_length, 0);
  EXPECT_EQ(std::memcmp(s->wram, g_work_ram.bytes, sizeof(s->wram)), 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(s->m68k.d[i], g_regs.d[i]);
    EXPECT_EQ(s->m68k.a[i], g_regs.a[i]);
  }
  EXPECT_EQ(s->m68k.pc, 0x1234u);
  EXPECT_EQ(s->m68k.usp, 0xFF8000u);
  EXPECT_EQ(s->m68k.sr, 0x271F);
  // 0x271F sets all five low flag bits (0x1F), S (0x2000) and mask 7 (0x0700).
  EXPECT_EQ(s->m68k.c + s->m68k.v + s->m68k.z + s->m68k.n + s->m68k.x, 5);
  EXPECT_EQ(s->m68k.s, 1);
  EXPECT_EQ(s->m68k.imask, 7);

  // The core's bit-7 carry must come out as bit 0, while f_alt 0x41 is expected unchanged.
  EXPECT_EQ(s->z80.f, 0x01);  // only carry
  EXPECT_EQ(s->z80.f_alt, 0x41);
  EXPECT_EQ(s->z80.ixh, 0xAB);
  EXPECT_EQ(s->z80.ixl, 0xCD);
  EXPECT_EQ(s->z80.iyh, 0x12);
  EXPECT_EQ(s->z80.iyl, 0x34);
  EXPECT_EQ(s->z80.sp, 0x1FF0);
  EXPECT_EQ(s->z80.pc, 0x0100);
  EXPECT_EQ(s->z80.iff, 1);
  EXPECT_EQ(s->z80.irq_pending, 1);
  EXPECT_EQ(s->z80.ram[8191], 0x77);
  EXPECT_EQ(s->z80.bus_requested, 1);
  EXPECT_EQ(s->z80.reset_held, 1);
  EXPECT_EQ(s->z80.bank, 0x1FF);

  const VdpSnapshot& d = s->vdp;
  // The expected values equal reg2 0x38 << 10, reg4 0x07 << 13, reg5 0x7F << 9 and reg13 0x3F <<
  // 10.
  EXPECT_EQ(d.plane_a, 0xE000u);
  EXPECT_EQ(d.plane_b, 0xE000u);
  EXPECT_EQ(d.sprite_table, 0xFE00u);
  EXPECT_EQ(d.hscroll, 0xFC00u);
  EXPECT_EQ(d.display, 1);
  EXPECT_EQ(d.vint, 1);
  EXPECT_EQ(d.dma, 1);
  EXPECT_EQ(d.v30, 0);
  // h40 comes from reg12 0x81, and reg15 2 is expected as increment 2.
  EXPECT_EQ(d.h40, 1);
  EXPECT_EQ(d.increment, 2);
  // Width 64 is 1 << 6 and height 128 gives the mask 127.
  EXPECT_EQ(d.plane_w_shift, 6);
  EXPECT_EQ(d.plane_h_mask, 127);
  // reg20:reg19 gives 0x1234, and reg23 0xD2 gives mode 3 from its top two bits and 0x52 as the
  // source's top byte, above 0x34 and 0x56.
  EXPECT_EQ(d.dma_len, 0x1234);
  EXPECT_EQ(d.dma_src, 0x523456u);
  EXPECT_EQ(d.dma_mode, 3);
  EXPECT_EQ(d.access_addr, 0xC000u);
  EXPECT_EQ(d.access_code, 3);
  EXPECT_EQ(d.vram[0xFFFF], 0x99);
  EXPECT_EQ(d.cram[5], 0x0E0E);
  EXPECT_EQ(d.vsram[39], 0x3FF);
  // Entries 40 to 63 were never written, so they must read zero.
  for (int i = 40; i < 64; ++i) EXPECT_EQ(d.vsram[i], 0) << i;
  // A later change of the machine leaves the stored frame as it was.
  g_work_ram.bytes[0] = 0;
  // The snapshot keeps its own copy of work RAM.
  EXPECT_EQ(frame_ring_get(42)->wram[0], 0x5A);
}

}  // namespace
