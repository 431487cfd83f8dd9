// The generated-code kit: the call site with its stack check, pop, charge
// and unwind test; RTS with its stack adjustment; RTE; the charge's sync test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/kit/gen.h"
#include "runtime/bus/machine.h"
#include "runtime/bus/memory.h"
#include "runtime/common/le.h"
#include "runtime/interp/m68k_interp.h"
#include "runtime/interp/native_cycles.h"
#include "tests/engine/engine_harness.h"
#include "tests/game/support/path_timing.h"

namespace {

constexpr u32 kStack = 0xFFFE00;
constexpr u32 kSlot = kStack - 4;

// What the callee does to A7 before returning natively.
s32 g_callee_a7_change = 0;
u32 g_callee_runs = 0;
u32 g_callee_unwind = 0;

void callee() {
  ++g_callee_runs;
  gen::a(7) += u32(g_callee_a7_change);
  if (g_callee_unwind) unwind_active() = g_callee_unwind;
}

const DispatchEntry kTable[] = {{0x001000, 0, &callee}, {0, 0, nullptr}};

void fresh() {
  machine_init();
  std::memset(&g_work_ram, 0, sizeof g_work_ram);
  g_regs = M68kRegisterFile{};
  g_regs.a[7] = kStack;
  scheduler_state_reset();
  dispatch_frames_set_head(nullptr);
  dispatch_install_table(kTable, 1);
  g_callee_a7_change = 0;
  g_callee_runs = 0;
  g_callee_unwind = 0;
  unsetenv("QUARVEL_STRICT_JSR_STACK");
}

struct StackCase {
  s32 callee_change;  // A7 at the callee's return, relative to the slot
  u32 a7_after;
};

TEST(KitCall, StackCheckOutcomesWithoutStrictMode) {
  const StackCase kCases[] = {
      {0, kStack},            // native RTS left A7 at the slot: popped
      {4, kStack},            // the callee popped its own return address: kept
      {-8, kSlot - 8 + 4},    // anything else: still popped by 4
      {12, kSlot + 12 + 4},
  };
  for (bool dynamic : {false, true}) {
    for (const StackCase& c : kCases) {
      SCOPED_TRACE(testing::Message() << "dynamic " << dynamic << " change " << c.callee_change);
      fresh();
      g_callee_a7_change = c.callee_change;
      g_sched.tail_stack_carry = 28;
      const u32 cycles_before = g_sched.frame_cycles;
      const bool unwinding = dynamic ? gen::call_dynamic(0x00050C, 0x00050E, 0x001000, 16)
                                     : gen::call(0x000332, 0x000336, 0x001000, &callee, 18);
      EXPECT_FALSE(unwinding);
      EXPECT_EQ(g_callee_runs, 1u);
      EXPECT_EQ(g_regs.a[7], c.a7_after);
      // The return address went to the slot; the charge came after the callee.
      EXPECT_EQ(be_load32(&g_work_ram.bytes[kSlot & 0xFFFF]), dynamic ? 0x00050Eu : 0x000336u);
      EXPECT_EQ(g_sched.frame_cycles - cycles_before, dynamic ? 16u : 18u);
      // The caller's carry is back once the callee has run with 0.
      EXPECT_EQ(g_sched.tail_stack_carry, 28);
    }
  }
}

TEST(KitCall, CalleeRunsWithAZeroCarry) {
  fresh();
  g_sched.tail_stack_carry = 12;
  static s32 seen = -1;
  const DispatchEntry table[] = {
      {0x001000, 0, [] { seen = g_sched.tail_stack_carry; }}, {0, 0, nullptr}};
  dispatch_install_table(table, 1);
  gen::call_dynamic(0x00050C, 0x00050E, 0x001000, 16);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(g_sched.tail_stack_carry, 12);
}

TEST(KitCall, UnwindAtACallSiteReturnsWithoutPopping) {
  for (bool dynamic : {false, true}) {
    fresh();
    g_callee_unwind = 2;  // as if an RTE below had left two levels to unwind
    const u32 cycles_before = g_sched.frame_cycles;
    const bool unwinding = dynamic ? gen::call_dynamic(0x00050C, 0x00050E, 0x001000, 16)
                                   : gen::call(0x000332, 0x000336, 0x001000, &callee, 18);
    EXPECT_TRUE(unwinding);
    EXPECT_EQ(unwind_active(), 1u);
    EXPECT_EQ(g_regs.a[7], kSlot);  // not popped
    EXPECT_EQ(g_sched.frame_cycles - cycles_before, dynamic ? 16u : 18u);
  }
}

TEST(KitCall, UnwindCounterOfTheActiveContext) {
  fresh();
  g_sched.unwind_active_is_irq = 1;
  g_callee_unwind = 1;
  EXPECT_TRUE(gen::call(0x000332, 0x000336, 0x001000, &callee, 18));
  EXPECT_EQ(g_sched.unwind_irq, 0u);
  EXPECT_EQ(g_sched.unwind_main, 0u);
}

using KitStrictDeathTest = testing::Test;

TEST_F(KitStrictDeathTest, StaticSiteMismatchExitsWithStatus3) {
  for (const char* value : {"1", ""}) {
    fresh();
    g_callee_a7_change = -8;
    EXPECT_EXIT(
        {
          setenv("QUARVEL_STRICT_JSR_STACK", value, 1);
          gen::call(0x000332, 0x000336, 0x0004FE, &callee, 18);
        },
        testing::ExitedWithCode(3),
        "^JSR stack mismatch at \\$000332 -> \\$0004FE: pre=\\$00FFFE00 slot=\\$00FFFDFC "
        "post=\\$00FFFDF4\n$");
  }
}

TEST_F(KitStrictDeathTest, DynamicSiteMismatchExitsWithStatus3) {
  for (const char* value : {"yes", ""}) {
    fresh();
    g_callee_a7_change = 8;
    EXPECT_EXIT(
        {
          setenv("QUARVEL_STRICT_JSR_STACK", value, 1);
          gen::call_dynamic(0x00050C, 0x00050E, 0x001000, 16);
        },
        testing::ExitedWithCode(3),
        "^dynamic JSR stack mismatch at \\$00050C: pre=\\$00FFFE00 slot=\\$00FFFDFC "
        "post=\\$00FFFE04\n$");
  }
}

TEST(KitCall, StrictModeAcceptsTheTwoGoodOutcomes) {
  fresh();
  setenv("QUARVEL_STRICT_JSR_STACK", "1", 1);
  for (s32 change : {0, 4}) {
    g_regs.a[7] = kStack;
    g_callee_a7_change = change;
    EXPECT_FALSE(gen::call(0x000332, 0x000336, 0x0004FE, &callee, 18));
    EXPECT_EQ(g_regs.a[7], kStack);
  }
  unsetenv("QUARVEL_STRICT_JSR_STACK");
}

TEST(KitReturn, RtsCarryDecidesTheUnwind) {
  struct Case {
    s32 carry, adjust;
    u32 unwind;
    s32 carry_after;
  };
  const Case kCases[] = {{3, 0, 0, 3}, {4, 0, 1, 0}, {8, 0, 2, 0},
                         {0, -12, 0, 0}, {16, -12, 1, 0}, {-4, 0, 0, -4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.carry);
    fresh();
    g_sched.tail_stack_carry = c.carry;
    const u32 a7 = g_regs.a[7];
    const u32 before = g_sched.frame_cycles;
    gen::rts(c.adjust);
    EXPECT_EQ(unwind_active(), c.unwind);
    EXPECT_EQ(g_sched.tail_stack_carry, c.carry_after);
    EXPECT_EQ(g_regs.a[7], a7);  // the RTS pops nothing
    EXPECT_EQ(g_sched.frame_cycles - before, 16u);
  }
}

TEST(KitReturn, RteRestoresSrAndPcAndStartsTheUnwind) {
  fresh();
  g_regs.sr = 0x2700;
  be_store16(&g_work_ram.bytes[0xFDF0], 0x2314);
  be_store32(&g_work_ram.bytes[0xFDF2], 0x00012346);
  g_regs.a[7] = 0xFFFDF0;
  const u32 before = g_sched.frame_cycles;
  const u64 insns = insn_count();
  gen::rte();
  EXPECT_EQ(g_regs.sr, 0x2314);
  EXPECT_EQ(g_regs.pc, 0x00012346u);
  EXPECT_EQ(g_regs.a[7], 0xFFFDF6u);
  EXPECT_EQ(unwind_active(), 1u);
  EXPECT_EQ(g_sched.frame_cycles - before, 20u);
  EXPECT_EQ(insn_count() - insns, 1u);
}

TEST(KitJump, TailJumpAddsTheAdjustmentAndHandsTheTargetOver) {
  fresh();
  static u32 ran = 0;
  ran = 0;
  const DispatchEntry table[] = {{0x001000, 0, [] {
                                    gen::charge(10);
                                    gen::tail(0x002000, -44);
                                  }},
                                 {0x002000, 0, [] { ran = u32(g_sched.tail_stack_carry); }},
                                 {0, 0, nullptr}};
  dispatch_install_table(table, 2);
  g_sched.tail_stack_carry = 44;
  call_by_address(0x001000);
  EXPECT_EQ(ran, 0u);  // the target ran next, with the carry the jump left
}

TEST(KitJump, ComputedJumpChargesFourteenAndDispatchesTheTarget) {
  fresh();
  static u32 ran = 0;
  ran = 0;
  const DispatchEntry table[] = {{0x00B2C6, 0, [] { ran += 1; }}, {0, 0, nullptr}};
  dispatch_install_table(table, 1);
  const u32 jumps = computed_jump_count;
  const u32 before = g_sched.frame_cycles;
  const u64 insns = insn_count();
  gen::jump_computed(0x00B2C6);
  EXPECT_EQ(ran, 1u);
  EXPECT_EQ(computed_jump_count, jumps + 1);
  EXPECT_EQ(g_sched.frame_cycles - before, 14u);
  EXPECT_EQ(insn_count() - insns, 1u);
  EXPECT_EQ(dispatch_frames_head(), nullptr);
}

// The sync test of a charge: equal to the threshold calls sync_point, one
// below does not. Seen on a real game fiber through sync_point's late budget
// test, which yields once the slice's budget is spent.
u32 g_acc_start = 0;
volatile int g_after_charge = 0;

void charge_body() {
  g_sched.sync_threshold = kLateBudgetCycles;
  g_sched.cycle_acc = g_acc_start;
  gen::charge(600);
  g_after_charge = 1;
  for (;;) eh::step_with_bus(4);
}

TEST(KitCharge, SyncPointExactlyAtTheThreshold) {
  for (u32 below : {0u, 1u}) {
    SCOPED_TRACE(below);
    g_acc_start = kLateBudgetCycles - 600 - below;
    g_after_charge = 0;
    eh::start(&charge_body);
    eh::slice();
    // At the threshold the charge's sync point ends the slice at once.
    EXPECT_EQ(g_after_charge, below ? 1 : 0);
    EXPECT_EQ(g_sched.yield_reason, u32(kYieldBudget));
  }
  dispatch_install_table(nullptr, 0);
  g_spec = &kGameSpec;
}

// A run of three register-only instructions (D1 counts them), charged as the
// translator writes such a run: at once where it fits below the gate, else
// one by one; and the same instructions always charged one by one. Late in
// the frame, with the slice's budget running out anywhere in the run or
// after it, the slice must end after the same instruction with the same
// counts.
constexpr u32 kRunCharges[3] = {4, 8, 6};
bool g_fold_run = false;
u32 g_budget_left = 0;

void run_body() {
  g_sched.sync_threshold = kLateBudgetCycles;
  g_sched.cycle_acc = kLateBudgetCycles;
  g_sched.slice_start = g_sched.frame_cycles;
  g_sched.slice_budget = s32(g_budget_left);
  charge_gate_refresh();
  gen::d(1) = 0;
  const bool fits = g_fold_run && gen::charges_fit(4 + 8 + 6);
  for (u32 i = 0; i < 3; ++i) {
    gen::d(1) += 1;
    if (i < 2) {
      if (!fits) gen::charge(kRunCharges[i]);
    } else if (fits) {
      gen::charge_run(3, 4 + 8 + 6);
    } else {
      gen::charge(kRunCharges[i]);
    }
  }
  gen::d(1) += 0x100;  // past the run
  for (;;) eh::step_with_bus(4);
}

struct RunEnd {
  u32 d1, cycle_acc, frame_cycles;
  u64 insns;
  bool operator==(const RunEnd&) const = default;
};

RunEnd run_until_yield(bool fold) {
  g_fold_run = fold;
  eh::start(&run_body);
  const u64 insns = g_insn_count;
  eh::slice();
  return {gen::d(1), g_sched.cycle_acc, g_sched.frame_cycles, g_insn_count - insns};
}

TEST(KitCharge, ARunChargedAtOnceEndsTheSliceWhereItsChargesWould) {
  std::vector<u32> ended_after;
  for (u32 back = 0; back <= 20; ++back) {
    SCOPED_TRACE(back);
    g_budget_left = back;
    const RunEnd plain = run_until_yield(false);
    const RunEnd folded = run_until_yield(true);
    EXPECT_TRUE(plain == folded) << "D1 " << plain.d1 << " / " << folded.d1;
    EXPECT_EQ(g_sched.yield_reason, u32(kYieldBudget));
    ended_after.push_back(folded.d1);
  }
  // The charge that spends the budget ends the slice: the first (4) with
  // up to 4 cycles left, the second with up to 12, the third with up to 18;
  // with 19 or more the run passes whole.
  for (u32 back = 0; back <= 20; ++back)
    EXPECT_EQ(ended_after[back], back <= 4 ? 1u : back <= 12 ? 2u : back <= 18 ? 3u : 0x103u)
        << back;
  dispatch_install_table(nullptr, 0);
  g_spec = &kGameSpec;
}

}  // namespace

