// A wait loop on the VDP status port run many passes at a time
// (m68k_status_poll_passes) must leave the machine, the scheduler record,
// the counters and the access ring exactly as the same loop run one access
// and one charge at a time, and hand control back at the same points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <functional>
#include <vector>

#include "runtime/engine/fiber.h"
#include "runtime/interp/m68k_interp.h"
#include "tests/bus/bus_fixture.h"

namespace {

constexpr u32 kStatus = 0xC00004;
constexpr u8 kCharges[4] = {8, 4, 10, 10};

// One pass the ordinary way: the read, then the loop's four instructions.
u16 ordinary_pass() {
  const u16 v = m68k_read16(kStatus);
  for (u8 c : kCharges) m68k_charge(c);
  return v;
}

// Everything a pass can change, as bytes.
struct Outcome {
  std::vector<u8> machine;
  SchedulerState sched;
  u64 insn;
  u64 yields;
  BusRing ring;
  std::vector<u32> reasons;
  std::vector<SchedulerState> at_yield;  // the record each time a slice ended
  std::vector<u64> insn_at_yield;
  std::vector<u32> ring_at_yield;  // address << 8 | kind of every slot, each time
  u32 passes;
  u32 bulk_passes;  // of them, run by m68k_status_poll_passes
  u16 last;
};

bool same_sched(const SchedulerState& a, const SchedulerState& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The scheduler state a case starts a loop from.
struct Start {
  const char* what;
  u32 cycle_acc;
  u32 spin_address;
  u32 spin_count;
  u32 watchdog;
  u8 hblank;
  u8 vint;
  u32 wait_for;     // 1: loop until the blanking bit is set, 0: until clear
  u32 event_slice;  // slice after which the scheduler side flips the blanking bit
};

class StatusPoll : public ::testing::TestWithParam<Start> {
 protected:
  void SetUp() override { fresh(); }
  void TearDown() override { drop(); }
  void fresh() {
    bus_test_reset();
    budget_yield_count = 0;
    ASSERT_TRUE(bus_test_fiber_start());
  }
  void drop() { bus_test_fiber_stop(); }

  // The scheduler and VDP state a case starts its loop from.
  static void apply_start(const Start& c) {
    g_sched.cycle_acc = c.cycle_acc;
    g_sched.spin_address = c.spin_address;
    g_sched.spin_count = c.spin_count;
    g_sched.bus_watchdog_count = c.watchdog;
    VdpState& v = g_machine.vdp;
    v.in_vblank = u8(c.wait_for ? 0 : 1);
    v.hblank_flag = c.hblank;
    v.vint_occurred = c.vint;
    // Older accesses of their own in the ring, its cursor near the end, so
    // that the first bulk turns it over.
    for (u32 i = 0; i < 64; ++i) g_bus_ring.entries[i] = {0xE00000 + 2 * i, kBusW8};
    g_bus_ring.cursor = 60;
  }

  // Runs the loop of the case from a fresh machine, in bulk or not.
  Outcome run(const Start& c, bool bulk) {
    drop();
    fresh();
    apply_start(c);
    VdpState& v = g_machine.vdp;
    v.cmd_pending = 1;
    Outcome out{};
    g_body = [&] {
      for (;;) {
        if (bulk && ((vdp_status_peek(&g_machine.vdp) >> 3) & 1) != c.wait_for) {
          u16 last = 0;
          const u32 n = m68k_status_poll_passes(kStatus, kCharges, 4, ~0u, &last);
          out.passes += n;
          out.bulk_passes += n;
          if (n) out.last = last;
        }
        out.last = ordinary_pass();
        out.passes += 1;
        if (((out.last >> 3) & 1) == c.wait_for) break;
      }
    };
    for (u32 i = 0; i < 2000 && !g_done; ++i) {
      g_sched.yield_reason = kYieldNone;
      run_slice(488);
      out.reasons.push_back(g_sched.yield_reason);
      out.at_yield.push_back(g_sched);
      out.insn_at_yield.push_back(g_insn_count);
      for (const BusRingEntry& e : g_bus_ring.entries)
        out.ring_at_yield.push_back(e.address << 8 | e.kind);
      if (i == c.event_slice) v.in_vblank = u8(c.wait_for);
    }
    EXPECT_TRUE(g_done);
    out.machine = machine_snapshot();
    out.sched = g_sched;
    out.insn = g_insn_count;
    out.yields = budget_yield_count;
    out.ring = g_bus_ring;
    return out;
  }
};

TEST_P(StatusPoll, BulkPassesEqualTheOrdinaryLoop) {
  const Start& c = GetParam();
  const Outcome a = run(c, false);
  const Outcome b = run(c, true);
  EXPECT_EQ(a.passes, b.passes);
  EXPECT_EQ(a.last, b.last);
  EXPECT_EQ(a.reasons, b.reasons);
  EXPECT_EQ(a.insn_at_yield, b.insn_at_yield);
  EXPECT_EQ(a.ring_at_yield, b.ring_at_yield);
  ASSERT_EQ(a.at_yield.size(), b.at_yield.size());
  for (size_t i = 0; i < a.at_yield.size(); ++i)
    EXPECT_TRUE(same_sched(a.at_yield[i], b.at_yield[i])) << "slice " << i;
  EXPECT_EQ(first_difference(a.machine, b.machine), -1);
  EXPECT_TRUE(same_sched(a.sched, b.sched));
  EXPECT_EQ(a.sched.cycle_acc, b.sched.cycle_acc);
  EXPECT_EQ(a.sched.slice_budget, b.sched.slice_budget);
  EXPECT_EQ(a.sched.slice_start, b.sched.slice_start);
  EXPECT_EQ(a.sched.spin_count, b.sched.spin_count);
  EXPECT_EQ(a.sched.bus_watchdog_count, b.sched.bus_watchdog_count);
  EXPECT_EQ(a.insn, b.insn);
  EXPECT_EQ(a.yields, b.yields);
  EXPECT_EQ(a.ring.cursor, b.ring.cursor);
  EXPECT_EQ(a.ring.total, b.ring.total);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(a.ring.entries[i].address, b.ring.entries[i].address) << i;
    EXPECT_EQ(a.ring.entries[i].kind, b.ring.entries[i].kind) << i;
  }
  // The loop must really have waited over several slices, mostly in bulk.
  EXPECT_GT(a.passes, 40u);
  EXPECT_GT(b.bulk_passes, b.passes / 2);
}

// cycle_acc below the sync threshold (budget checks at the reads only),
// crossing it and the late-budget line during the wait (checks at every
// charge from then on), already past both, and close to wrapping; the spin
// detector fresh, on the port already, or about to end a slice; both
// toggles of the status word; waits for the blanking to start and to end.
const Start kStarts[] = {
    {"early, fresh tracker", 0, 0, 0, 0, 0, 0, 1, 12},
    {"early, long enough for spin yields", 0, kStatus, 100, 0, 1, 0, 1, 60},
    {"crosses the sync threshold", kInitialSyncThreshold - 3000, 0, 0, 0, 1, 1, 1, 20},
    {"crosses the late-budget line", kLateBudgetCycles - 2500, 0, 0, 0, 0, 1, 1, 20},
    {"late, spin tracker on the port", kLateBudgetCycles + 10, kStatus, 200, 0, 1, 0, 1, 30},
    {"late, spin detector about to fire", 5000000, kStatus, 255, 0, 0, 0, 1, 40},
    {"late, another address tracked", 5000000, 0xFF0000, 77, 0, 1, 1, 0, 25},
    {"cycle_acc about to wrap", 0xFFFFFFFFu - 4000, 0, 0, 0, 0, 0, 1, 15},
    {"long wait, many spin yields", 400000, 0, 0, 123, 1, 0, 1, 300},
};

INSTANTIATE_TEST_SUITE_P(Starts, StatusPoll, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<Start>& info) {
                           return case_test_name(info.param.what);
                         });

