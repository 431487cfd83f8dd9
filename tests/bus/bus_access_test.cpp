// The bookkeeping of the seven entry points outside a slice: the access ring
// and its dump, bus cycles, the write observer, the I/O log, the return-address
// push, peeks and pokes, and the bus watchdog.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "game/spec.h"
#include "runtime/common/paths.h"
#include "tests/bus/bus_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/written_bytes.h"

namespace {

class BusAccess : public ::testing::Test {
 protected:
  void SetUp() override { bus_test_reset(); }
};

using test_writes::WrittenByte;
std::vector<WrittenByte>& g_observed = test_writes::written();

TEST_F(BusAccess, EveryEntryPointLeavesOneRingEntryAndTenBusCycles) {
  m68k_read8(0x1000001);  // masked to $000001
  m68k_read16(0xFF0002);
  m68k_read32(0xFF0004);
  m68k_write8(0xFF0008, 1);
  m68k_write16(0xFF000A, 2);
  m68k_write32(0xFF000C, 3);
  g_regs.a[7] = 0x00FF0100;
  m68k_push_return(0x1234);
  struct Expected {
    u32 address;
    u8 kind;
  };
  const Expected expected[] = {{0x000001, kBusR8},  {0xFF0002, kBusR16}, {0xFF0004, kBusR32},
                               {0xFF0008, kBusW8},  {0xFF000A, kBusW16}, {0xFF000C, kBusW32},
                               {0xFF00FC, kBusW32}};
  ASSERT_EQ(g_bus_ring.total, 7u);
  for (u32 i = 0; i < 7; ++i) {
    EXPECT_EQ(g_bus_ring.entries[i].address, expected[i].address) << i;
    EXPECT_EQ(g_bus_ring.entries[i].kind, expected[i].kind) << i;
  }
  EXPECT_EQ(g_sched.bus_cycles, 70u);
  EXPECT_EQ(g_sched.bus_watchdog_count, 7u);
  // Peeks and pokes do no bookkeeping.
  mem_peek8(0xFF0000);
  mem_peek16(0xFF0000);
  mem_peek32(0xFF0000);
  mem_poke8(0xFF0000, 1);
  mem_poke16(0xFF0000, 1);
  mem_poke32(0xFF0000, 1);
  EXPECT_EQ(g_bus_ring.total, 7u);
  EXPECT_EQ(g_sched.bus_cycles, 70u);
  EXPECT_EQ(g_sched.bus_watchdog_count, 7u);
}

// A run of n like accesses stored at once leaves the ring as n entries put
// one by one, from every cursor position, short runs and ones that wrap or
// go round the ring more than once.
TEST_F(BusAccess, RepeatedEntriesLeaveTheRingAsOneByOne) {
  for (u32 n : {0u, 1u, 2u, 3u, 14u, 15u, 16u, 17u, 18u, 31u, 33u, 63u, 64u, 65u, 130u}) {
    for (u32 start = 0; start < 64; ++start) {
      BusRing one{};
      for (u32 i = 0; i < 64; ++i) one.entries[i] = {0xAB0000u + i, u8(i % 6)};
      one.cursor = start + 128;
      one.total = 1000 + start;
      g_bus_ring = one;
      for (u32 i = 0; i < n; ++i) bus_inline::ring_put(0xC00004, kBusR16);
      const BusRing expected = g_bus_ring;
      g_bus_ring = one;
      bus_ring_put_repeated(0xC00004, kBusR16, n);
      SCOPED_TRACE(std::to_string(n) + " entries from slot " + std::to_string(start));
      ASSERT_EQ(g_bus_ring.cursor, expected.cursor);
      ASSERT_EQ(g_bus_ring.total, expected.total);
      for (u32 i = 0; i < 64; ++i) {
        ASSERT_EQ(g_bus_ring.entries[i].address, expected.entries[i].address) << "slot " << i;
        ASSERT_EQ(g_bus_ring.entries[i].kind, expected.entries[i].kind) << "slot " << i;
      }
    }
  }
}

TEST_F(BusAccess, RingDumpShowsTheLast64OldestFirst) {
  for (u32 i = 0; i < 70; ++i) m68k_read16(0xFF0000 + 2 * i);
  m68k_write8(0xA10003, 0x40);
  g_bus_ring.entries[(g_bus_ring.cursor - 1) & 63].kind = 9;  // an unknown kind prints "??"
  testing::internal::CaptureStderr();
  bus_ring_dump();
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("\n  Bus ring (last 64 of 71 accesses):\n"), std::string::npos) << out;
  // Oldest shown is access 7 (address $FF000E).
  EXPECT_NE(out.find("    [ 0] R16 $FF000E\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    [62] R16 $FF008A\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    [63] ?? $A10003\n"), std::string::npos) << out;

