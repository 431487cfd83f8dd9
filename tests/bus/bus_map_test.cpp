// The 68000 memory map: reads and writes of every region, the sound ports,
// the Z80 bus lines, the I/O chip with its pads, Timer B and the SRAM window.
#include <gtest/gtest.h>

#include "tests/bus/bus_fixture.h"

namespace {

class BusMap : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_test_reset();
    FixtureImage img;
    img.put16(0x000000, 0x00FF).put16(0x000002, 0xFE00);
    img.put32(0x001000, 0x12345678);
    img.put16(0x0FFFFE, 0xCAFE);
    bus_test_load_rom(img);
    g_work_ram.bytes[0x1234] = 0xAB;
    g_work_ram.bytes[0x1235] = 0xCD;
    g_work_ram.bytes[0xFFFE] = 0x11;
    g_work_ram.bytes[0xFFFF] = 0x22;
    g_work_ram.bytes[0x0000] = 0x33;
    g_machine.bus.z80_ram[0x0010] = 0x5A;
    g_machine.bus.z80_ram[0x0011] = 0xA5;
    g_machine.bus.z80_ram[0x1FFF] = 0x77;
  }
};

struct ReadCase {
  u32 address;
  u16 expected;
};

TEST_F(BusMap, WordReadsOfEveryRegion) {
  const ReadCase cases[] = {
      {0x001000, 0x1234},    // ROM
      {0x001001, 0x3456},    // odd address: bytes a and a + 1
      {0x0FFFFE, 0xCAFE},    // last fixture word
      {0x3FFFFE, 0x0000},    // ROM space past the image
      {0xFF1234, 0xABCD},    // work RAM
      {0xFFFFFF, 0x2233},    // work RAM wraps within its 64 KiB
      {0x01FF1234, 0xABCD},  // bits above 24 are ignored
      {0x400000, 0xFFFF},    // unmapped
      {0x7FFFFE, 0xFFFF},
      {0x9FFFFE, 0xFFFF},
      {0xA00010, 0x5AA5},    // Z80 RAM
      {0xA01FFF, 0x7700},    // Z80 RAM wraps within its 8 KiB
      {0xA02000, 0x0000},    // YM status (nothing raised)
      {0xA05FFE, 0x0000},
      {0xA06000, 0xFFFF},    // bank register and above read open
      {0xA0FFFE, 0xFFFF},
      {0xA10000, 0x0080},    // I/O version
      {0xA10020, 0xFFFF},    // past the I/O chip
      {0xA11100, 0x0100},    // bus not requested
      {0xA11200, 0x0000},    // Z80 held in reset
      {0xA14000, 0xFFFF},
      {0xC00010, 0xFFFF},    // past the VDP ports
      {0xC00020, 0xFFFF},
      {0xFEFFFE, 0xFFFF},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "address $" << c.address);
    EXPECT_EQ(m68k_read16(c.address), c.expected);
    EXPECT_EQ(mem_peek16(c.address), c.expected);
  }
}

TEST_F(BusMap, ByteReadsPickTheByteOfTheEvenWord) {
  const ReadCase cases[] = {
      {0x001000, 0x12}, {0x001001, 0x34}, {0x001003, 0x78}, {0xFF1235, 0xCD},
      {0xA10000, 0x00}, {0xA10001, 0x80}, {0xA00011, 0xA5}, {0x400001, 0xFF},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "address $" << c.address);
    EXPECT_EQ(m68k_read8(c.address), c.expected);
    EXPECT_EQ(mem_peek8(c.address), c.expected);
  }
}

TEST_F(BusMap, LongReadsAreTwoWordsHighFirst) {
  EXPECT_EQ(m68k_read32(0x001000), 0x12345678u);
  // The second word of a long at the top of RAM is address 0 (ROM).
  EXPECT_EQ(m68k_read32(0xFFFFFE), 0x112200FFu);
  EXPECT_EQ(mem_peek32(0xFFFFFE), 0x112200FFu);
}