// The interpreter's step runs the game's wait loop in bulk when it has the
// short branch back; with a word branch (same charges, two bytes longer) it
// is stepped instruction by instruction. Both must wait the same way.
struct InterpRun {
  std::vector<u8> machine;
  SchedulerState sched;
  u64 insn;
  std::vector<u32> reasons;
  std::vector<SchedulerState> at_yield;
  std::vector<u64> regs_at_yield;  // D0, D1 and SR when each slice ended
  BusRing ring;
  u32 d0, d1;
  u16 sr;
  u32 steps;
};

TEST_F(StatusPoll, InterpreterWaitLoopInBulkEqualsSteppedLoop) {
  constexpr u32 kHead = 0x1000;
  for (const Start& c : kStarts) {
    SCOPED_TRACE(c.what);
    InterpRun runs[2]{};
    for (int word_branch = 0; word_branch < 2; ++word_branch) {
      drop();
      fresh();
      g_rom.size = 0x10000;
      // loop: MOVE.W (A0),D0; MOVE.W D0,D1; BTST #3,D1; Bcc loop; NOP
      const u16 branch = c.wait_for ? 0x6700 : 0x6600;  // BEQ / BNE: go on while not there
      std::vector<u16> code = {0x3010, 0x3200, 0x0801, 0x0003};
      if (word_branch) {
        code.push_back(branch);
        code.push_back(0xFFF6);
      } else {
        code.push_back(u16(branch | 0xF6));
      }
      code.push_back(0x4E71);
      for (size_t i = 0; i < code.size(); ++i) be_store16(g_rom.bytes + kHead + 2 * i, code[i]);
      const u32 exit = kHead + 2 * u32(code.size()) - 2;
      apply_start(c);
      VdpState& v = g_machine.vdp;
      g_regs.a[0] = kStatus;
      g_regs.d[0] = 0x12340000;
      g_regs.d[1] = 0xABCD0000;
      g_regs.pc = kHead;
      InterpRun& out = runs[word_branch];
      g_body = [&] {
        for (int i = 0; i < 100000 && (g_regs.pc & 0xFFFFFF) != exit; ++i) {
          ASSERT_EQ(m68k_interp_step(), kInterpDone);
          ++out.steps;
        }
      };
      for (u32 i = 0; i < 2000 && !g_done; ++i) {
        g_sched.yield_reason = kYieldNone;
        run_slice(488);
        out.reasons.push_back(g_sched.yield_reason);
        out.at_yield.push_back(g_sched);
        out.regs_at_yield.push_back(u64(g_regs.d[0]) ^ (u64(g_regs.d[1]) << 24) ^
                                    (u64(g_regs.sr) << 48));
        if (i == c.event_slice) v.in_vblank = u8(c.wait_for);
      }
      EXPECT_TRUE(g_done);
      out.machine = machine_snapshot();
      out.sched = g_sched;
      out.insn = g_insn_count;
      out.ring = g_bus_ring;
      out.d0 = g_regs.d[0];
      out.d1 = g_regs.d[1];
      out.sr = g_regs.sr;
    }
    const InterpRun& a = runs[1];  // stepped
    const InterpRun& b = runs[0];  // in bulk
    EXPECT_GT(a.insn, 160u);
    EXPECT_LT(b.steps, a.steps / 2);  // most passes in bulk
    EXPECT_EQ(a.insn, b.insn);
    EXPECT_EQ(a.regs_at_yield, b.regs_at_yield);
    EXPECT_EQ(a.reasons, b.reasons);
    ASSERT_EQ(a.at_yield.size(), b.at_yield.size());
    for (size_t i = 0; i < a.at_yield.size(); ++i)
      EXPECT_TRUE(same_sched(a.at_yield[i], b.at_yield[i])) << "slice " << i;
    EXPECT_TRUE(same_sched(a.sched, b.sched));
    EXPECT_EQ(first_difference(a.machine, b.machine), -1);
    EXPECT_EQ(a.ring.total, b.ring.total);
    EXPECT_EQ(a.d0, b.d0);
    EXPECT_EQ(a.d1, b.d1);
    EXPECT_EQ(a.sr, b.sr);
  }
}

