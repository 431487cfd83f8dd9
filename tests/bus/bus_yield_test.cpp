// Yields from inside bus accesses: the spin-read and Z80-poll detectors and
// the slice budget test, run on a real game fiber resumed by the engine's
// run_slice.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/engine/fiber.h"
#include "tests/bus/bus_fixture.h"

namespace {

class BusYield : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_test_reset();
    ASSERT_TRUE(bus_test_fiber_start());
  }
  void TearDown() override { bus_test_fiber_stop(); }
  // One slice; the reason the game fiber gave when it handed control back.
  u32 slice() {
    g_sched.yield_reason = kYieldNone;
    run_slice(488);
    return g_sched.yield_reason;
  }
  // Slices until the body has finished; the reasons of every slice but the
  // last (which is the park after the body).
  std::vector<u32> run_body(std::function<void()> body) {
    g_body = std::move(body);
    std::vector<u32> reasons;
    for (int i = 0; i < 5000 && !g_done; ++i) reasons.push_back(slice());
    EXPECT_TRUE(g_done);
    if (!reasons.empty()) {
      EXPECT_EQ(reasons.back(), u32(kYieldParked));
      reasons.pop_back();
    }
    return reasons;
  }
};

TEST_F(BusYield, SpinReadYieldsEvery257thSameAddressRead) {
  std::vector<int> reads_at_yield;
  int reads = 0;
  g_body = [&] {
    for (int i = 0; i < 514; ++i) {
      m68k_read16(0xFF0100);
      ++reads;
    }
  };
  while (!g_done) {
    u32 r = slice();
    if (r == kYieldSpinRead) reads_at_yield.push_back(reads);
    ASSERT_LT(reads_at_yield.size(), 3u);
  }
  EXPECT_EQ(reads_at_yield, (std::vector<int>{256, 513}));
  // Spin yields do not count as slice-ending yields for the watchdog.
  EXPECT_EQ(g_sched.bus_watchdog_count, 514u);
}

struct SpinCase {
  const char* what;
  std::function<void()> body;
  size_t yields;
};

TEST_F(BusYield, SpinTrackerRules) {
  auto words = [](u32 a, int n) {
    for (int i = 0; i < n; ++i) m68k_read16(a);
  };
  const SpinCase cases[] = {
      {"another address restarts the count", [&] { words(0xFF0000, 200); words(0xFF0002, 1); words(0xFF0000, 256); }, 0},
      {"...and the 257th then yields", [&] { words(0xFF0000, 200); words(0xFF0002, 1); words(0xFF0000, 257); }, 1},
      {"long reads share the tracker",
       [&] {
         words(0xFF0010, 128);
         for (int i = 0; i < 129; ++i) m68k_read32(0xFF0010);
       },
       1},
      {"byte reads and writes leave it alone",
       [&] {
         words(0xFF0020, 200);
         m68k_read8(0xFF0020);
         m68k_write16(0xFF0020, 1);
         m68k_write8(0xFF0021, 1);
         words(0xFF0020, 57);
       },
       1},
      {"bus-request word reads leave it alone",
       [&] {
         words(0xFF0030, 200);
         words(0xA11100, 3);
         words(0xFF0030, 57);
       },
       1},
      {"not inside a scheduler-run handler",
       [&] {
         g_sched.vblank_service = 1;
         words(0xFF0040, 600);
         g_sched.vblank_service = 0;
       },
       0},
  };
  for (const SpinCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::vector<u32> reasons = run_body(c.body);
    EXPECT_EQ(reasons.size(), c.yields);
    for (u32 r : reasons) EXPECT_EQ(r, u32(kYieldSpinRead));
  }
}

TEST_F(BusYield, Z80MailboxPollEndsTheSliceThenGivesUp) {
  g_machine.bus.z80_ram[0x1FFD] = 0x42;
  std::vector<u8> results;
  std::vector<u32> reasons = run_body([&] {
    for (int i = 0; i < 300; ++i) results.push_back(m68k_read8(0xA01FFD));
  });
  ASSERT_EQ(results.size(), 300u);
  EXPECT_EQ(reasons, std::vector<u32>(256, kYieldZ80Poll));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(results[i], 0x42) << i;
  for (int i = 256; i < 300; ++i) ASSERT_EQ(results[i], 0x00) << i;
  // Reads past the 256th touch neither the bus nor the cycle count.
  EXPECT_EQ(g_sched.bus_cycles, 2560u);
  EXPECT_EQ(g_sched.poll_count, 300u);
}

TEST_F(BusYield, AnotherByteReadResetsThePollTracker) {
  std::vector<u32> reasons = run_body([&] {
    for (int i = 0; i < 260; ++i) m68k_read8(0xA01FFF);
    m68k_read8(0xFF0000);
    m68k_read8(0xA01FFF);
    m68k_read8(0xA01FFD);  // a new mailbox address counts from 1 too
  });
  EXPECT_EQ(reasons, std::vector<u32>(258, kYieldZ80Poll));
}

TEST_F(BusYield, BudgetYieldLandsTheWriteAfterTheResume) {
  std::vector<std::pair<u32, u8>> seen;
  static std::vector<std::pair<u32, u8>>* s_seen;
  s_seen = &seen;
  bus_set_write_observer([](u32 a, u8 v, u32) { s_seen->push_back({a, v}); });
  u64 budget_yields = budget_yield_count;
  g_body = [] {
    g_sched.frame_cycles += 488;  // this slice's budget is spent
    m68k_write16(0xFF0000, 0x1234);
  };
  EXPECT_EQ(slice(), u32(kYieldBudget));
  EXPECT_EQ(budget_yield_count, budget_yields + 1);
  EXPECT_EQ(g_work_ram.bytes[0], 0x00);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(g_bus_ring.total, 1u);  // the access itself was already counted
  EXPECT_EQ(g_sched.bus_cycles, 10u);
  EXPECT_EQ(slice(), u32(kYieldParked));
  EXPECT_EQ(g_work_ram.bytes[0], 0x12);
  EXPECT_EQ(g_work_ram.bytes[1], 0x34);
  EXPECT_EQ(seen, (std::vector<std::pair<u32, u8>>{{0xFF0000, 0x12}, {0xFF0001, 0x34}}));
  bus_set_write_observer(nullptr);
}

TEST_F(BusYield, BusRequestIsSampledBeforeTheBudgetYield) {
  u16 word = 0xAAAA;
  u8 byte = 0xAA;
  g_body = [&] {
    g_sched.frame_cycles += 488;
    word = m68k_read16(0xA11100);
    g_sched.frame_cycles += 488;
    byte = m68k_read8(0xA11100);
  };
  EXPECT_EQ(slice(), u32(kYieldBudget));
  bus_write16(&g_machine.bus, 0xA11100, 0x0100);  // the scheduler side grants the bus
  EXPECT_EQ(slice(), u32(kYieldBudget));
  EXPECT_EQ(word, 0x0100);  // still the state before the yield
  bus_write16(&g_machine.bus, 0xA11100, 0x0000);
  EXPECT_EQ(slice(), u32(kYieldParked));
  EXPECT_EQ(byte, 0x00);  // sampled while the bus was still requested
}

}  // namespace
