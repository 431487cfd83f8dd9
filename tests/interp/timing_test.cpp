// Cycle charges, the run entry points' stop rules and the sync point.
#include <gtest/gtest.h>

#include "runtime/bus/bus_access.h"
#include "runtime/engine/dispatch.h"
#include "tests/interp/interp_harness.h"

namespace {

class Timing : public ::testing::Test {
 protected:
  void SetUp() override {
    ih::reset_machine();
    bus_set_write_observer(nullptr);
  }
  void TearDown() override { bus_set_write_observer(nullptr); }
};

TEST_F(Timing, EffectiveAddressTimes) {
  const struct {
    int ea;
    s32 word, lng;
  } cases[] = {
      {000, 0, 0},    {012, 0, 0},    {021, 4, 8},    {033, 4, 8},    {044, 6, 10},
      {055, 8, 12},   {066, 10, 14},  {070, 8, 12},   {071, 12, 16},  {072, 8, 12},
      {073, 10, 14},  {074, 4, 8},    {075, 0, 0},    {076, 0, 0},    {077, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ea);
    EXPECT_EQ(m68k_ea_cycles(c.ea, 0), c.word);
    EXPECT_EQ(m68k_ea_cycles(c.ea, 1), c.word);
    EXPECT_EQ(m68k_ea_cycles(c.ea, 2), c.lng);
    EXPECT_EQ(m68k_ea_cycles(c.ea, -1), c.word);
  }
}

TEST_F(Timing, InstructionCharges) {
  const struct {
    const char* text;
    u16 w0, w1, w2;
    s32 cycles;
  } cases[] = {
      {"MOVE.L (A0)+,(A1)+", 0x22D8, 0, 0, 20},
      {"MOVE.W #imm,abs.L", 0x33FC, 0x1234, 0x00FF, 4 + 12 + 4},
      {"MOVEQ", 0x7001, 0, 0, 4},
      {"NOP", 0x4E71, 0, 0, 4},
      {"JSR abs.L", 0x4EB9, 0x0000, 0x1000, 12 + 18},
      {"JSR (A0)", 0x4E90, 0, 0, 4 + 18},
      {"BSR.W", 0x6100, 0x0010, 0, 18},
      {"JMP (A0)", 0x4ED0, 0, 0, 14},
      {"BRA.S", 0x6002, 0, 0, 10},
      {"BEQ.W", 0x6700, 0x0010, 0, 10},
      {"DBRA", 0x51C8, 0xFFFE, 0, 12},
      {"RTS", 0x4E75, 0, 0, 16},
      {"RTE", 0x4E73, 0, 0, 20},
      {"RTR", 0x4E77, 0, 0, 20},
      {"LINK", 0x4E56, 0xFFF8, 0, 16},
      {"UNLK", 0x4E5E, 0, 0, 12},
      {"MOVEA.L (A0),A1", 0x2250, 0, 0, 12},
      {"MOVEM.L D0-D7/A0-A6,-(A7)", 0x48E7, 0xFFFE, 0, 10 + 8 * 15 + 12},
      {"MOVEM.W (A0)+,D0-D1", 0x4C98, 0x0003, 0, 4 + 4 * 2 + 8},
      {"LEA abs.L", 0x41F9, 0x00FF, 0x0000, 16},
      {"PEA (A0)", 0x4850, 0, 0, 8 + 12},
      {"TST.L D0", 0x4A80, 0, 0, 6},
      {"CLR.W (A0)", 0x4250, 0, 0, 4},
      {"ADDI.L", 0x0680, 0x0001, 0x0000, 16},
      {"CMPI.L", 0x0C80, 0x0001, 0x0000, 14},
      {"CMPI.W", 0x0C40, 0x0001, 0, 8},
      {"ADD.L D0,D1", 0xD280, 0, 0, 6},
      {"ADD.W (A0),D1", 0xD250, 0, 0, 8},
      {"ADDA.W D0,A0", 0xD0C0, 0, 0, 8},
      {"ADDA.L D0,A0", 0xD1C0, 0, 0, 6},
      {"ADDQ.L #1,D0", 0x5280, 0, 0, 8},
      {"ADDX.W", 0xD141, 0, 0, 4},
      {"LSL.L #8,D0", 0xE188, 0, 0, 6 + 16 + 2},
      {"LSR.W #1,D0", 0xE248, 0, 0, 8},
      {"LSL.L D1,D0", 0xE3A8, 0, 0, 16},
      {"LSL.W D1,D0", 0xE368, 0, 0, 14},
      {"ASL.W (A0)", 0xE1D0, 0, 0, 22},
      {"LSL.W (A0)+", 0xE3D8, 0, 0, 8},
      {"ROXL.W (A0)", 0xE5D0, 0, 0, 10},
      {"ROL.W (A0)", 0xE7D0, 0, 0, 12},
      {"ASR.W -(A0)", 0xE0E0, 0, 0, 14},
      {"ROR.W abs.L", 0xE6F9, 0x00FF, 0x0000, 14},
      {"Scc", 0x57C0, 0, 0, 6},
      {"MULU", 0xC0C1, 0, 0, 70},
      {"DIVS", 0x81C1, 0, 0, 150},
      {"DIVU", 0x80C1, 0, 0, 140},
      {"ABCD", 0xC101, 0, 0, 6},
      {"EXG", 0xC141, 0, 0, 6},
      {"BTST", 0x0800, 0x0001, 0, 6},
      {"BSET", 0x08C0, 0x0001, 0, 8},
      {"TAS", 0x4AD0, 0, 0, 4},
      {"MOVE SR,D0", 0x40C0, 0, 0, 6},
      {"MOVE D0,CCR", 0x44C0, 0, 0, 12},
      {"ORI to SR", 0x007C, 0x0700, 0, 8},
      {"CMPM", 0xB308, 0, 0, 4},
      {"TRAP halts, no charge", 0x4E41, 0, 0, 0},
      {"ILLEGAL halts, no charge", 0x4AFC, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ih::put_words(0x2000, {c.w0, c.w1, c.w2});
    DecodedInsn d;
    m68k_decode(m68k_interp_fetch_context(), 0x2000, &d);
    EXPECT_EQ(m68k_insn_cycles(&d), c.cycles);
  }
}

TEST_F(Timing, RunsChargeEveryExecutedInstruction) {
  // MOVEQ #1,D0 / NOP / BRA.S +0 / RTS: 4 + 4 + 10, the RTS not executed.
  ih::put_words(0x3000, {0x7001, 0x4E71, 0x6000, 0x0002, 0x4E75});
  g_sched.cycle_acc = 100;
  ASSERT_EQ(ih::call(0x3000), kInterpDone);
  EXPECT_EQ(g_insn_count, 3u);
  EXPECT_EQ(g_sched.frame_cycles, 18u);
  EXPECT_EQ(g_sched.cycle_acc, 118u);
  EXPECT_EQ(g_interp.run_insn_count, 3u);
}

TEST_F(Timing, CapsuleOfAnRtsChargesNoInstruction) {
  ih::put_words(0x3000, {0x4E75});
  const u32 bus_before = g_sched.bus_cycles;
  u32 exit_pc = 1;
  ASSERT_EQ(ih::call(0x3000, &exit_pc), kInterpDone);
  EXPECT_EQ(exit_pc, ih::kReturnAddress);
  EXPECT_EQ(g_insn_count, 0u);
  EXPECT_EQ(g_sched.frame_cycles, 0u);
  EXPECT_EQ(g_sched.bus_cycles, bus_before + 10);  // the read of the return address
  EXPECT_EQ(g_regs.a[7], ih::kStackTop);
}

TEST_F(Timing, CapsuleStopsAtTheRtsThatBalancesItsCalls) {
  // BSR.S inner / JSR inner / MOVEQ #7,D0 / RTS ; inner: ADDQ.L #1,D1 / RTS
  ih::put_words(0x3000, {0x610A, 0x4EB9, 0x0000, 0x300C, 0x7007, 0x4E75, 0x5281, 0x4E75});
  u32 exit_pc = 0;
  ASSERT_EQ(ih::call(0x3000, &exit_pc), kInterpDone);
  EXPECT_EQ(exit_pc, ih::kReturnAddress);
  EXPECT_EQ(g_regs.d[0], 7u);
  EXPECT_EQ(g_regs.d[1], 2u);
  EXPECT_EQ(g_regs.pc, 0x300Au);  // stopped at the final RTS, not executed
  ASSERT_EQ(g_jump_targets.count, 1u);  // BSR and JSR reach one target; listed once
  EXPECT_EQ(g_jump_targets.address[0], 0x300Cu);
}

TEST_F(Timing, RtrAtDepthZeroEndsACapsuleWithTheAddressAboveTheWord) {
  ih::put_words(0x3000, {0x4E77});
  g_regs.a[7] = 0xFFFE00;
  ih::set_ram16(0xFFFE00, 0x001F);
  ih::set_ram32(0xFFFE02, 0x00123456);
  u32 exit_pc = 0;
  ASSERT_EQ(m68k_interp_run_subroutine(0x3000, &exit_pc), kInterpDone);
  EXPECT_EQ(exit_pc, 0x123456u);
  EXPECT_EQ(g_regs.a[7], 0xFFFE00u);
}

TEST_F(Timing, LeavingTheCodeAreasStopsTheRun) {
  ih::put_words(0x3000, {0x4EF9, 0x0040, 0x0000});  // JMP $400000
  EXPECT_EQ(ih::call(0x3000), kInterpOutside);
  EXPECT_EQ(g_interp.halt_pc, 0x400000u);
  // Work RAM is a code area for capsules but not for interrupt handlers.
  EXPECT_EQ(m68k_interp_run_exception(0xFF8000), kInterpOutside);
  EXPECT_EQ(g_interp.halt_pc, 0xFF8000u);
  EXPECT_EQ(m68k_interp_run_exception(0x400000), kInterpOutside);
  g_regs.pc = 0xA10000;
  EXPECT_EQ(m68k_interp_step(), kInterpOutside);
}

TEST_F(Timing, HandlerRunEndsOnlyAtAnRteOfDepthZero) {
  // PEA l1(PC) / RTS (depth -1) / l1: BSR.S l2 (depth 0) / l2: MOVEQ #5,D0 / RTE
  ih::put_words(0x3100, {0x487A, 0x0004, 0x4E75, 0x6100, 0x0002, 0x7005, 0x4E73});
  g_regs.a[7] = 0xFFFF00;
  ASSERT_EQ(m68k_interp_run_exception(0x3100), kInterpDone);
  EXPECT_EQ(g_regs.d[0], 5u);
  EXPECT_EQ(g_regs.pc, 0x310Cu);  // the RTE was not executed
}

TEST_F(Timing, RamCapsuleRteUnwindsOpenCalls) {
  // At $FF8000: BSR.S +2 / NOP / BSR.S +2 / NOP / RTE
  const u16 code[] = {0x6102, 0x4E71, 0x6102, 0x4E71, 0x4E73};
  for (int i = 0; i < 5; ++i) ih::set_ram16(0xFF8000 + 2 * i, code[i]);
  g_regs.a[7] = ih::kStackTop;
  unwind_active() = 0;
  ASSERT_EQ(m68k_interp_run_ram(0xFF8000, nullptr), kInterpDone);
  EXPECT_EQ(g_regs.a[7], ih::kStackTop);  // two return addresses dropped
  EXPECT_EQ(unwind_active(), 1u);
  EXPECT_EQ(g_sched.frame_cycles, 18u + 18u + 20u);
  EXPECT_EQ(g_insn_count, 3u);
  unwind_active() = 0;
}

TEST_F(Timing, RunawayEndsTheRunAfterTheLimit) {
  g_sched.sync_threshold = 0xFFFFFFFF;  // keep the watchdogs of sync_point out of it
  ih::put_words(0x3000, {0x60FE});
  EXPECT_EQ(ih::call(0x3000), kInterpRunaway);
  EXPECT_EQ(g_interp.run_insn_count, kInterpRunawayLimit + 1);
  EXPECT_EQ(g_interp.halt_pc, 0x3000u);
}

// A run started while another is suspended inside an instruction (here from
// the write observer, as an interrupt handler's RAM run would be) must not
// change how the suspended run is judged.
namespace nested {
int runs = 0;
InterpStatus status = kInterpDone;
u32 halt_pc = 0;
void observer(u32, u8, u32) {
  if (runs++) return;
  u32 exit_pc = 0;
  u16 op = 0;
  status = m68k_interp_run_ram_report(0xFF8000, &exit_pc, &halt_pc, &op);
}
}  // namespace nested

TEST_F(Timing, NestedRunLeavesTheSuspendedRunsStateAlone) {
  // Capsule: JSR $3100 / MOVE.W D0,$FF0000 / RTS ; $3100: RTS
  ih::put_words(0x3000, {0x4EB9, 0x0000, 0x3100, 0x33C0, 0x00FF, 0x0000, 0x4E75});
  ih::put_words(0x3100, {0x4E75});
  // RAM code of the nested run: MOVEQ #1,D1 / TAS A0 (a forbidden write).
  ih::set_ram16(0xFF8000, 0x7201);
  ih::set_ram16(0xFF8002, 0x4AC8);
  nested::runs = 0;
  bus_set_write_observer(&nested::observer);
  u32 exit_pc = 0;
  EXPECT_EQ(ih::call(0x3000, &exit_pc), kInterpDone);
  bus_set_write_observer(nullptr);
  EXPECT_EQ(exit_pc, ih::kReturnAddress);
  EXPECT_EQ(nested::status, kInterpHalted);
  EXPECT_EQ(nested::halt_pc, 0xFF8002u);
  EXPECT_EQ(g_interp.bad_ea, 0);
  EXPECT_EQ(g_interp.run_insn_count, 3u);
  ASSERT_EQ(g_jump_targets.count, 1u);
  EXPECT_EQ(g_jump_targets.address[0], 0x3100u);
}

// With cycle_acc one below sync_threshold, the next instruction calls
// sync_point; in the late phase that tests the slice budget, so a loop
// without any bus access still ends its slice on time.
void nop_loop_body() {
  u32 exit_pc = 0;
  m68k_interp_run_subroutine(0x3000, &exit_pc);
}

TEST_F(Timing, SyncPointAtTheThresholdEndsTheSlice) {
  ih::put_words(0x3000, {0x4E71, 0x60FC});  // NOP / BRA.S back: no bus access at all
  be_store32(&g_rom.bytes[0], 0x00FFFE00);
  ih::start_fiber(&nop_loop_body);
  g_sched.sync_threshold = 300000;  // above the two-frame start phase
  g_sched.cycle_acc = 300000 - 1;
  const u32 before = g_sched.frame_cycles;
  run_slice(488);
  const u32 used = g_sched.frame_cycles - before;
  EXPECT_GE(used, 488u);
  EXPECT_LT(used, 488u + 10u);
  EXPECT_EQ(g_sched.yield_reason, u32(kYieldBudget));
  // The next slice continues the same loop.
  run_slice(488);
  EXPECT_GE(g_sched.frame_cycles - before, 2 * 488u);
  EXPECT_LT(g_sched.frame_cycles - before, 2 * 488u + 20u);
  g_spec = &kGameSpec;
  dispatch_install_table(nullptr, 0);
}

}  // namespace