TEST_F(StatusPoll, NothingInBulkOutsideASliceOrAtAnotherPort) {
  u16 last = 0x1234;
  g_sched.in_slice = 0;
  EXPECT_EQ(m68k_status_poll_passes(kStatus, kCharges, 4, ~0u, &last), 0u);
  g_sched.in_slice = 1;
  g_sched.slice_budget = 488;
  EXPECT_EQ(m68k_status_poll_passes(0xC00000, kCharges, 4, ~0u, &last), 0u);
  EXPECT_EQ(m68k_status_poll_passes(0xFF0000, kCharges, 4, ~0u, &last), 0u);
  g_sched.vblank_service = 1;
  EXPECT_EQ(m68k_status_poll_passes(kStatus, kCharges, 4, ~0u, &last), 0u);
  g_sched.vblank_service = 0;
  g_sched.cycle_divisor = 2;
  EXPECT_EQ(m68k_status_poll_passes(kStatus, kCharges, 4, ~0u, &last), 0u);
  g_sched.cycle_divisor = 1;
  EXPECT_EQ(last, 0x1234);
  EXPECT_EQ(g_insn_count, 0u);
  // In a slice at the status port: passes up to the budget, at most the
  // number asked for.
  EXPECT_EQ(m68k_status_poll_passes(kStatus, kCharges, 4, 3, &last), 3u);
  EXPECT_EQ(g_insn_count, 12u);
  EXPECT_EQ(g_sched.frame_cycles, 96u);
  // (488 - 1) / 32 = 15 passes before the budget could run out.
  EXPECT_EQ(m68k_status_poll_passes(kStatus, kCharges, 4, ~0u, &last), 12u);
  // The access watchdog: never the access that would reach its limit.
  g_sched.slice_budget = 1000000;
  g_sched.bus_watchdog_count = kBusWatchdogLimit - 3;
  EXPECT_EQ(m68k_status_poll_passes(kStatus, kCharges, 4, ~0u, &last), 2u);
  EXPECT_EQ(g_sched.bus_watchdog_count, kBusWatchdogLimit - 1);
  EXPECT_EQ(m68k_status_poll_passes(kStatus, kCharges, 4, ~0u, &last), 0u);
}