TEST_F(BusMap, WritesToRamAndZ80Ram) {
  m68k_write16(0xFF0100, 0xBEEF);
  m68k_write8(0xFF0103, 0x42);
  m68k_write32(0xFF0200, 0x01020304);
  m68k_write16(0xFFFFFF, 0x9988);  // wraps to $FF0000
  EXPECT_EQ(g_work_ram.bytes[0x100], 0xBE);
  EXPECT_EQ(g_work_ram.bytes[0x101], 0xEF);
  EXPECT_EQ(g_work_ram.bytes[0x103], 0x42);
  EXPECT_EQ(be_load32(&g_work_ram.bytes[0x200]), 0x01020304u);
  EXPECT_EQ(g_work_ram.bytes[0xFFFF], 0x99);
  EXPECT_EQ(g_work_ram.bytes[0x0000], 0x88);

  // A word write to Z80 RAM stores only its high byte.
  m68k_write16(0xA00100, 0xABCD);
  EXPECT_EQ(g_machine.bus.z80_ram[0x100], 0xAB);
  EXPECT_EQ(g_machine.bus.z80_ram[0x101], 0x00);
  m68k_write8(0xA00101, 0x66);
  EXPECT_EQ(g_machine.bus.z80_ram[0x101], 0x66);
}

TEST_F(BusMap, WritesToRomAndUnmappedAreasChangeNothing) {
  const std::vector<u8> before = machine_snapshot();
  const u32 addresses[] = {0x000000, 0x001001, 0x3FFFFE, 0x400000, 0x7FFFFE, 0x9FFFFC,
                           0xA06000, 0xA0FFFE, 0xA10020, 0xA14000, 0xC00018, 0xFEFFFC};
  for (u32 a : addresses) {
    m68k_write16(a, 0x5555);
    m68k_write8(a + 1, 0x55);
    m68k_write32(a, 0x55555555);
  }
  EXPECT_EQ(first_difference(machine_snapshot(), before), -1);
  EXPECT_EQ(g_rom.bytes[0x1000], 0x12);
  EXPECT_TRUE(queued_writes().empty());
}

struct SoundWriteCase {
  const char* what;
  u32 address;
  int width;  // 8 or 16
  u16 value;
  u8 port;
  u8 queued;
};

TEST_F(BusMap, SoundPortsQueueTimedWrites) {
  const SoundWriteCase cases[] = {
      {"YM word passes its low byte", 0xA04000, 16, 0x1234, 0, 0x34},
      {"YM byte", 0xA04001, 8, 0x12, 1, 0x12},
      {"YM part 1 address", 0xA04002, 8, 0x30, 2, 0x30},
      {"YM part 1 data", 0xA04003, 8, 0x0F, 3, 0x0F},
      {"PSG word", 0xC00010, 16, 0x12AB, 4, 0xAB},
      {"PSG byte at $C00011", 0xC00011, 8, 0x9F, 4, 0x9F},
      {"PSG byte doubled at $C00013", 0xC00013, 8, 0x12, 4, 0x12},
      {"PSG last address", 0xC00016, 16, 0x00BF, 4, 0xBF},
  };
  g_sched.frame_cycles = 100;
  g_sched.master_clock_base = 5;
  for (const SoundWriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    audio_queue_reset();
    sound_write_source_pc = 0;
    if (c.width == 8)
      m68k_write8(c.address, u8(c.value));
    else
      m68k_write16(c.address, c.value);
    std::vector<AudioWriteEntry> w = queued_writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].stamp, 705u);
    EXPECT_EQ(w[0].port, c.port);
    EXPECT_EQ(w[0].value, c.queued);
    EXPECT_EQ(sound_write_source_pc, 0xFFFFu);
  }
}

TEST_F(BusMap, VdpPortsReachTheVdp) {
  m68k_write16(0xC00004, 0x8F02);      // auto-increment 2
  m68k_write32(0xC00004, 0x40000000);  // VRAM write at 0
  m68k_write16(0xC00000, 0xABCD);
  m68k_write16(0xC00002, 0x1234);      // data port mirror
  EXPECT_EQ(g_machine.vdp.vram[0], 0xAB);
  EXPECT_EQ(g_machine.vdp.vram[1], 0xCD);
  EXPECT_EQ(g_machine.vdp.vram[2], 0x12);
  m68k_write32(0xC00004, 0x00000000);  // VRAM read at 0
  EXPECT_EQ(mem_peek16(0xC00000), 0xABCD);  // the peek leaves the address alone
  EXPECT_EQ(m68k_read16(0xC00000), 0xABCD);
  EXPECT_EQ(m68k_read16(0xC00002), 0x1234);
  // Status reads carry the fixed bits; the HV counter sits at $C00008.
  EXPECT_EQ(m68k_read16(0xC00004) & 0xFF00, 0x3600);
  g_machine.vdp.line = 0x23;
  EXPECT_EQ(m68k_read16(0xC00008) >> 8, 0x23);
}