namespace {

TEST(KitRegisters, SizedWritesAndAddressRegisters) {
  fresh();
  g_regs.d[3] = 0x12345678;
  gen::set_d16(3, 0xABCDEF);
  EXPECT_EQ(g_regs.d[3], 0x1234CDEFu);
  gen::set_d8(3, 0x1FF);
  EXPECT_EQ(g_regs.d[3], 0x1234CDFFu);
  gen::set_a16(2, 0x8000);
  EXPECT_EQ(g_regs.a[2], 0xFFFF8000u);
  gen::set_a16(2, 0x7FFF);
  EXPECT_EQ(g_regs.a[2], 0x00007FFFu);
  // MOVE into a data register: N and Z of the sized value, V and C cleared, X kept.
  g_regs.sr = 0x2700 | kCcX | kCcV | kCcC;
  gen::move_d(3, gen::kW, 0x8000);
  EXPECT_EQ(g_regs.sr, 0x2700 | kCcX | kCcN);
  EXPECT_EQ(g_regs.d[3], 0x12348000u);
}

TEST(KitFlags, DivuAndBtstAndDbf) {
  struct Div {
    u32 dn, src, result;
    u16 flags;
  };
  const Div kDivs[] = {
      {0x00050007, 0, 0x00050007, kCcX},                // zero divisor: NZVC cleared
      {0x00100000, 0x10, 0x00100000, kCcX | kCcN | kCcV},  // quotient above $FFFF
      {100, 7, (2u << 16) | 14, kCcX},
      {5, 7, (5u << 16) | 0, kCcX | kCcZ},
      {0x7FFF8000, 0xFFFF, (0x7FFF8000u % 0xFFFF) << 16 | (0x7FFF8000u / 0xFFFF), kCcX | kCcN},
  };
  for (const Div& c : kDivs) {
    g_regs.sr = 0x2700 | kCcX | kCcN | kCcZ | kCcV | kCcC;
    EXPECT_EQ(gen::divu(c.dn, c.src), c.result);
    EXPECT_EQ(g_regs.sr, 0x2700 | c.flags) << std::hex << c.dn << " / " << c.src;
  }
  g_regs.sr = 0x2700 | kCcN | kCcC;
  gen::btst(0x10, 4);
  EXPECT_EQ(g_regs.sr, 0x2700 | kCcN | kCcC);
  gen::btst(0x10, 3);
  EXPECT_EQ(g_regs.sr, 0x2700 | kCcN | kCcC | kCcZ);
  g_regs.d[4] = 0xAAAA0001;
  EXPECT_TRUE(gen::dbf(4));
  EXPECT_EQ(g_regs.d[4], 0xAAAA0000u);
  EXPECT_FALSE(gen::dbf(4));
  EXPECT_EQ(g_regs.d[4], 0xAAAAFFFFu);
}

}  // namespace