  g_bus_ring = BusRing{};
  m68k_write16(0xC00000, 0);
  testing::internal::CaptureStderr();
  bus_ring_dump();
  out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "\n  Bus ring (last 1 of 1 accesses):\n    [ 0] W16 $C00000\n");
}

TEST_F(BusAccess, ObserverSeesEveryByteInAscendingOrderBeforeTheStore) {
  g_sched.frame_cycles = 77;
  bus_set_write_observer(test_writes::record);
  g_observed.clear();
  m68k_write8(0xFF0010, 0xA1);
  m68k_write16(0xFF0020, 0xB2C3);
  m68k_write32(0xFFFFFE, 0xD4E5F607);
  g_regs.a[7] = 0x00FF0040;
  m68k_push_return(0xAB123456);
  const WrittenByte expected[] = {
      {0xFF0010, 0xA1, 77}, {0xFF0020, 0xB2, 77}, {0xFF0021, 0xC3, 77},
      {0xFFFFFE, 0xD4, 77}, {0xFFFFFF, 0xE5, 77}, {0x000000, 0xF6, 77},
      {0x000001, 0x07, 77}, {0xFF003C, 0x00, 77}, {0xFF003D, 0x12, 77},
      {0xFF003E, 0x34, 77}, {0xFF003F, 0x56, 77}};
  ASSERT_EQ(g_observed.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < g_observed.size(); ++i) {
    EXPECT_EQ(g_observed[i].address, expected[i].address) << i;
    EXPECT_EQ(g_observed[i].value, expected[i].value) << i;
    EXPECT_EQ(g_observed[i].frame_cycles, expected[i].frame_cycles) << i;
  }
  bus_set_write_observer(nullptr);
  m68k_write8(0xFF0010, 0);
  EXPECT_EQ(g_observed.size(), 11u);
}

TEST_F(BusAccess, PushReturnStoresA24BitLong) {
  g_regs.a[7] = 0x00FFFE00;
  m68k_push_return(0x12345678);
  EXPECT_EQ(g_regs.a[7], 0x00FFFDFCu);
  EXPECT_EQ(g_work_ram.bytes[0xFDFC], 0x00);
  EXPECT_EQ(g_work_ram.bytes[0xFDFD], 0x34);
  EXPECT_EQ(g_work_ram.bytes[0xFDFE], 0x56);
  EXPECT_EQ(g_work_ram.bytes[0xFDFF], 0x78);
  // A7 keeps its upper bits; the store uses the low 24.
  g_regs.a[7] = 0x80FF0010;
  m68k_push_return(0xFF000400);
  EXPECT_EQ(g_regs.a[7], 0x80FF000Cu);
  EXPECT_EQ(mem_peek32(0xFF000C), 0x00000400u);
  // A game record with a main stack top pulls a runaway A7 back to it first.
  GameSpec spec = *g_spec;
  spec.main_stack_top = 0x00FFFE00;
  const GameSpec* saved = g_spec;
  g_spec = &spec;
  g_regs.a[7] = 0x00FFFF00;
  m68k_push_return(0x000222);
  EXPECT_EQ(g_regs.a[7], 0x00FFFDFCu);
  g_regs.a[7] = 0x00FFFD00;  // below the top: left alone
  m68k_push_return(0x000222);
  EXPECT_EQ(g_regs.a[7], 0x00FFFCFCu);
  g_spec = saved;
}

