// The quick level-4 interrupt (the game's hblank_handler_quick taken by the
// engine) against the full run of the translated handler: from the same
// machine, both must leave the scheduler record, the engine counters, the
// access ring, work RAM, the registers and the save marks exactly alike.
// Where the quick form declines it must leave everything untouched (a write
// observer sees no call), so the full run that follows starts as it would
// have.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/dispatch_table.h"
#include "game/spec.h"
#include "runtime/bus/bus_access.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/interrupts.h"
#include "runtime/engine/registers.h"
#include "runtime/engine/resume.h"
#include "runtime/engine/scheduler.h"
#include "tests/engine/engine_harness.h"
#include "tests/support/written_bytes.h"

namespace {

std::vector<test_writes::WrittenByte>& g_observed = test_writes::written();

void note_charge() {}

int g_quick_taken = 0;
int counting_quick(u32 stack_top) {
  const int r = kGameSpec.hblank_quick(stack_top);
  g_quick_taken += r;
  return r;
}

struct Case {
  const char* name;
  u32 stack_top;  // the game record's interrupt stack top (GameSpec)
  u32 cycle_acc;  // and the frame's cycles at the interrupt
  u32 watchdog;   // bus accesses since the last yield
  u64 insns;      // instructions since the slice started
  bool observer;
  u32 ring_cursor = 61;  // the handler's 12 entries go round the ring's end
};

// One machine, the same for every run of a case.
void setup(const Case& c, int (*quick)(u32), const DispatchEntry* table = kDispatchTable,
           u32 count = kDispatchEntryCount) {
  eh::start(nullptr, table, count);
  eh::test_spec.irq_stack_top = c.stack_top;
  eh::test_spec.hblank_quick = quick;
  for (u32 i = 0; i < 0x10000; ++i) g_work_ram.bytes[i] = u8(i * 7 + 3);
  std::memset(&g_work_ram.bytes[4], 0, 4);  // no line hook
  for (u32 i = 0; i < 0x1000; ++i) g_rom.bytes[i] = u8(i * 13 + 1);
  for (u32 r = 0; r < 8; ++r) {
    g_regs.d[r] = 0x11111111u * (r + 1);
    g_regs.a[r] = 0x00FF1000u + 0x100u * r;
  }
  g_regs.a[7] = 0x00FFFE00;
  g_regs.sr = 0x2004;
  g_regs.pc = 0x001212;
  SchedulerState& s = g_sched;
  s.cycle_acc = c.cycle_acc;
  s.frame_cycles = 60000;
  s.bus_watchdog_count = c.watchdog;
  s.bus_cycles = 4000;
  s.spin_address = 0xC00004;
  s.spin_count = 9;
  s.tail_stack_carry = 2;
  s.unwind_main = 1;
  s.interrupt_debt = 5;
  s.debt_kind = 6;
  g_slice_start_insn = 1000;
  g_insn_count = 1000 + c.insns;
  g_budget_test_insn = 1000;
  g_native_resume_kind = kResumeAtRead;
  g_native_resume_pc = 0x001212;
  for (u32 i = 0; i < 64; ++i) g_bus_ring.entries[i] = {0xFF8000 + i, u8(i % 6)};
  g_bus_ring.cursor = c.ring_cursor;
  g_bus_ring.total = 1000;
  g_observed.clear();
  bus_set_write_observer(c.observer ? &test_writes::record : nullptr);
  charge_gate_refresh();
}

// The charge gate is not compared: the quick form leaves it as it was and
// whatever charges next derives it first (a slice's start, a handler's
// start), which the ChargeGate and Interrupts tests hold.
struct Capture {
  SchedulerState sched;
  u64 insns, budget_test_insn;
  std::vector<u32> ring;  // address << 8 | kind, slot by slot
  u32 ring_cursor;
  u64 ring_total;
  std::vector<u8> ram;
  M68kRegisterFile regs;
  u32 resume_kind, resume_pc;
  std::vector<test_writes::WrittenByte> observed;
};

Capture capture() {
  Capture c{};
  c.sched = g_sched;
  c.insns = g_insn_count;
  c.budget_test_insn = g_budget_test_insn;
  for (const BusRingEntry& e : g_bus_ring.entries) c.ring.push_back(e.address << 8 | e.kind);
  c.ring_cursor = g_bus_ring.cursor;
  c.ring_total = g_bus_ring.total;
  c.ram.assign(g_work_ram.bytes, g_work_ram.bytes + 0x10000);
  c.regs = g_regs;
  c.resume_kind = g_native_resume_kind;
  c.resume_pc = g_native_resume_pc;
  c.observed = g_observed;
  return c;
}

// The first difference between two captures, or "".
std::string difference(const Capture& a, const Capture& b) {
  if (std::memcmp(&a.sched, &b.sched, sizeof a.sched) != 0) {
    const u8* x = reinterpret_cast<const u8*>(&a.sched);
    const u8* y = reinterpret_cast<const u8*>(&b.sched);
    size_t i = 0;
    while (x[i] == y[i]) ++i;
    return "scheduler record at byte " + std::to_string(i);
  }
  if (a.insns != b.insns) return "instruction count";
  if (a.budget_test_insn != b.budget_test_insn) return "last budget test";
  if (a.ring != b.ring || a.ring_cursor != b.ring_cursor || a.ring_total != b.ring_total)
    return "access ring";
  if (a.ram != b.ram) return "work RAM";
  if (std::memcmp(a.regs.d, b.regs.d, sizeof a.regs.d) != 0 ||
      std::memcmp(a.regs.a, b.regs.a, sizeof a.regs.a) != 0 || a.regs.sr != b.regs.sr ||
      a.regs.pc != b.regs.pc || a.regs.usp != b.regs.usp)
    return "registers";
  if (a.resume_kind != b.resume_kind || a.resume_pc != b.resume_pc) return "save marks";
  if (a.observed.size() != b.observed.size()) return "observer call count";
  for (size_t i = 0; i < a.observed.size(); ++i)
    if (a.observed[i].address != b.observed[i].address ||
        a.observed[i].value != b.observed[i].value ||
        a.observed[i].frame_cycles != b.observed[i].frame_cycles)
      return "observer call " + std::to_string(i);
  return "";
}

Capture interrupt_with(const Case& c, int (*quick)(u32)) {
  setup(c, quick);
  raise_interrupt(4, nullptr);
  Capture out = capture();
  bus_set_write_observer(nullptr);
  return out;
}

TEST(HblankQuick, LeavesExactlyWhatTheFullHandlerLeaves) {
  constexpr u32 kPast = kLateBudgetCycles + 1000;  // every charge runs the sync test
  const Case cases[] = {
      {"the game's stack top, below the sync threshold", 0, 1000, 0, 100, false},
      {"stack in the middle of work RAM, past the sync threshold", 0xFFF800, kPast, 0, 5000, false},
      {"accumulator wrapping inside the handler", 0xFFF800, 0xFFFFFFB0u, 0, 5000, false},
      {"bus watchdog one access short of its limit at the end", 0, kPast, kBusWatchdogLimit - 13,
       100, false},
      {"instruction watchdog one short of its limit at the end", 0, kPast, 0,
       kInstructionWatchdogLimit - 8, false},
      {"the entries in one stretch of the ring", 0xFFF800, kPast, 0, 5000, false, 10},
      {"the entries up to the ring's last slot", 0xFFF800, kPast, 0, 5000, false, 64 + 52},
      {"the last entry in the ring's first slot", 0xFFF800, kPast, 0, 5000, false, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Capture full = interrupt_with(c, nullptr);
    g_quick_taken = 0;
    const Capture quick = interrupt_with(c, &counting_quick);
    EXPECT_EQ(g_quick_taken, 1);
    EXPECT_EQ(difference(full, quick), "");
    // The full run did the handler's work: 7 instructions, 168 cycles, 12
    // accesses, the last of them the RTE's long read.
    EXPECT_EQ(full.insns - (1000 + c.insns), 7u);
    EXPECT_EQ(full.sched.frame_cycles, 60000u + 168);
    EXPECT_EQ(full.sched.interrupt_debt, 5u + 168);
    EXPECT_EQ(full.ring_total, 1000u + 12);
    EXPECT_EQ(full.ring[(full.ring_cursor - 1) & 63],
              ((c.stack_top + 2) & 0xFFFFFF) << 8 | kBusR32);
  }
}

TEST(HblankQuick, DeclinesWithoutTouchingAnything) {
  struct Decline {
    Case c;
    u32 line_hook;
    u32 main_stack_top;
    bool own_table;  // another routine at $00032E
    bool sram;       // the SRAM window mapped
    bool charges;    // a charge observer set
  };
  constexpr u32 kPast = kLateBudgetCycles + 1000;
  const Decline cases[] = {
      {{"line hook set", 0, 1000, 0, 100, false}, 0x0C4000, 0, false, false, false},
      {{"write observer", 0, 1000, 0, 100, true}, 0, 0, false, false, false},
      {{"charge observer", 0, 1000, 0, 100, false}, 0, 0, false, false, true},
      {{"SRAM window mapped", 0, 1000, 0, 100, false}, 0, 0, false, true, false},
      {{"stack top in ROM", 0x000400, 1000, 0, 100, false}, 0, 0, false, false, false},
      {{"stack over the hooks", 0xFF0010, 1000, 0, 100, false}, 0, 0, false, false, false},
      {{"stack clamped by the call", 0xFFF800, 1000, 0, 100, false}, 0, 0xFFF000, false, false,
       false},
      {{"bus watchdog would trip", 0, kPast, kBusWatchdogLimit - 12, 100, false}, 0, 0, false,
       false, false},
      {{"instruction watchdog would trip", 0, kPast, 0, kInstructionWatchdogLimit - 7, false},
       0, 0, false, false, false},
      {{"another routine at the vector", 0, 1000, 0, 100, false}, 0, 0, true, false, false},
  };
  for (const Decline& d : cases) {
    SCOPED_TRACE(d.c.name);
    if (d.own_table)
      setup(d.c, &counting_quick, eh::base_table, 3);
    else
      setup(d.c, &counting_quick);
    eh::test_spec.main_stack_top = d.main_stack_top;
    g_machine.bus.sram_enabled = d.sram ? 1 : 0;
    g_charge_observer = d.charges ? &note_charge : nullptr;
    for (u32 i = 0; i < 4; ++i) g_work_ram.bytes[4 + i] = u8(d.line_hook >> (24 - 8 * i));
    g_sched.vblank_service = 1;  // as the engine calls it
    const Capture before = capture();
    EXPECT_EQ(kGameSpec.hblank_quick(d.c.stack_top), 0);
    EXPECT_EQ(difference(before, capture()), "");
    bus_set_write_observer(nullptr);
    g_machine.bus.sram_enabled = 0;
    g_charge_observer = nullptr;
  }
}

}  // namespace
