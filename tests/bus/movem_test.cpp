// MOVEM.L stack runs as the routines make them (at once where their accesses
// only count) and the bus layer's one-long-at-a-time form against the same
// registers pushed or popped with m68k_write32/m68k_read32: every situation must
// leave the same machine, and a run the budget or the spin detector cuts
// short must stop at the same access with the same registers written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/kit/gen.h"
#include "tests/bus/bus_fixture.h"

namespace {

// The saved-register list of the game's routines, in push order (A6 down to
// D2), and the same registers in pop order.
constexpr u8 kPushOrder[] = {14, 13, 12, 11, 10, 7, 6, 5, 4, 3, 2};
constexpr u8 kPopOrder[] = {2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14};
constexpr u32 kCount = sizeof kPushOrder;

u32& reg(u8 r) { return r < 8 ? g_regs.d[r] : g_regs.a[r - 8]; }

void push_one_by_one(const u8* regs, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    g_regs.a[7] -= 4;
    m68k_write32(g_regs.a[7], reg(regs[i]));
  }
}
void pop_one_by_one(const u8* regs, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    const u32 v = m68k_read32(g_regs.a[7]);
    g_regs.a[7] += 4;
    reg(regs[i]) = v;
  }
}

// The routines' own inline forms of the same runs (the generated code's).
void push_inline(const u8*, u32) { gen::movem_push<14, 13, 12, 11, 10, 7, 6, 5, 4, 3, 2>(); }
void pop_inline(const u8*, u32) { gen::movem_pop<2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14>(); }

// What a run can change, taken whole.
struct Machine {
  std::vector<u8> ram;
  M68kRegisterFile regs;
  BusRing ring;
  SchedulerState sched;
  std::vector<std::pair<u32, u8>> observed;
};

std::vector<std::pair<u32, u8>>* s_observed = nullptr;
void record_write(u32 a, u8 v, u32) { s_observed->push_back({a, v}); }

Machine take(const std::vector<std::pair<u32, u8>>& observed) {
  Machine m;
  m.ram.assign(g_work_ram.bytes, g_work_ram.bytes + sizeof g_work_ram.bytes);
  m.regs = g_regs;
  m.ring = g_bus_ring;
  m.sched = g_sched;
  m.observed = observed;
  return m;
}

void expect_same(const Machine& one, const Machine& run, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_TRUE(one.ram == run.ram) << "work RAM differs";
  EXPECT_EQ(0, std::memcmp(&one.regs, &run.regs, sizeof one.regs)) << "registers differ";
  EXPECT_EQ(0, std::memcmp(&one.ring, &run.ring, sizeof one.ring)) << "access ring differs";
  EXPECT_EQ(one.sched.bus_watchdog_count, run.sched.bus_watchdog_count);
  EXPECT_EQ(one.sched.bus_cycles, run.sched.bus_cycles);
  EXPECT_EQ(one.sched.spin_address, run.sched.spin_address);
  EXPECT_EQ(one.sched.spin_count, run.sched.spin_count);
  EXPECT_EQ(0, std::memcmp(&one.sched, &run.sched, sizeof one.sched)) << "scheduler record differs";
  EXPECT_EQ(one.observed, run.observed);
}

struct Situation {
  const char* name;
  u32 a7;
  void (*set_up)();
};

void nothing() {}
void observer() { bus_set_write_observer(record_write); }
void in_handler() {
  g_sched.vblank_service = 1;
  g_sched.spin_address = 0xFFFE00;
  g_sched.spin_count = 7;
}
// The first pop reads the address the spin detector watches.
void watched() {
  g_sched.spin_address = 0xFFFE00 - 4 * kCount;
  g_sched.spin_count = 5;
}
void other_watched() {
  g_sched.spin_address = 0xFF1234;
  g_sched.spin_count = 9;
}
void sram_mapped() {
  g_machine.bus.sram_present = 1;
  g_machine.bus.sram_enabled = 1;
}
// Access tests owed and a slice under way with budget to spare: each access
// makes its budget test.
void tests_owed() {
  g_access_tests_deferred = 0;
  g_sched.in_slice = 1;
  g_sched.slice_budget = 100000;
  g_sched.frame_cycles = 500;
  g_sched.slice_start = 400;
  g_insn_count = 77;
}
void tests_deferred_in_slice() {
  tests_owed();
  g_access_tests_deferred = 1;
}
void watchdog_near() { g_sched.bus_watchdog_count = kBusWatchdogLimit - kCount - 1; }
// The run's ring entries go round the ring's end.
void ring_near_its_end() { g_bus_ring.cursor = 64 * 3 + 58; }
void ring_end_reached() { g_bus_ring.cursor = 64 - kCount; }
void ring_end_passed() { g_bus_ring.cursor = 64 - kCount + 1; }

