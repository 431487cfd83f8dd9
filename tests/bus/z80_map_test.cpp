// The Z80's memory map, its port aliases and the VDP's DMA source read.
#include <gtest/gtest.h>

#include "runtime/bus/z80_map.h"
#include "tests/bus/bus_fixture.h"

namespace {

class Z80Map : public ::testing::Test {
 protected:
  // Every test shares the global g_machine, so it is reset first; bus() hands the map the same
  // record the tests inspect.
  void SetUp() override { bus_test_reset(); }
  BusRecord* bus() { return &g_machine.bus; }
  // Shifts a bank number in, one bit per write, lowest bit first.
  void set_bank(u32 bank) {
    // Nine writes fill the nine-bit register: each new bit enters at bit 8 and the rest shift
    // down, so bit 0 of bank, written first, ends at bit 0.
    for (int i = 0; i < 9; ++i) z80_mem_write(bus(), 0x6000, u8((bank >> i) & 1));
  }
};

TEST_F(Z80Map, RamIsMirroredTwice) {
  z80_mem_write(bus(), 0x2005, 0x5C);
  EXPECT_EQ(z80_mem_read(bus(), 0x0005), 0x5C);
  EXPECT_EQ(z80_mem_read(bus(), 0x2005), 0x5C);
  z80_mem_write(bus(), 0x1FFF, 0x01);
  EXPECT_EQ(z80_mem_read(bus(), 0x3FFF), 0x01);
  EXPECT_EQ(g_machine.bus.z80_ram[0x1FFF], 0x01);
  // The 68000 sees the same bytes.
  EXPECT_EQ(m68k_read8(0xA00005), 0x5C);
}

TEST_F(Z80Map, BankShiftRegister) {
  for (int i = 0; i < 9; ++i) z80_mem_write(bus(), 0x6000, 1);
  EXPECT_EQ(g_machine.bus.bank, 0x1FFu);
  // Only bit 0 of the value counts, and the whole $6000-$60FF range takes it.
  z80_mem_write(bus(), 0x60FF, 0xFE);
  // 0x1FF shifts down one place with a 0 entering at bit 8, giving 0x0FF.
  EXPECT_EQ(g_machine.bus.bank, 0x0FFu);
  const u32 banks[] = {0x000, 0x001, 0x140, 0x155, 0x1FE};
  for (u32 b : banks) {
    set_bank(b);
    EXPECT_EQ(g_machine.bus.bank, b);
  }
  // $6100 and above is not the bank register.
  z80_mem_write(bus(), 0x6100, 1);
  // Still 0x1FE from the last set_bank, so the write at $6100 shifted nothing in.
  EXPECT_EQ(g_machine.bus.bank, 0x1FEu);
}

struct WindowCase {
  const char* what;
  u32 bank;
  u16 z80_address;
  u8 expected;
};

TEST_F(Z80Map, WindowReadsThe68000Map) {
  FixtureImage img;
  img.put16(0x008000, 0x1234).put16(0x0F8002, 0xABCD);
  bus_test_load_rom(img);
  g_work_ram.bytes[0x8000] = 0x99;
  g_work_ram.bytes[0xFFFF] = 0x77;
  g_machine.bus.z80_ram[0x0123] = 0x42;
  // The window maps Z80 $8000-$FFFF to 68000 address bank × $8000 plus the offset: bank $1F and
  // $8003 reach $0F8003, the low byte of 0xABCD; bank $1FF reaches $FF8000, work RAM byte $8000;
  // bank $140 reaches $A00123, the Z80's own RAM.
  const WindowCase cases[] = {
      {"ROM even", 0x001, 0x8000, 0x12},
      {"ROM odd", 0x001, 0x8001, 0x34},
      {"ROM high bank", 0x01F, 0x8003, 0xCD},
      {"work RAM through bank $1FF", 0x1FF, 0x8000, 0x99},
      {"work RAM last byte", 0x1FF, 0xFFFF, 0x77},
      {"own RAM through the window", 0x140, 0x8123, 0x42},
      {"unmapped", 0x0A0, 0x8000, 0xFF},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    set_bank(c.bank);
    EXPECT_EQ(z80_mem_read(bus(), c.z80_address), c.expected);
  }
}

TEST_F(Z80Map, WindowWritesAre68000ByteWrites) {
  set_bank(0x1FF);
  z80_mem_write(bus(), 0x8001, 0x5A);
  EXPECT_EQ(g_work_ram.bytes[0x8001], 0x5A);
  // The neighbouring byte stays zero, so a window write changes one byte only.
  EXPECT_EQ(g_work_ram.bytes[0x8000], 0x00);
  // A YM write through the window is stamped on the 68000's clock.
  set_bank(0x140);  // $A00000
  g_sched.frame_cycles = 10;
  line_start_clock = 3420 * 7;
  z80_mem_write(bus(), 0xC000, 0x22);  // $A04000
  std::vector<AudioWriteEntry> w = queued_writes();
  ASSERT_EQ(w.size(), 1u);
  // The stamp is frame_cycles × 7 = 70; line_start_clock is set far off so a stamp built from it
  // would fail here.
  EXPECT_EQ(w[0].stamp, 70u);
  EXPECT_EQ(w[0].port, 0);
  EXPECT_EQ(w[0].value, 0x22);
  EXPECT_EQ(g_machine.bus.ym_latch[0], 0x22);
  // ROM through the window takes no writes.
  set_bank(0x000);
  const std::vector<u8> before = machine_snapshot();
  z80_mem_write(bus(), 0x8000, 0x11);
  EXPECT_EQ(first_difference(machine_snapshot(), before), -1);
}

TEST_F(Z80Map, SoundWritesAreStampedOnTheZ80Clock) {
  g_machine.z80.pc = 0x0123;
  line_start_clock = 5 * 3420;
  z80_line_clock = 10 * 15;
  // Z80 stamps are line_start_clock plus z80_line_clock: 5 × 3420 + 10 × 15 = 17,250.
  z80_mem_write(bus(), 0x4000, 0x2B);
  z80_line_clock = 14 * 15;
  z80_mem_write(bus(), 0x4001, 0x80);
  z80_mem_write(bus(), 0x5FFE, 0x30);  // the four ports repeat through the range
  z80_mem_write(bus(), 0x7F11, 0x9F);
  std::vector<AudioWriteEntry> w = queued_writes();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0].stamp, 5u * 3420 + 150);
  EXPECT_EQ(w[0].port, 0);
  EXPECT_EQ(w[0].value, 0x2B);
  EXPECT_EQ(w[1].stamp, 5u * 3420 + 210);
  EXPECT_EQ(w[1].port, 1);
  EXPECT_EQ(w[1].value, 0x80);
  EXPECT_EQ(w[2].port, 2);
  // $5FFE & 3 = 2 selects port 2; the PSG at $7F11 is queued as port 4.
  EXPECT_EQ(w[3].port, 4);
  EXPECT_EQ(w[3].value, 0x9F);
  EXPECT_EQ(sound_write_source_pc, 0x0123u);
  EXPECT_EQ(z80_clock_in_frame(), 5u * 3420 + 210);
  EXPECT_EQ(z80_current_pc(), 0x0123);
}