TEST_F(BusMap, DmaStallIsChargedAsWaitCycles) {
  for (u32 i = 0; i < 64; ++i) g_work_ram.bytes[i] = u8(i);
  m68k_write16(0xC00004, 0x8174);  // display, VINT, DMA enabled
  m68k_write16(0xC00004, 0x8F02);
  m68k_write16(0xC00004, 0x9320);  // 32 words
  m68k_write16(0xC00004, 0x9400);
  m68k_write16(0xC00004, 0x9500);  // source $FF0000 >> 1
  m68k_write16(0xC00004, 0x9680);
  m68k_write16(0xC00004, 0x977F);
  u32 before = g_sched.frame_cycles;
  m68k_write32(0xC00004, 0x40000080);  // VRAM write at 0 with DMA
  EXPECT_GT(g_sched.frame_cycles, before);
  EXPECT_EQ(vdp_dma_stall_get(), 0u);  // taken by the bus
  EXPECT_EQ(g_machine.vdp.vram[0], 0x00);
  EXPECT_EQ(g_machine.vdp.vram[5], 0x05);
  EXPECT_EQ(g_machine.vdp.vram[63], 63);
}

TEST_F(BusMap, Z80BusRequestAndResetLines) {
  BusRecord& b = g_machine.bus;
  m68k_write8(0xA11100, 0x01);
  EXPECT_EQ(b.busreq, 1);
  EXPECT_EQ(m68k_read16(0xA11100), 0x0000);  // granted at once
  EXPECT_EQ(m68k_read8(0xA11100), 0x00);
  m68k_write8(0xA11101, 0x00);
  EXPECT_EQ(b.busreq, 0);
  m68k_write16(0xA11100, 0x0100);
  EXPECT_EQ(b.busreq, 1);

  m68k_write16(0xA11200, 0x0100);
  EXPECT_EQ(b.reset_off, 1);
  EXPECT_EQ(m68k_read16(0xA11200), 0x0100);
  EXPECT_EQ(b.reset_pending, 0);
  m68k_write16(0xA11200, 0x0000);  // reset asserted while running
  EXPECT_EQ(b.reset_off, 0);
  EXPECT_EQ(b.reset_pending, 1);
  m68k_write16(0xA11200, 0x0100);  // releasing it does not clear the pulse
  EXPECT_EQ(b.reset_pending, 1);
  EXPECT_EQ(b.reset_off, 1);
}

TEST_F(BusMap, IoChipRegisters) {
  m68k_write8(0xA10009, 0x40);  // control 1
  m68k_write8(0xA1000B, 0x41);  // control 2
  m68k_write16(0xA1000C, 0x0042);  // control 3, low byte of the word
  m68k_write8(0xA10007, 0x99);  // port 3 data
  m68k_write8(0xA10001, 0x00);  // version takes no writes
  EXPECT_EQ(m68k_read8(0xA10009), 0x40);
  EXPECT_EQ(m68k_read8(0xA1000B), 0x41);
  EXPECT_EQ(m68k_read8(0xA1000D), 0x42);
  EXPECT_EQ(g_machine.bus.port3_data, 0x99);
  EXPECT_EQ(m68k_read8(0xA10007), 0xFF);  // port 3 reads open
  EXPECT_EQ(m68k_read8(0xA10001), 0x80);
  for (u32 a = 0xA1000F; a <= 0xA1001F; a += 2) EXPECT_EQ(m68k_read8(a), 0x00) << std::hex << a;
}

struct PadCase {
  u16 buttons;
  u8 th_high;
  u8 th_low;
};