const Situation kSituations[] = {
    {"stack in work RAM", 0xFFFE00, nothing},
    {"A7 with its top byte set", 0x12FFFE00, nothing},
    {"stack at the top of work RAM", 0x01000000, nothing},
    {"stack across the start of work RAM", 0xFF0010, nothing},
    {"stack wrapping past address 0", 0x00000010, nothing},
    {"write observer", 0xFFFE00, observer},
    {"in a handler", 0xFFFE00, in_handler},
    {"spin detector on the first pop", 0xFFFE00, watched},
    {"spin detector elsewhere", 0xFFFE00, other_watched},
    {"SRAM window mapped", 0xFFFE00, sram_mapped},
    {"access tests owed", 0xFFFE00, tests_owed},
    {"access tests joined to charges", 0xFFFE00, tests_deferred_in_slice},
    {"watchdog short of its limit", 0xFFFE00, watchdog_near},
    {"ring entries round the ring's end", 0xFFFE00, ring_near_its_end},
    {"ring entries up to the ring's last slot", 0xFFFE00, ring_end_reached},
    {"ring entries one past the ring's last slot", 0xFFFE00, ring_end_passed},
};

class Movem : public ::testing::Test {
 protected:
  void SetUp() override { bus_test_reset(); }
  void TearDown() override {
    bus_set_write_observer(nullptr);
    g_access_tests_deferred = 0;
    g_insn_count = 0;
  }

  // The machine the situation starts from: registers with distinct values,
  // work RAM with a pattern, some accesses in the ring already.
  void start(const Situation& s) {
    bus_test_reset();
    for (u32 i = 0; i < sizeof g_work_ram.bytes; ++i) g_work_ram.bytes[i] = u8(i * 7 + 3);
    for (int r = 0; r < 15; ++r) reg(u8(r)) = 0x01020304u * u32(r + 1) + 0x1111u;
    m68k_read16(0xFF0100);
    m68k_write8(0xFF0201, 0x55);
    g_sched.spin_address = 0;
    g_sched.spin_count = 0;
    s.set_up();
    g_regs.a[7] = s.a7;
  }

  Machine run(const Situation& s, void (*form)(const u8*, u32), const u8* regs, bool pop) {
    start(s);
    if (pop) g_regs.a[7] -= 4 * kCount;  // the pops read back what a push would have left
    std::vector<std::pair<u32, u8>> observed;
    s_observed = &observed;
    form(regs, kCount);
    return take(observed);
  }
};

TEST_F(Movem, PushAndPopLeaveWhatTheLongsOneByOneLeave) {
  for (const Situation& s : kSituations) {
    const Machine pushed = run(s, push_one_by_one, kPushOrder, false);
    expect_same(pushed, run(s, m68k_movem_push_each, kPushOrder, false), s.name);
    expect_same(pushed, run(s, push_inline, kPushOrder, false), s.name);
    const Machine popped = run(s, pop_one_by_one, kPopOrder, true);
    expect_same(popped, run(s, m68k_movem_pop_each, kPopOrder, true), s.name);
    expect_same(popped, run(s, pop_inline, kPopOrder, true), s.name);
  }
}