TEST_F(Z80Map, PsgOnlyAt7F11AndOpenReads) {
  // Addresses beside $7F11 and other unused ones in $6100-$7FFF queue nothing and change no byte
  // of the machine.
  const u16 ignored[] = {0x7F10, 0x7F13, 0x7F17, 0x6100, 0x7FFF};
  const std::vector<u8> before = machine_snapshot();
  for (u16 a : ignored) z80_mem_write(bus(), a, 0x9F);
  EXPECT_TRUE(queued_writes().empty());
  EXPECT_EQ(first_difference(machine_snapshot(), before), -1);
  // The bank register and the PSG take writes only: reads of them return 0xFF like other open
  // addresses.
  const u16 open[] = {0x6000, 0x60FF, 0x7F11, 0x7FFF};
  for (u16 a : open) EXPECT_EQ(z80_mem_read(bus(), a), 0xFF) << std::hex << a;
}

TEST_F(Z80Map, StatusReadAdvancesTimerBOnTheZ80Clock) {
  // Start Timer B at absolute time 0 with the flag enabled.
  z80_mem_write(bus(), 0x4000, 0x26);
  z80_mem_write(bus(), 0x4001, 0xFF);
  z80_mem_write(bus(), 0x4000, 0x27);
  z80_mem_write(bus(), 0x4001, 0x0A);
  line_start_clock = 4 * 3420;  // 13,680
  z80_line_clock = 163 * 15;    // 16,125 in all
  // The flag is still clear at 16,125 and set at 16,140; the second read, at $5123, shows the
  // status also answers through the mirrored range.
  EXPECT_EQ(z80_mem_read(bus(), 0x4000), 0x00);
  z80_line_clock = 164 * 15;    // 16,140
  EXPECT_EQ(z80_mem_read(bus(), 0x5123), 0x02);
}

TEST_F(Z80Map, PortsAliasTheMemoryMap) {
  Z80State& z = g_machine.z80;
  // The port and memory callbacks receive z.user as their bus, so it must point at g_machine.bus.
  ASSERT_EQ(z.user, &g_machine.bus);
  g_machine.bus.z80_ram[0x0005] = 0x66;
  // B forms the high byte of the port address: 0x20 and 0x05 give $2005.
  z.b = 0x20;
  EXPECT_EQ(z80_port_in(&z, 0x05), 0x66);  // $2005 mirrors $0005
  z.b = 0x7F;
  z80_port_out(&z, 0x11, 0x8F);
  std::vector<AudioWriteEntry> w = queued_writes();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].port, 4);
  EXPECT_EQ(w[0].value, 0x8F);
  // The installed memory callbacks forward to the map as well.
  z.mem_write(z.user, 0x0100, 0x3C);
  EXPECT_EQ(z.mem_read(z.user, 0x2100), 0x3C);
}

TEST_F(Z80Map, DmaSourceReadIsA68000WordRead) {
  g_work_ram.bytes[0x0010] = 0xBE;
  g_work_ram.bytes[0x0011] = 0xEF;
  // Bytes 0xBE, 0xEF at work RAM $10 read back big-endian as 0xBEEF, through the free function and
  // the VDP's callback alike.
  EXPECT_EQ(vdp_dma_read(nullptr, 0xFF0010), 0xBEEF);
  EXPECT_EQ(g_machine.vdp.dma_read(nullptr, 0xFF0010), 0xBEEF);
  EXPECT_EQ(vdp_dma_read(nullptr, 0xA11100), 0x0100);
}

}  // namespace