TEST_F(BusMap, ThreeButtonPadBothThPhases) {
  const PadCase cases[] = {
      {0, 0x7F, 0x33},
      {kPadUp | kPadB, 0x6E, 0x32},
      {kPadA | kPadStart, 0x7F, 0x03},
      {kPadLeft | kPadRight | kPadC, 0x53, 0x33},
      {kPadDown | kPadX | kPadMode, 0x7D, 0x31},  // X and Mode do not exist here
  };
  for (int port = 0; port < 2; ++port) {
    u32 data = 0xA10003 + 2 * u32(port);
    for (const PadCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "port " << port << " buttons " << c.buttons);
      pad_set_buttons(port, c.buttons);
      m68k_write8(data, 0x40);
      EXPECT_EQ(m68k_read8(data), c.th_high);
      m68k_write8(data, 0x00);
      EXPECT_EQ(m68k_read8(data), c.th_low);
      // Many TH pulses change nothing on a three-button pad.
      for (int i = 0; i < 4; ++i) {
        m68k_write8(data, 0x40);
        m68k_write8(data, 0x00);
      }
      EXPECT_EQ(m68k_read8(data), c.th_low);
    }
  }
}

TEST_F(BusMap, SixButtonPadThSequence) {
  pad_set_six_button(0, 1);
  pad_set_buttons(0, kPadX | kPadMode | kPadA);
  pad_set_buttons(1, kPadX);  // port 1 stays a three-button pad
  struct Step {
    u8 write;
    u8 read;
  };
  const Step steps[] = {
      {0x40, 0x7F},  // TH high, count 0: directions, B, C
      {0x00, 0x23},  // first falling edge: Up, Down, A (pressed), Start
      {0x40, 0x7F},
      {0x00, 0x23},  // second
      {0x40, 0x7F},
      {0x00, 0x20},  // third: bits 0-3 read 0
      {0x40, 0x73},  // then TH high shows Z, Y, X (pressed), Mode (pressed)
      {0x00, 0x2F},  // fourth: bits 0-3 read 1
      {0x40, 0x73},
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    m68k_write8(0xA10003, steps[i].write);
    EXPECT_EQ(m68k_read8(0xA10003), steps[i].read);
  }
  // The next tick restarts the count.
  pad_set_buttons(0, kPadX | kPadMode | kPadA);
  m68k_write8(0xA10003, 0x00);
  EXPECT_EQ(m68k_read8(0xA10003), 0x23);
  m68k_write8(0xA10003, 0x40);
  EXPECT_EQ(m68k_read8(0xA10003), 0x7F);
  // Ports above 1 are ignored.
  pad_set_buttons(2, 0xFFFF);
  pad_set_six_button(2, 1);
  for (int i = 0; i < 4; ++i) {
    m68k_write8(0xA10005, 0x40);
    m68k_write8(0xA10005, 0x00);
  }
  EXPECT_EQ(m68k_read8(0xA10005), 0x33);
  m68k_write8(0xA10005, 0x40);
  EXPECT_EQ(m68k_read8(0xA10005), 0x7F);
}

class TimerB : public BusMap {
 protected:
  // Writes one YM register through the 68000 map at absolute time t.
  void ym_reg(u8 reg, u8 value, u32 t) {
    g_sched.master_clock_base = t;
    m68k_write8(0xA04000, reg);
    m68k_write8(0xA04001, value);
  }
  u16 status_at(u32 t) {
    g_sched.master_clock_base = t;
    return m68k_read16(0xA04000);
  }
};

struct TimerCase {
  u8 reg26;
  u8 reg27;
  u32 read_after;
  u16 status;
};

TEST_F(TimerB, FlagRisesAtTheOverflow) {
  const u32 t = 1000;
  const TimerCase cases[] = {
      {0xFF, 0x0A, 16127, 0x0000},
      {0xFF, 0x0A, 16128, 0x0202},
      {0xFE, 0x0A, 32255, 0x0000},
      {0xFE, 0x0A, 32256, 0x0202},
      {0x00, 0x0A, 256 * 16128 - 1, 0x0000},
      {0x00, 0x0A, 256 * 16128, 0x0202},
      {0xFF, 0x02, 16128 * 5, 0x0000},  // flag not enabled: never rises
      {0xFF, 0x08, 16128 * 5, 0x0000},  // timer not started
  };
  for (const TimerCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "reg26 " << int(c.reg26) << " reg27 " << int(c.reg27)
                                    << " after " << c.read_after);
    bus_test_reset();
    ym_reg(0x26, c.reg26, t);
    ym_reg(0x27, c.reg27, t);
    EXPECT_EQ(status_at(t + c.read_after), c.status);
  }
}

