// The status wait loop's step machine (m68k_status_wait) against the loop
// written out instruction by instruction, and the three ways its slices can
// be carried out (every slice on the game fiber, the scheduler step by step,
// the scheduler with the common slice in one go): at every slice end the
// scheduler record, the instruction count, the registers, the position mark
// and the access ring must be the same, and so must the machine at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/bus/status_wait.h"
#include "runtime/engine/resume.h"
#include "runtime/interp/m68k_cc.h"
#include "tests/bus/bus_fixture.h"

namespace {

constexpr u32 kStatus = 0xC00004;
constexpr u32 kLoopPc = 0x001224;
constexpr u8 kCharges[4] = {8, 4, 10, 10};

inline void set_d16(int n, u32 v) { g_regs.d[n] = (g_regs.d[n] & 0xFFFF0000u) | (v & 0xFFFFu); }
inline void mark(u32 kind, u32 pc) {
  if (g_sched.vblank_service == 0) native_position_mark(kind, pc);
}

// One pass of MOVE.W (A0),D0; MOVE.W D0,D1; BTST #bit,D1; Bcc pc, one
// access and one charge at a time. Returns the tested bit.
u32 written_out_pass(u32 bit, u32 again) {
  mark(kResumeAtRead, kLoopPc);
  set_d16(0, m68k_read16(g_regs.a[0]));
  m68k_flags_logic(g_regs.sr, g_regs.d[0] & 0xFFFF, 1);
  mark(kResumeAtInsn, kLoopPc + 2);
  m68k_charge(kCharges[0]);
  set_d16(1, g_regs.d[0]);
  m68k_flags_logic(g_regs.sr, g_regs.d[1] & 0xFFFF, 1);
  mark(kResumeAtInsn, kLoopPc + 4);
  m68k_charge(kCharges[1]);
  g_regs.sr = u16((g_regs.sr & ~kCcZ) | (((g_regs.d[1] >> bit) & 1) ? 0 : kCcZ));
  mark(kResumeAtInsn, kLoopPc + 8);
  m68k_charge(kCharges[2]);
  const u32 set = (g_regs.sr & kCcZ) ? 0 : 1;
  mark(kResumeAtInsn, set == again ? kLoopPc : kLoopPc + 10);
  m68k_charge(kCharges[3]);
  return set;
}

// The loop written out: the passes that cannot end it in bulk where the
// bit allows, then one pass the ordinary way.
void written_out_loop(u32 bit, u32 again) {
  do {
    if (((vdp_status_peek(&g_machine.vdp) >> bit) & 1) == again) {
      u16 last = 0;
      if (m68k_status_poll_passes(g_regs.a[0], kCharges, 4, ~0u, &last) != 0) {
        set_d16(0, last);
        m68k_flags_logic(g_regs.sr, last, 1);
        set_d16(1, last);
        m68k_flags_logic(g_regs.sr, last, 1);
        g_regs.sr = u16((g_regs.sr & ~kCcZ) | (((g_regs.d[1] >> bit) & 1) ? 0 : kCcZ));
      }
    }
  } while (written_out_pass(bit, again) == again);
}

struct Case {
  const char* what;
  u32 cycle_acc;
  u32 spin_address;
  u32 spin_count;
  u32 watchdog;
  u32 bit;         // 3: blanking, 1: DMA
  u32 again;       // the bit's value that keeps the loop going
  u32 end_slice;   // the slice after which the scheduler's side ends the wait
  bool quick;      // late enough for the common slice in one go
  bool flip_back;  // the bit takes the loop's value again once a read saw it end
};

// What the run looked like at the end of every slice.
struct SliceEnd {
  SchedulerState sched;
  u64 insn;
  u32 d0, d1;
  u16 sr;
  u32 mark_kind, mark_pc;
  std::vector<u64> ring;
  // The engine's own counts, and the gate as the next charge meets it: a
  // gate at or behind the cycle count is met by any charge, which derives it
  // afresh, wherever behind it stands.
  u64 slice_start_insn = g_slice_start_insn;
  u64 budget_test_insn = g_budget_test_insn;
  u64 yields = g_game_fiber_yields;
  u32 gate = g_charge_gate <= g_sched.cycle_acc ? 0 : g_charge_gate;
  bool operator==(const SliceEnd& o) const {
    return std::memcmp(&sched, &o.sched, sizeof sched) == 0 && insn == o.insn && d0 == o.d0 &&
           d1 == o.d1 && sr == o.sr && mark_kind == o.mark_kind && mark_pc == o.mark_pc &&
           ring == o.ring && slice_start_insn == o.slice_start_insn &&
           budget_test_insn == o.budget_test_insn && yields == o.yields && gate == o.gate;
  }
};

struct WaitRun {
  std::vector<SliceEnd> ends;
  std::vector<u8> machine;
  u64 budget_yields = 0;
  u64 ring_total = 0;
  u64 stepped = 0;  // slices the scheduler carried out
  u64 quick = 0;
};

// Slice lengths as interrupt debt leaves them: some end inside the pass
// under way, some after many passes.
constexpr u32 kSliceLengths[] = {488, 13, 300, 5, 488, 100, 31, 33, 488, 1, 64, 250};

class StatusWait : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { fresh(); }
  void TearDown() override {
    bus_test_fiber_stop();
    status_wait_set_slices(kStatusSlicesQuick);
  }
  void fresh() {
    bus_test_reset();
    budget_yield_count = 0;
    native_position_clear();
    ASSERT_TRUE(bus_test_fiber_start());
  }