TEST_F(Movem, WorkRamRunsStoreAndLoadThe68000Order) {
  start(kSituations[0]);
  const M68kRegisterFile before = g_regs;
  push_inline(kPushOrder, kCount);
  EXPECT_EQ(g_regs.a[7], 0xFFFE00u - 4 * kCount);
  // D2 is stored last, at the lowest address, high byte first.
  const u32 d2 = before.d[2];
  const u8* low = &g_work_ram.bytes[0xFE00 - 4 * kCount];
  EXPECT_EQ(low[0], u8(d2 >> 24));
  EXPECT_EQ(low[3], u8(d2));
  EXPECT_EQ(g_bus_ring.entries[(g_bus_ring.cursor - 1) & 63].address, 0xFFFE00u - 4 * kCount);
  EXPECT_EQ(g_bus_ring.entries[(g_bus_ring.cursor - 1) & 63].kind, kBusW32);
  EXPECT_EQ(g_bus_ring.entries[(g_bus_ring.cursor - kCount) & 63].address, 0xFFFDFCu);
  for (u8 r : kPopOrder) reg(r) = 0;
  pop_inline(kPopOrder, kCount);
  EXPECT_EQ(0, std::memcmp(&before, &g_regs, sizeof g_regs));
  EXPECT_EQ(g_sched.spin_address, 0xFFFDFCu);
  EXPECT_EQ(g_sched.spin_count, 1u);
  EXPECT_EQ(g_sched.bus_watchdog_count, 2 + 2 * kCount);
  EXPECT_EQ(g_sched.bus_cycles, 10 * (2 + 2 * kCount));
  EXPECT_EQ(g_bus_ring.total, 2 + 2 * kCount);
}

// On a game fiber: what each slice ends with, while a run is cut short.
class MovemOnFiber : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_test_reset();
    ASSERT_TRUE(bus_test_fiber_start());
  }
  void TearDown() override {
    bus_test_fiber_stop();
    bus_set_write_observer(nullptr);
  }
  struct SliceEnd {
    u32 reason;
    Machine machine;
  };
  std::vector<SliceEnd> slices(std::function<void()> body) {
    g_body = std::move(body);
    g_done = false;
    std::vector<SliceEnd> out;
    for (int i = 0; i < 20 && !g_done; ++i) {
      g_sched.yield_reason = kYieldNone;
      run_slice(488);
      out.push_back({g_sched.yield_reason, take({})});
    }
    EXPECT_TRUE(g_done);
    return out;
  }
};

u32 s_writes_seen = 0;
// Spends the slice's budget at the third byte written: the access after it
// ends the slice.
void spend_at_third(u32, u8, u32) {
  if (++s_writes_seen == 3) g_sched.frame_cycles += 1000;
}

TEST_F(MovemOnFiber, ARunCutShortStopsAtTheSameAccess) {
  for (bool pop : {false, true}) {
    std::vector<std::vector<SliceEnd>> forms;
    for (bool whole : {false, true}) {
      bus_test_fiber_stop();
      bus_test_reset();
      ASSERT_TRUE(bus_test_fiber_start());
      for (int r = 0; r < 15; ++r) reg(u8(r)) = 0xA0B0C0D0u + u32(r);
      g_regs.a[7] = pop ? 0xFFFE00 - 4 * kCount : 0xFFFE00;
      s_writes_seen = 0;
      if (pop) {
        // The first pop is the 257th read of its address.
        g_sched.spin_address = 0xFFFE00 - 4 * kCount;
        g_sched.spin_count = 256;
      } else {
        bus_set_write_observer(spend_at_third);
      }
      forms.push_back(slices([pop, whole] {
        // The push's first access ends the slice on its budget test; the
        // pop's tests are joined to the charges, so only the spin detector
        // can end it.
        if (pop) g_access_tests_deferred = 1;
        else g_sched.frame_cycles += 1000;
        if (pop) (whole ? pop_inline : pop_one_by_one)(kPopOrder, kCount);
        else (whole ? push_inline : push_one_by_one)(kPushOrder, kCount);
      }));
      bus_set_write_observer(nullptr);
    }
    SCOPED_TRACE(pop ? "pop" : "push");
    ASSERT_EQ(forms[0].size(), forms[1].size());
    // Cut short before the park: the push at its first access and again
    // after its third byte, the pop at its first read.
    EXPECT_EQ(forms[0].size(), pop ? 2u : 3u);
    for (std::size_t i = 0; i < forms[0].size(); ++i) {
      EXPECT_EQ(forms[0][i].reason, forms[1][i].reason) << "slice " << i;
      expect_same(forms[0][i].machine, forms[1][i].machine, pop ? "pop slice" : "push slice");
    }
  }
}

}  // namespace