// Where the budget checks fall decides what slice_start and slice_budget
// read when a slice ends: at the reads only until cycle_acc is past both the
// sync threshold and the late-budget line, at every charge after that.
TEST_F(StatusPoll, TheLastBudgetCheckOfTheBulk) {
  struct Case {
    const char* what;
    u32 cycle_acc, sync_threshold;
    s32 budget;
    u32 passes, slice_start;
  };
  const Case cases[] = {
      {"reads only", 1000, kInitialSyncThreshold, 488, 15, 14 * 32},
      {"late: every charge", kLateBudgetCycles, kInitialSyncThreshold, 488, 15, 15 * 32},
      // With the budget a whole number of passes, the last of them would end
      // the slice at its last charge: that pass is not run in bulk.
      {"late, budget of exactly ten passes", kLateBudgetCycles, kInitialSyncThreshold, 320, 9, 9 * 32},
      {"past the late line but below a raised threshold", kLateBudgetCycles + 100, 600000, 488, 15,
       14 * 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drop();
    fresh();
    g_sched.in_slice = 1;
    g_sched.cycle_acc = c.cycle_acc;
    g_sched.sync_threshold = c.sync_threshold;
    g_sched.slice_budget = c.budget;
    u16 last = 0;
    EXPECT_EQ(m68k_status_poll_passes(kStatus, kCharges, 4, ~0u, &last), c.passes);
    EXPECT_EQ(g_sched.slice_start, c.slice_start);
    EXPECT_EQ(g_sched.slice_budget, c.budget - s32(c.slice_start));
    EXPECT_EQ(g_sched.frame_cycles, c.passes * 32);
  }
}

TEST(VdpStatusReads, ManyReadsLeaveWhatSingleReadsLeave) {
  // The blanking toggle as a loaded record may hold it (any byte value; the
  // reads turn its low bit), the VBlank flag and the pending command half.
  for (u32 n = 1; n <= 6; ++n) {
    for (int flags = 0; flags < 16; ++flags) {
      VdpState a{};
      a.hblank_flag = u8(flags & 3);
      a.vint_occurred = u8((flags >> 2) & 1);
      a.cmd_pending = u8((flags >> 3) & 1);
      a.in_vblank = 1;
      VdpState b = a;
      VdpState c = a;
      u16 last = 0, before_last = 0;
      for (u32 i = 0; i < n; ++i) {
        before_last = last;
        last = vdp_status_read(&a);
      }
      EXPECT_EQ(vdp_status_read_n(&b, n), last) << n << " " << flags;
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << n << " " << flags;
      u16 got_before_last = 0xDEAD;
      EXPECT_EQ(vdp_status_read_n(&c, n, &got_before_last), last) << n << " " << flags;
      EXPECT_EQ(got_before_last, n >= 2 ? before_last : 0xDEAD) << n << " " << flags;
      EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0) << n << " " << flags;
    }
  }
}