  // mode < 0: the written-out loop; otherwise the step machine with the
  // slices carried out that way.
  WaitRun run(const Case& c, int mode) {
    bus_test_fiber_stop();
    fresh();
    status_wait_set_slices(mode < 0 ? kStatusSlicesQuick : mode);
    g_sched.cycle_acc = c.cycle_acc;
    g_sched.spin_address = c.spin_address;
    g_sched.spin_count = c.spin_count;
    g_sched.bus_watchdog_count = c.watchdog;
    VdpState& v = g_machine.vdp;
    v.in_vblank = c.bit == 3 ? u8(c.again) : 0;
    v.dma_busy = c.bit == 1 ? u8(c.again) : 0;
    v.cmd_pending = 1;
    for (u32 i = 0; i < 64; ++i) g_bus_ring.entries[i] = {0xE00000 + 2 * i, kBusW8};
    g_bus_ring.cursor = 50;
    g_regs.a[0] = kStatus;
    g_regs.d[0] = 0x12340000;
    g_regs.d[1] = 0xABCD0000;
    g_regs.sr = 0x2700 | kCcX | kCcV;
    g_body = [&c, mode] {
      if (mode < 0)
        written_out_loop(c.bit, c.again);
      else
        m68k_status_wait(kLoopPc, c.bit, c.again);
    };
    const u64 stepped = status_wait_slices_stepped();
    const u64 quick = status_wait_slices_quick();
    const u64 yields = g_game_fiber_yields;
    WaitRun out;
    bool ending = false;
    for (u32 i = 0; i < 3000 && !g_done; ++i) {
      const u64 reads_before = g_bus_ring.total;
      // Slices of one to three charges where the bit comes back, so that
      // the read that saw it end is left with the rest of its pass.
      run_slice(c.flip_back ? 1 + (i % 3) * 8 : kSliceLengths[i % std::size(kSliceLengths)]);
      SliceEnd e{g_sched, g_insn_count, g_regs.d[0], g_regs.d[1], g_regs.sr,
                 g_native_resume_kind, g_native_resume_pc, {}};
      e.yields -= yields;
      for (const BusRingEntry& r : g_bus_ring.entries) e.ring.push_back(u64(r.address) << 8 | r.kind);
      out.ends.push_back(e);
      // The scheduler's side between slices: the frame interrupt's flag
      // now and then, the line toggle, and at last the end of the wait.
      if (i % 7 == 3) v.vint_occurred = 1;
      if (i % 5 == 1) v.hblank_flag ^= 1;
      u8* flag = c.bit == 3 ? &v.in_vblank : &v.dma_busy;
      if (i == c.end_slice) {
        *flag = u8(!c.again);
        ending = true;
      } else if (c.flip_back && ending && g_bus_ring.total != reads_before) {
        // A read has seen the ending value: it is gone again.
        *flag = u8(c.again);
        ending = false;
      }
    }
    EXPECT_TRUE(g_done) << "the loop never ended";
    out.machine = machine_snapshot();
    out.budget_yields = budget_yield_count;
    out.ring_total = g_bus_ring.total;
    out.stepped = status_wait_slices_stepped() - stepped;
    out.quick = status_wait_slices_quick() - quick;
    return out;
  }
};