TEST_F(TimerB, PeekDoesNotAdvanceAndClearRestarts) {
  const u32 t = 500;
  ym_reg(0x26, 0xFF, t);
  ym_reg(0x27, 0x0A, t);
  g_sched.master_clock_base = t + 3 * 16128 + 5;
  EXPECT_EQ(mem_peek16(0xA04000), 0x0000);
  EXPECT_EQ(g_machine.bus.timerb_next, u64(t + 16128));
  EXPECT_EQ(m68k_read16(0xA04000), 0x0202);
  // The next overflow is the first one strictly after the read.
  EXPECT_EQ(g_machine.bus.timerb_next, u64(t + 4 * 16128));
  EXPECT_EQ(mem_peek16(0xA04000), 0x0202);
  // Bit 5 clears the flag; bit 1 restarts the count from this write.
  ym_reg(0x27, 0x2A, t + 3 * 16128 + 10);
  EXPECT_EQ(status_at(t + 3 * 16128 + 10), 0x0000);
  EXPECT_EQ(status_at(t + 4 * 16128 + 9), 0x0000);
  EXPECT_EQ(status_at(t + 4 * 16128 + 10), 0x0202);
  // A new $26 value changes the period but not the pending overflow.
  ym_reg(0x27, 0x3A, t + 5 * 16128);
  ym_reg(0x26, 0xFE, t + 5 * 16128 + 1);
  EXPECT_EQ(g_machine.bus.timerb_next, u64(t + 6 * 16128));
  EXPECT_EQ(g_machine.bus.timerb_period, u64(2 * 16128));
  // Clearing bit 1 stops it.
  ym_reg(0x27, 0x28, t + 5 * 16128 + 2);
  EXPECT_EQ(status_at(t + 20 * 16128), 0x0000);
}

TEST_F(TimerB, AbsoluteTimeIncludesTheFrameCount) {
  video_frame_count = 3;
  ym_reg(0x26, 0xFF, 100);
  ym_reg(0x27, 0x0A, 100);
  EXPECT_EQ(g_machine.bus.timerb_next, u64(3) * 896040 + 100 + 16128);
  g_sched.frame_cycles = 16128 / 7 + 1;  // 16,135 master clocks later
  g_sched.master_clock_base = 100;
  EXPECT_EQ(m68k_read16(0xA04000), 0x0202);
}

class SramWindow : public BusMap {
 protected:
  void header(u32 start, u32 end) {
    FixtureImage img;
    img.put_text(0x1B0, "RA").put32(0x1B4, start).put32(0x1B8, end);
    bus_test_load_rom(img);
    // Past the 1 MiB fixture: the cartridge bytes under the window.
    g_rom.bytes[0x200000] = 0x11;
    g_rom.bytes[0x200001] = 0x11;
  }
};

struct HeaderCase {
  const char* what;
  u32 start;
  u32 end;
  u32 size;
};

TEST_F(SramWindow, HeaderDefinesTheWindow) {
  const HeaderCase cases[] = {
      {"16 KiB", 0x200001, 0x203FFF, 16384},  // start bit 0 is cleared
      {"one word", 0x200000, 0x200001, 2},
      {"16,385 bytes", 0x200000, 0x204000, 0},
      {"end before start", 0x200000, 0x1FFFFF, 0},
      {"end equal to start", 0x200000, 0x200000, 0},
      // end - start + 1 wraps to 0 in 32 bits: no window, not an empty one
      {"end at the top of 32 bits", 0x000000, 0xFFFFFFFF, 0},
      {"odd start rounded to 0, end at the top", 0x000001, 0xFFFFFFFF, 0},
      {"far past 16 KiB", 0x200000, 0xFFFFFFF0, 0},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    bus_test_reset();
    header(c.start, c.end);
    sram_from_header(&g_machine.bus);
    EXPECT_EQ(sram_size(&g_machine.bus), c.size);
    EXPECT_EQ(g_machine.bus.sram_present, u8(c.size != 0 ? 1 : 0));
    if (c.size) {
      EXPECT_EQ(g_machine.bus.sram_start, c.start & ~1u);
      EXPECT_EQ(g_machine.bus.sram_end, c.end);
    }
    EXPECT_EQ(g_machine.bus.sram_enabled, 0);
  }
  bus_test_reset();
  FixtureImage img;
  img.put_text(0x1B0, "RB").put32(0x1B4, 0x200000).put32(0x1B8, 0x2000FF);
  bus_test_load_rom(img);
  sram_from_header(&g_machine.bus);
  EXPECT_EQ(sram_size(&g_machine.bus), 0u);
}

