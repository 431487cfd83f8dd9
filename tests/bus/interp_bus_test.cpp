// A small 68000 program run by the interpreter reaches the pads, the Z80 bus
// lines, Z80 RAM and the VDP through the bus access layer.
#include <gtest/gtest.h>

#include "runtime/interp/m68k_interp.h"
#include "tests/bus/bus_fixture.h"

QVL_FIXTURE_BLOB(pad_probe);

namespace {

TEST(InterpThroughBus, PadProtocolBusRequestAndVdp) {
  bus_test_reset();
  FixtureImage img;
  img.put_blob(fixture_pad_probe, fixture_pad_probe_size);
  img.put32(0, 0x00FFFE00).put32(4, 0x200);
  bus_test_load_rom(img);
  pad_set_six_button(0, 1);
  pad_set_buttons(0, kPadB | kPadZ | kPadStart);
  g_regs.a[7] = 0x00FFFE00;
  g_regs.sr = 0x2700;
  u32 exit_pc = 0;
  ASSERT_EQ(m68k_interp_run_subroutine(0x200, &exit_pc), kInterpDone);
  // TH high / low pairs for edges 1 to 4.
  const u8 expected[] = {
      0x6F, 0x13,  // B pressed; then Start pressed, A released
      0x6F, 0x13,
      0x6F, 0x10,  // third edge: bits 0-3 read 0
      0x6E, 0x1F,  // Z pressed on the extra buttons; fourth edge: bits 0-3 set
  };
  for (size_t i = 0; i < sizeof expected; ++i)
    EXPECT_EQ(g_work_ram.bytes[i], expected[i]) << "byte " << i;
  EXPECT_EQ(be_load16(&g_work_ram.bytes[8]), 0x0080);  // version word
  EXPECT_EQ(g_machine.bus.z80_ram[0x40], 0x5A);
  EXPECT_EQ(g_machine.bus.busreq, 0);
  EXPECT_EQ(g_machine.vdp.vram[0x20], 0xBE);
  EXPECT_EQ(g_machine.vdp.vram[0x21], 0xEF);
  EXPECT_GT(g_bus_ring.total, 20u);
}

}  // namespace