TEST_P(StatusWait, EveryWayOfRunningTheSlicesEqualsTheWrittenOutLoop) {
  const Case& c = GetParam();
  const WaitRun ref = run(c, -1);
  ASSERT_GT(ref.ends.size(), c.end_slice);
  const struct {
    const char* name;
    int mode;
  } modes[] = {{"on the fiber", kStatusSlicesOnFiber},
               {"scheduler, step by step", kStatusSlicesStepped},
               {"scheduler, in one go", kStatusSlicesQuick}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    const WaitRun r = run(c, m.mode);
    ASSERT_EQ(r.ends.size(), ref.ends.size());
    for (size_t i = 0; i < r.ends.size(); ++i) {
      const SliceEnd& a = ref.ends[i];
      const SliceEnd& b = r.ends[i];
      EXPECT_TRUE(a == b) << "slice " << i << ": insn " << a.insn << "/" << b.insn << " acc "
                          << a.sched.cycle_acc << "/" << b.sched.cycle_acc << " budget "
                          << a.sched.slice_budget << "/" << b.sched.slice_budget << " d0 "
                          << a.d0 << "/" << b.d0 << " d1 " << a.d1 << "/" << b.d1 << " sr "
                          << a.sr << "/" << b.sr << " mark " << a.mark_pc << "/" << b.mark_pc
                          << " reason " << a.sched.yield_reason << "/" << b.sched.yield_reason
                          << " gate " << a.gate << "/" << b.gate << " yields " << a.yields
                          << "/" << b.yields << " start insn " << a.slice_start_insn << "/"
                          << b.slice_start_insn << " test insn " << a.budget_test_insn << "/"
                          << b.budget_test_insn;
      if (!(a == b)) break;
    }
    EXPECT_EQ(first_difference(ref.machine, r.machine), -1);
    EXPECT_EQ(ref.budget_yields, r.budget_yields);
    EXPECT_EQ(ref.ring_total, r.ring_total);
    // The scheduler really carried slices out, in one go where it can.
    if (m.mode == kStatusSlicesOnFiber) {
      EXPECT_EQ(r.stepped + r.quick, 0u);
    } else if (m.mode == kStatusSlicesStepped) {
      EXPECT_GT(r.stepped, c.end_slice / 2);
      EXPECT_EQ(r.quick, 0u);
    } else if (c.quick) {
      EXPECT_GT(r.quick, c.end_slice / 2);
    }
  }
}

// Early in the frame's count (budget tests at the reads only), crossing the
// sync threshold and the late-budget line, late (budget tests at every
// charge); the spin detector fresh, on the port or about to end a slice;
// the access watchdog near its limit; waits for the blanking to start, to
// end, and for a DMA.
const Case kCases[] = {
    {"early", 0, 0, 0, 0, 3, 0, 30, false, false},
    {"crosses the sync threshold", kInitialSyncThreshold - 3000, 0, 0, 0, 3, 0, 40, false, false},
    {"crosses the late budget line", kLateBudgetCycles - 2500, 0, 0, 0, 3, 1, 40, false, false},
    {"late, waiting for the blanking", kLateBudgetCycles + 10, 0, 0, 0, 3, 0, 60, true, false},
    {"late, leaving the blanking", 5000000, kStatus, 200, 0, 3, 1, 60, true, false},
    {"late, spin detector about to fire", 5000000, kStatus, 250, 0, 3, 0, 50, true, false},
    {"late, another address tracked", 5000000, 0xFF0000, 77, 0, 3, 0, 45, true, false},
    {"late, DMA", 7000000, 0, 0, 0, 1, 1, 40, true, false},
    {"late, access watchdog close", 7000000, 0, 0, kBusWatchdogLimit - 200, 3, 0, 30, false, false},
    {"cycle_acc about to wrap", 0xFFFFFFFFu - 6000, 0, 0, 0, 3, 0, 60, false, false},
    {"long wait, spin yields", 400000, 0, 0, 0, 3, 0, 400, true, false},
    // The read that ends the loop made in a slice that may stop inside its
    // pass, the bit back to the loop's value by the next slice: that pass
    // still ends the loop.
    {"ends as a short slice reads, bit back after (1)", 5000000, 0, 0, 0, 3, 0, 8, false, true},
    {"ends as a short slice reads, bit back after (2)", 5000000, 0, 0, 0, 3, 0, 20, false, true},
    {"ends as a short slice reads, bit back after (3)", 5000000, 0, 0, 0, 1, 1, 26, false, true},
    {"ends as a short slice reads, bit back after (4)", 5000000, 0, 0, 0, 3, 1, 33, false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, StatusWait, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return case_test_name(info.param.what);
                         });

// A record left by a fiber that is no more must not be carried on: after
// the game fiber parked in a wait is replaced, the next slice resumes the
// new fiber.
TEST_F(StatusWait, AReplacedFiberIsResumedNotItsOldWait) {
  g_sched.cycle_acc = 5000000;
  g_regs.a[0] = kStatus;
  g_machine.vdp.in_vblank = 0;
  g_body = [] { m68k_status_wait(kLoopPc, 3, 0); };
  const u64 before = status_wait_slices_stepped() + status_wait_slices_quick();
  for (int i = 0; i < 5; ++i) run_slice(488);
  ASSERT_FALSE(g_done);
  ASSERT_GT(status_wait_slices_stepped() + status_wait_slices_quick(), before);

  bus_test_fiber_stop();
  g_scheduler_fiber = fiber_convert_thread();
  g_game_fiber = fiber_create(256 * 1024, 256 * 1024, bus_test_fiber_main, nullptr);
  ASSERT_NE(g_game_fiber, nullptr);
  g_sched.game_fiber_alive = 1;
  g_done = false;
  int resumed = 0;
  g_body = [&resumed] { ++resumed; };
  const u64 taken = status_wait_slices_stepped() + status_wait_slices_quick();
  run_slice(488);
  EXPECT_TRUE(g_done);
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(status_wait_slices_stepped() + status_wait_slices_quick(), taken);
}

}  // namespace