// ---- The charge model that native routines are held against: the times the
// generated-routine conventions state, and the published 68000 times of the
// other forms.

namespace {

s32 time_of(std::initializer_list<u16> words) {
  static u8 code[32];
  u32 i = 0;
  for (u16 w : words) {
    code[i++] = u8(w >> 8);
    code[i++] = u8(w);
  }
  FetchContext ctx{};
  ctx.image = code;
  ctx.image_size = sizeof code;
  DecodedInsn d;
  m68k_decode(&ctx, 0, &d);
  return m68k_native_cycles(d);
}

TEST(PathTiming, ChargesOfTheConventionsAndPublishedTimes) {
  const struct {
    const char* text;
    std::initializer_list<u16> words;
    s32 cycles;
  } cases[] = {
      {"CLR.L abs.L", {0x42B9, 0x00FF, 0x0000}, 28},
      {"TST.L abs.L", {0x4AB9, 0x00FF, 0x0000}, 20},
      {"MOVE #imm,SR", {0x46FC, 0x2700}, 16},
      {"LEA d16(A0),A1", {0x43E8, 0x0010}, 8},
      {"LEA abs.L,A1", {0x43F9, 0x00C0, 0x0000}, 12},
      {"PEA abs.W", {0x4878, 0x0002}, 16},
      {"LSL.L #8,D0", {0xE188}, 24},
      {"LSL.W #8,D0", {0xE148}, 22},
      {"LSR.W #1,D0", {0xE248}, 8},
      {"LSR.L D5,D1 (register count)", {0xEAA9}, 16},
      {"ADDQ.L #1,abs.L", {0x52B9, 0x00FF, 0x0000}, 28},
      {"MOVEM.L D2-D5/A2-A3,-(A7)", {0x48E7, 0x3C30}, 8 + 8 * 6},
      {"MOVEM.L (A7)+,D2-D5/A2-A3", {0x4CDF, 0x0C3C}, 12 + 8 * 6},
      {"MOVEM.W (A0)+,D0-D1", {0x4C98, 0x0003}, 12 + 4 * 2},
      {"MOVEA.L abs.L,A0", {0x2079, 0x00FF, 0x05DA}, 20},
      {"MOVE.L #imm,abs.L", {0x23FC, 0x7C00, 0x0002, 0x00C0, 0x0004}, 28},
      {"MOVE.W (A0),(A1)", {0x3290}, 12},
      {"MOVE.L D0,-(A7)", {0x2F00}, 12},
      {"MOVE.L 20(A7),D0", {0x202F, 0x0014}, 16},
      {"ADD.L D0,D2", {0xD480}, 8},
      {"ADD.L (A0),D0", {0xD090}, 14},
      {"ADD.W D0,(A0)", {0xD150}, 12},
      {"ADDA.W D0,A0", {0xD0C0}, 8},
      {"ADDI.L #imm,D0", {0x0680, 0x0001, 0x0000}, 16},
      {"ADD.L #imm,D0", {0xD0BC, 0x0001, 0x0000}, 16},
      {"ADDA.L #imm,A0", {0xD1FC, 0x00FF, 0x564A}, 16},
      {"ADDA.L D0,A0", {0xD1C0}, 8},
      {"CMPI.W #-1,D0", {0x0C40, 0xFFFF}, 8},
      {"CMPI.L #imm,D0", {0x0C80, 0x0001, 0x0000}, 14},
      {"BTST #3,D0", {0x0800, 0x0003}, 10},
      {"BCLR D1,D0", {0x0380}, 10},
      {"Bcc taken or not", {0x6708}, 10},
      {"DBF D0", {0x51C8, 0xFFFC}, 10},
      {"JSR abs.L", {0x4EB9, 0x0000, 0x116C}, 20},
      {"JMP d8(PC,D0.W)", {0x4EFB, 0x0002}, 14},
      {"MULU (A0),D0", {0xC0D0}, 58},
      {"DIVU D1,D0", {0x80C1}, 140},
      {"RTS", {0x4E75}, 16},
  };
  for (const auto& c : cases) EXPECT_EQ(time_of(c.words), c.cycles) << c.text;
  EXPECT_EQ(time_of({0x50C0}), 6);         // ST D0
  EXPECT_EQ(time_of({0x51C0}), 6);         // SF D0: 6 either way, like every Scc charge
  EXPECT_EQ(time_of({0xC1C1}), -1);        // MULS: data-dependent, not modelled
}

}  // namespace