TEST(VdpStatusReads, TheWordOfEveryFlagCombination) {
  // $3600 (FIFO empty and the fixed bits) with each flag at its bit whenever
  // its byte is not 0, whatever the byte and whatever lies next to the flags.
  struct Flag {
    u8 VdpState::*field;
    u16 bit;
  };
  const Flag flags[] = {{&VdpState::in_vblank, 1u << 3},       {&VdpState::hblank_flag, 1u << 2},
                        {&VdpState::dma_busy, 1u << 1},        {&VdpState::sprite_overflow, 1u << 6},
                        {&VdpState::sprite_collision, 1u << 5}, {&VdpState::vint_occurred, 1u << 7}};
  for (const u8 on : {u8(1), u8(2), u8(0x7F), u8(0x80), u8(0xFF)})
    for (const u8 around : {u8(0), u8(0xFF)})
      for (u32 set = 0; set < 64; ++set) {
        VdpState v{};
        v.reserved_772 = around;
        v.reserved_779 = around;
        v.hint_counter = u16(around * 0x101);
        v.cmd_pending = around;
        u16 want = 0x3600;
        for (u32 k = 0; k < 6; ++k)
          if (set >> k & 1) {
            v.*flags[k].field = on;
            want |= flags[k].bit;
          }
        EXPECT_EQ(vdp_status_peek(&v), want) << "flags " << set << " byte " << int(on);
      }
}

TEST(VdpStatusReads, EachBitIsTheBitOfThePeekedWord) {
  // Every flag of the word on and off, with byte values other than 1.
  for (int flags = 0; flags < 64; ++flags) {
    VdpState v{};
    v.in_vblank = u8((flags & 1) * 1);
    v.hblank_flag = u8((flags >> 1 & 1) * 2);
    v.dma_busy = u8((flags >> 2 & 1) * 3);
    v.sprite_overflow = u8((flags >> 3 & 1) * 1);
    v.sprite_collision = u8((flags >> 4 & 1) * 0x80);
    v.vint_occurred = u8((flags >> 5 & 1) * 1);
    const u16 word = vdp_status_peek(&v);
    for (u32 bit = 0; bit < 16; ++bit)
      EXPECT_EQ(vdp_status_bit(&v, bit), (word >> bit) & 1u) << flags << " bit " << bit;
  }
}

}  // namespace