TEST_F(SramWindow, SetRangeOnlyWithoutHeaderWindow) {
  sram_set_range(&g_machine.bus, 0, 0x1FF);
  EXPECT_EQ(sram_size(&g_machine.bus), 0u);
  sram_set_range(&g_machine.bus, 0x300001, 0x3000FF);
  EXPECT_EQ(sram_size(&g_machine.bus), 0x100u);
  EXPECT_EQ(g_machine.bus.sram_start, 0x300000u);
  // The first window stays.
  sram_set_range(&g_machine.bus, 0x200000, 0x2000FF);
  EXPECT_EQ(g_machine.bus.sram_start, 0x300000u);
  // A range whose length wraps in 32 bits defines no window.
  bus_test_reset();
  sram_set_range(&g_machine.bus, 1, 0xFFFFFFFF);
  EXPECT_EQ(g_machine.bus.sram_present, 0);
  EXPECT_EQ(sram_size(&g_machine.bus), 0u);
  EXPECT_EQ(sram_data(&g_machine.bus), g_machine.bus.sram);
}

TEST_F(SramWindow, InvisibleUntilEnabledThenMapped) {
  header(0x200000, 0x2000FF);
  sram_from_header(&g_machine.bus);
  m68k_write16(0x200000, 0x9999);  // not enabled: a ROM write, ignored
  EXPECT_EQ(g_machine.bus.sram[0], 0);
  EXPECT_EQ(m68k_read16(0x200000), 0x1111);
  m68k_write8(0xA130F1, 1);
  EXPECT_EQ(g_machine.bus.sram_enabled, 1);
  EXPECT_EQ(m68k_read16(0x200000), 0x0000);
  m68k_write16(0x200010, 0xA1B2);
  m68k_write8(0x200013, 0xC3);
  EXPECT_EQ(g_machine.bus.sram[0x10], 0xA1);
  EXPECT_EQ(g_machine.bus.sram[0x11], 0xB2);
  EXPECT_EQ(g_machine.bus.sram[0x13], 0xC3);
  EXPECT_EQ(m68k_read16(0x200010), 0xA1B2);
  EXPECT_EQ(m68k_read8(0x200013), 0xC3);
  EXPECT_EQ(mem_peek8(0x200011), 0xB2);
  // A word at the last byte wraps to the first.
  m68k_write16(0x2000FF, 0x5A6B);
  EXPECT_EQ(g_machine.bus.sram[0xFF], 0x5A);
  EXPECT_EQ(g_machine.bus.sram[0x00], 0x6B);
  EXPECT_EQ(m68k_read16(0x2000FF), 0x5A6B);
  // Disabled again through the word address.
  m68k_write16(0xA130F0, 0x0000);
  EXPECT_EQ(m68k_read16(0x200010), 0x0000);  // ROM again (fixture zero)
}

TEST_F(SramWindow, WritesOutsideTheWindowNeverReachTheArray) {
  header(0x200000, 0x2000FF);
  sram_from_header(&g_machine.bus);
  m68k_write8(0xA130F1, 1);
  const std::vector<u8> before = machine_snapshot();
  const u32 outside[] = {0x1FFFFC, 0x1FFFFF, 0x200100, 0x200101, 0x203FFE, 0x3FFFFE, 0x000000};
  for (u32 a : outside) {
    SCOPED_TRACE(testing::Message() << std::hex << "address $" << a);
    m68k_write16(a, 0xEEEE);
    m68k_write8(a, 0xEE);
    bus_write16(&g_machine.bus, a, 0xEEEE);
    bus_write8(&g_machine.bus, a, 0xEE);
    EXPECT_EQ(first_difference(machine_snapshot(), before), -1);
  }
}

}  // namespace