TEST_F(BusAccess, IoLogPrintsAtMost200LinesWhileEnabled) {
  bus_io_log_set(1);
  testing::internal::CaptureStderr();
  m68k_write8(0xA10003, 0x40);
  u8 v = m68k_read8(0xA10003);
  m68k_read8(0xFF0000);  // not an I/O port
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(v, 0x7F);
  EXPECT_EQ(out,
            "[IO-W] $A10003 <= 0x40 (vblk=0 frame=0)\n[IO-R] $A10003 => 0x7F (vblk=0 frame=0)\n");
  testing::internal::CaptureStderr();
  for (int i = 0; i < 250; ++i) m68k_read8(0xA10001);
  out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(bus_io_log_lines(), 200u);
  size_t lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_EQ(lines, 198u);
  // Switching it zeroes the count.
  bus_io_log_set(1);
  EXPECT_EQ(bus_io_log_lines(), 0u);
  bus_io_log_set(0);
  testing::internal::CaptureStderr();
  m68k_read8(0xA10001);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(BusAccess, MailboxAndBusRequestByteReadsOutsideASlice) {
  g_machine.bus.z80_ram[0x1FFD] = 0x55;
  // Outside a slice the mailbox poll returns 0 without touching the bus.
  EXPECT_EQ(m68k_read8(0xA01FFD), 0x00);
  EXPECT_EQ(m68k_read8(0xA01FFF), 0x00);
  EXPECT_EQ(g_sched.bus_cycles, 0u);
  EXPECT_EQ(g_sched.poll_count, 0u);
  EXPECT_EQ(mem_peek8(0xA01FFD), 0x55);
  // A bus-request byte read returns the high byte and clears the poll tracker.
  g_sched.poll_address = 0xA01FFD;
  g_sched.poll_count = 5;
  EXPECT_EQ(m68k_read8(0xA11100), 0x01);
  EXPECT_EQ(g_sched.poll_count, 0u);
  EXPECT_EQ(g_sched.poll_address, 0u);
  EXPECT_EQ(g_sched.bus_cycles, 10u);
}

TEST_F(BusAccess, PokesStoreDirectlyOrThroughTheMap) {
  mem_poke16(0xA00010, 0xABCD);
  EXPECT_EQ(g_machine.bus.z80_ram[0x10], 0xAB);
  EXPECT_EQ(g_machine.bus.z80_ram[0x11], 0x00);
  mem_poke8(0xA00011, 0xEF);
  EXPECT_EQ(g_machine.bus.z80_ram[0x11], 0xEF);
  mem_poke16(0xFFFFFF, 0x1234);
  EXPECT_EQ(g_work_ram.bytes[0xFFFF], 0x12);
  EXPECT_EQ(g_work_ram.bytes[0x0000], 0x34);
  mem_poke32(0xFF0100, 0xCAFEBABE);
  EXPECT_EQ(be_load32(&g_work_ram.bytes[0x100]), 0xCAFEBABEu);
  EXPECT_EQ(mem_peek32(0xFF0100), 0xCAFEBABEu);
  // Elsewhere a poke is a bus write with its side effects: a VDP data write.
  mem_poke32(0xC00004, 0x40000000);
  mem_poke16(0xC00000, 0x5A5B);
  EXPECT_EQ(g_machine.vdp.vram[0], 0x5A);
  EXPECT_EQ(g_machine.vdp.vram[1], 0x5B);
  mem_poke8(0xC00011, 0x9F);
  std::vector<AudioWriteEntry> w = queued_writes();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].port, 4);
  // No bookkeeping.
  EXPECT_EQ(g_bus_ring.total, 0u);
  EXPECT_EQ(g_sched.bus_cycles, 0u);
}

TEST_F(BusAccess, KindNames) {
  const char* names[] = {"R8", "R16", "R32", "W8", "W16", "W32", "??"};
  for (u32 k = 0; k < 7; ++k) EXPECT_STREQ(bus_access_kind_name(k), names[k]);
  EXPECT_STREQ(bus_access_kind_name(200), "??");
}

using BusWatchdogDeathTest = BusAccess;

TEST_F(BusWatchdogDeathTest, TenMillionAccessesWithoutYieldEndTheProcess) {
  const test_dirs::TempDir dir("qvl_bus_wd");
  ASSERT_FALSE(dir.path().empty());
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  g_sched.bus_watchdog_count = kBusWatchdogLimit - 2;
  m68k_read16(0xFF0000);  // 9,999,999: still fine
  EXPECT_EQ(g_sched.bus_watchdog_count, kBusWatchdogLimit - 1);
  EXPECT_EXIT(m68k_write16(0x123456, 0),
              testing::ExitedWithCode(2),
              "watchdog: 10000000 bus accesses without yield(.|\n)*"
              "Last access: WRITE \\$123456(.|\n)*"
              "Bus ring \\(last 1 of 1 accesses\\):\n    \\[ 0\\] R16 \\$FF0000");
  ASSERT_EQ(chdir(old_cwd), 0);
  // The report was also appended to last_error.log in the current directory.
  std::string log = dir / "last_error.log";
  std::FILE* f = std::fopen(log.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char text[4096] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  std::string s(text, n);
  EXPECT_EQ(s.rfind("\n\n========== crash @ ", 0), 0u) << s;
  EXPECT_NE(s.find("reason: watchdog: 10000000 bus accesses without yield"), std::string::npos);
}

}  // namespace
