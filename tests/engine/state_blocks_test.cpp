/*
 * Tests the engine's save blocks: the CPU block written to and read from a stdio stream, the
 * 168-byte scheduler section, and the exec section, which is a 12-byte head (dispatch-frame head
 * pointer at 0, snapshot length at 8) followed by the game fiber's snapshot. Each test starts the
 * harness, sets known values, saves, checks byte offsets, then checks that bad input is refused
 * and leaves state alone. A rollback test saves all sections plus work RAM, runs eight frames,
 * restores twice and compares per-frame digests. The last test pins down which fields exec_digest
 * hashes.
 */
#include "runtime/engine/state_blocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/bus/machine.h"
#include "runtime/common/fnv.h"
#include "runtime/common/le.h"
#include "runtime/engine/frame.h"
#include "runtime/engine/resume.h"
#include "runtime/interp/m68k_interp.h"
#include "tests/engine/engine_harness.h"

namespace {

// A game body that never returns, stepping the bus by 8 each pass, so the fiber always has a place
// to resume.
void steady_program() {
  for (;;) eh::step_with_bus(8);
}

// Rewinds first, then reads to end of file, so it returns the whole stream whatever the current
// position was; the position is left at the end.
std::vector<u8> file_bytes(FILE* f) {
  std::vector<u8> v;
  std::rewind(f);
  int c;
  while ((c = std::fgetc(f)) != EOF) v.push_back(u8(c));
  return v;
}

TEST(CpuBlock, LayoutAndRoundTrip) {
  eh::start(&steady_program);
  // Distinct values per register let the offsets be checked: d[1] is 0x22222222 at offset 4, and
  // a[7] is 0x01020304 + 7 = 0x0102030B at 32 + 28.
  for (int i = 0; i < 8; ++i) g_regs.d[i] = 0x11111111u * u32(i + 1);
  for (int i = 0; i < 8; ++i) g_regs.a[i] = 0x01020304u + u32(i);
  g_regs.sr = 0x2715;
  // The block writes 0 at offset 66 instead, so the register file read back is compared against a
  // copy with sr_pad cleared.
  g_regs.sr_pad = 0xFFFF;  // never stored
  g_regs.pc = 0x000ABCDE;
  g_regs.usp = 0x00FFF000;
  g_sched.frame_count = 0x0102030405060708ull;
  g_sched.cycle_acc = 0xAABBCCDD;
  g_sched.sync_threshold = 109312;
  g_sched.pending_vblank = 1;

  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  cpu_block_write(f);
  std::vector<u8> b = file_bytes(f);
  ASSERT_EQ(b.size(), kCpuBlockSize);
  EXPECT_EQ(le_load32(&b[4]), 0x22222222u);
  EXPECT_EQ(le_load32(&b[32 + 28]), 0x0102030Bu);  // A7
  EXPECT_EQ(le_load16(&b[64]), 0x2715);
  EXPECT_EQ(le_load16(&b[66]), 0);
  EXPECT_EQ(le_load32(&b[68]), 0x000ABCDEu);
  EXPECT_EQ(le_load32(&b[72]), 0x00FFF000u);
  EXPECT_EQ(le_load64(&b[76]), 0x0102030405060708ull);
  EXPECT_EQ(le_load32(&b[84]), 0xAABBCCDDu);
  EXPECT_EQ(le_load32(&b[88]), 109312u);
  EXPECT_EQ(b[92], 1);

  M68kRegisterFile saved = g_regs;
  saved.sr_pad = 0;
  // Zeroes what the block carries, so the read must supply each value itself; sync_threshold is
  // not cleared or checked after the read.
  g_regs = M68kRegisterFile{};
  g_sched.frame_count = 0;
  g_sched.cycle_acc = 0;
  g_sched.pending_vblank = 0;
  std::rewind(f);
  // cpu_block_read returns the pending-vblank value it loaded, 1 here.
  EXPECT_EQ(cpu_block_read(f), 1u);
  EXPECT_EQ(std::memcmp(&g_regs, &saved, sizeof saved), 0);
  EXPECT_EQ(g_sched.frame_count, 0x0102030405060708ull);
  EXPECT_EQ(g_sched.cycle_acc, 0xAABBCCDDu);
  std::fclose(f);
}

TEST(CpuBlock, PendingByteIsAFlag) {
  struct Case {
    u8 byte;
    u32 pending;
  };
  // Any nonzero byte at offset 92 loads as 1: 0x80 and 0xFF give 1, only 0x00 gives 0.
  for (Case c : {Case{0x00, 0}, Case{0x01, 1}, Case{0x80, 1}, Case{0xFF, 1}}) {
    u8 block[kCpuBlockSize] = {};
    block[92] = c.byte;
    FILE* f = std::tmpfile();
    std::fwrite(block, 1, sizeof block, f);
    std::rewind(f);
    EXPECT_EQ(cpu_block_read(f), c.pending) << int(c.byte);
    EXPECT_EQ(g_sched.pending_vblank, c.pending);
    std::fclose(f);
  }
}

TEST(SchedSection, RoundTripAndRefusals) {
  eh::start(&steady_program);
  run_slice(488);
  u8* raw = reinterpret_cast<u8*>(&g_sched);
  // Fills every byte of g_sched with i * 13 + 7 so each field holds a distinct value and a
  // misplaced offset shows; the next lines then set the fields the section fixes or refuses.
  for (size_t i = 0; i < sizeof g_sched; ++i) raw[i] = u8(i * 13 + 7);
  g_sched.zero_34 = 0;
  g_sched.zero_112 = 0;
  g_sched.unwind_active_is_irq = 1;
  // Between ticks no handler runs and the watchdog has not tripped.
  g_sched.vblank_service = 0;
  // A count the load accepts, unlike kBusWatchdogLimit written at offset 160 below.
  g_sched.bus_watchdog_count = 12345;
  // A null buffer returns the size needed; a buffer one byte short gets 0 and nothing written.
  EXPECT_EQ(sched_section_save(nullptr, 0), 168u);
  std::vector<u8> a(168), b(168);
  EXPECT_EQ(sched_section_save(a.data(), 167), 0u);
  ASSERT_EQ(sched_section_save(a.data(), a.size()), 168u);
  // Offsets the section keeps: frame_count at 0, the unwind flag at 52, tail_stack_carry at 164.
  EXPECT_EQ(le_load32(&a[52]), 1u);
  EXPECT_EQ(le_load64(&a[0]), g_sched.frame_count);
  EXPECT_EQ(le_load32(&a[164]), u32(g_sched.tail_stack_carry));

  SchedulerState before = g_sched;
  std::vector<u8> longer(a);
  longer.push_back(0);
  // The length must be exactly 168: 167, 169 and null data are each refused.
  EXPECT_EQ(sched_section_load(a.data(), 167), 0);
  EXPECT_EQ(sched_section_load(longer.data(), 169), 0);
  EXPECT_EQ(sched_section_load(nullptr, 168), 0);
  std::vector<u8> in_handler(a);
  // A section stating a handler in progress (offset 60 set to 1) or a tripped watchdog (offset 160
  // at kBusWatchdogLimit) is refused.
  le_store32(&in_handler[60], 1);
  std::vector<u8> tripped(a);
  le_store32(&tripped[160], kBusWatchdogLimit);
  // These refusals are expected to write to stderr; capturing keeps the test log quiet.
  testing::internal::CaptureStderr();
  EXPECT_EQ(sched_section_load(in_handler.data(), 168), 0);
  EXPECT_EQ(sched_section_load(tripped.data(), 168), 0);
  testing::internal::GetCapturedStderr();
  // Every refused load above leaves g_sched byte for byte as it was.
  EXPECT_EQ(std::memcmp(&g_sched, &before, sizeof before), 0);

  // Reset first so the accepted load below must set each field itself rather than match leftovers.
  scheduler_state_reset();
  // The zero fields are neither taken from the section nor kept nonzero.
  a[34] = 0x55;
  a[112] = 0x66;
  ASSERT_EQ(sched_section_load(a.data(), a.size()), 1);
  EXPECT_EQ(g_sched.zero_34, 0);
  EXPECT_EQ(g_sched.zero_112, 0u);
  EXPECT_EQ(g_sched.unwind_active_is_irq, 1u);
  // Loading the unwind flag as 1 also makes unwind_active() refer to unwind_irq.
  EXPECT_EQ(&unwind_active(), &g_sched.unwind_irq);
  ASSERT_EQ(sched_section_save(b.data(), b.size()), 168u);
  // Puts back the zeros the save writes at 34-35 and 112, after which a resave must equal the
  // loaded bytes.
  a[34] = a[35] = 0;
  a[112] = 0;
  EXPECT_EQ(a, b);
  // Leaves the scheduler reset so the pattern bytes do not reach later tests.
  scheduler_state_reset();
}

TEST(ExecSection, SizesAndEarlyRefusal) {
  eh::start(&steady_program);
  run_slice(488);
  size_t need = exec_section_save(nullptr, 0);
  size_t bound = fiber_snapshot_bound(g_game_fiber);
  ASSERT_GT(bound, 0u);
  // The section is the 12-byte head plus the fiber's snapshot bound: a bound of N gives N + 12
  // bytes.
  EXPECT_EQ(need, 12 + bound);
  std::vector<u8> sec(need);
  EXPECT_EQ(exec_section_save(sec.data(), need - 1), 0u);
  ASSERT_EQ(exec_section_save(sec.data(), need), need);
  EXPECT_EQ(le_load32(&sec[8]), bound);
  // The frame head is stored as a raw pointer value.
  EXPECT_EQ(le_load64(&sec[0]), reinterpret_cast<uintptr_t>(dispatch_frames_head()));

  // Null data, less than the 12-byte head, and one byte short of the stated length are all
  // refused.
  EXPECT_EQ(exec_section_load(nullptr, need), 0);
  EXPECT_EQ(exec_section_load(sec.data(), 11), 0);
  EXPECT_EQ(exec_section_load(sec.data(), need - 1), 0);
  // A stated length that disagrees with the section: refused before the
  // fiber is touched, so it still resumes where it was.
  std::vector<u8> bad(sec);
  // A stated length 8 below the bytes present disagrees with the section size.
  le_store32(&bad[8], u32(bound - 8));
  u32 acc = g_sched.cycle_acc;
  EXPECT_EQ(exec_section_load(bad.data(), bad.size()), 0);
  // The next slice still runs its 488 cycles and adds them to cycle_acc, showing the fiber was not
  // disturbed.
  EXPECT_EQ(eh::slice(), 488u);
  EXPECT_EQ(g_sched.cycle_acc, acc + 488);
  // A snapshot class failure is refused as well.
  bad = sec;
  le_store32(&bad[12], 0);  // snapshot magic
  EXPECT_EQ(exec_section_load(bad.data(), bad.size()), 0);

  uintptr_t lo = 0, hi = 0;
  // Returns 0 with the stack range while a fiber exists, -1 without one.
  ASSERT_EQ(game_fiber_stack_bounds(&lo, &hi), 0);
  EXPECT_EQ(hi - lo, kGameFiberStackSize);
}

TEST(ExecSection, WithoutAGameFiberOnlyTheHead) {
  eh::start(&steady_program);
  // With the fiber gone and its pointer cleared, the save has no snapshot to write.
  fiber_destroy(g_game_fiber);
  g_game_fiber = nullptr;
  // Only the head, with stated length 0; loading it succeeds.
  EXPECT_EQ(exec_section_save(nullptr, 0), 12u);
  u8 sec[12];
  ASSERT_EQ(exec_section_save(sec, sizeof sec), 12u);
  EXPECT_EQ(le_load32(sec + 8), 0u);
  EXPECT_EQ(exec_section_load(sec, sizeof sec), 1);
  uintptr_t lo, hi;
  EXPECT_EQ(game_fiber_stack_bounds(&lo, &hi), -1);
  // A head stating 8 snapshot bytes is refused when there is no fiber to take them.
  u8 with_snapshot[12 + 8] = {};
  le_store32(with_snapshot + 8, 8);
  EXPECT_EQ(exec_section_load(with_snapshot, sizeof with_snapshot), 0);
  // Puts a game fiber back for the tests after this one.
  game_fiber_create(0);
}

// The fiber a restore puts back stood somewhere else than the position marks
// say (they belong to the moment left), so a restore forgets them, as a
// fresh start does: a save then waits for the fiber to mark again instead of
// naming the old place.
TEST(ExecSection, ARestoreForgetsThePositionMarks) {
  eh::start(&steady_program);
  eh::slice();
  std::vector<u8> sec(exec_section_save(nullptr, 0));
  ASSERT_EQ(exec_section_save(sec.data(), sec.size()), sec.size());
  const struct {
    const char* how;
    bool restore;
  } cases[] = {{"exec section load", true}, {"scheduler reset", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // Nonzero marks that both paths must clear: resume kind back to kResumeNone and step phase
    // back to 0.
    g_native_resume_kind = kResumeAtRead;
    g_native_resume_pc = 0x001212;
    g_interp_step_mark = {2, 0x000400, 7};
    if (c.restore)
      ASSERT_EQ(exec_section_load(sec.data(), sec.size()), 1);
    else
      scheduler_state_reset();
    EXPECT_EQ(g_native_resume_kind, u32(kResumeNone));
    EXPECT_EQ(g_interp_step_mark.phase, 0u);
  }
}

// ---- a whole rollback of the engine's state repeats the frames after it

void mix_routine() {  // pseudo-random work on RAM, deterministic from RAM
  u16 v = m68k_read16(0xFF0100);
  u16 w = m68k_read16(0xFF0102);
  m68k_charge(24);
  // For v = 1: 1 * 75 + 74 = 149, which is odd, so tail_routine at 0x001200 runs; the charge is 1
  // + (149 & 31) = 22.
  v = u16(v * 75 + 74);
  m68k_write16(0xFF0100, v);
  m68k_write16(0xFF0102, u16(w ^ (v >> 3)));
  m68k_charge(1 + (v & 31));
  if (v & 1) tail_call(0x001200);
}
void tail_routine() {
  u16 x = m68k_read16(0xFF0104);
  m68k_write16(0xFF0104, u16(x + 3));
  m68k_charge(18);
}
// Adds each result word to d3, so the registers depend on RAM and the register part of the digest
// follows the game's work.
void rollback_game() {
  g_regs.sr = 0x2000;
  for (;;) {
    call_by_address(0x001100);
    g_regs.d[3] += m68k_read16(0xFF0100);
  }
}
// Counts VBlanks in the word at 0xFF0106; its low byte is work RAM byte 0x0107, which the rollback
// test checks is nonzero after three frames.
void counting_vblank() {
  u16 n = m68k_read16(0xFF0106);
  m68k_write16(0xFF0106, u16(n + 1));
  m68k_charge(200);
}

const DispatchEntry rollback_table[] = {
    {0x000200, 0, &eh::reset_routine}, {0x00032E, 0, &eh::hblank_routine},
    {0x00033C, 0, &eh::vblank_routine}, {0x001100, 0, &mix_routine},
    {0x001200, 0, &tail_routine},       {0, 0, nullptr},
};

// Every saved block plus a raw copy of work RAM, which take() copies separately.
struct Snapshot {
  std::vector<u8> exec, sched, machine;
  u8 cpu[kCpuBlockSize];
  std::vector<u8> ram;
};

Snapshot take() {
  Snapshot s;
  s.exec.resize(exec_section_save(nullptr, 0));
  EXPECT_EQ(exec_section_save(s.exec.data(), s.exec.size()), s.exec.size());
  s.sched.resize(168);
  EXPECT_EQ(sched_section_save(s.sched.data(), 168), 168u);
  cpu_block_store(s.cpu);
  s.machine.resize(machine_section_save(nullptr, 0));
  EXPECT_EQ(machine_section_save(s.machine.data(), s.machine.size()), s.machine.size());
  s.ram.assign(g_work_ram.bytes, g_work_ram.bytes + kWorkRamSize);
  return s;
}

void restore(const Snapshot& s) {
  ASSERT_EQ(exec_section_load(s.exec.data(), s.exec.size()), 1);
  ASSERT_EQ(sched_section_load(s.sched.data(), s.sched.size()), 1);
  cpu_block_fetch(s.cpu);
  ASSERT_EQ(machine_section_load(s.machine.data(), s.machine.size()), 1);
  std::memcpy(g_work_ram.bytes, s.ram.data(), kWorkRamSize);
}

// Hashes work RAM, the registers and cycle_acc, then lets exec_digest fold in the dispatch frames
// and fiber fields.
u64 state_digest() {
  u64 h = fnv1a64(kFnvOffsetBasis, g_work_ram.bytes, kWorkRamSize);
  h = fnv1a64(h, &g_regs, sizeof g_regs);
  h = fnv1a64_u32(h, g_sched.cycle_acc);
  return exec_digest(h);
}

TEST(Rollback, SnapshotRunOnLoadAndResumeRepeat) {
  eh::start(nullptr, rollback_table, 5);
  eh::program = &rollback_game;
  eh::vblank_body = &counting_vblank;
  g_machine.vdp.reg[1] = 0x60;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  ASSERT_NE(g_work_ram.bytes[0x0107], 0);

  Snapshot snap = take();
  std::vector<u64> first;
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
    first.push_back(state_digest());
  }
  // Two rounds show the same snapshot can be restored more than once with the same result.
  for (int round = 0; round < 2; ++round) {
    restore(snap);
    std::vector<u64> again;
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
      again.push_back(state_digest());
    }
    EXPECT_EQ(again, first) << "round " << round;
  }
}

TEST(ExecDigest, FramesAndFiberFieldsButNotStackBytes) {
  eh::start(&steady_program);
  // With no frames the digest is FNV over yield_reason, game_fiber_alive and resume_address, in
  // that order.
  dispatch_frames_set_head(nullptr);
  u64 base = exec_digest(kFnvOffsetBasis);
  u64 expect = kFnvOffsetBasis;
  expect = fnv1a64_u32(expect, g_sched.yield_reason);
  expect = fnv1a64_u32(expect, g_sched.game_fiber_alive);
  expect = fnv1a64_u32(expect, g_sched.resume_address);
  EXPECT_EQ(base, expect);

  // Frames are hashed from the head outward: inner, then outer, each by pending and target.
  DispatchFrame outer{0, 0x000200, nullptr};
  DispatchFrame inner{1, 0x001234, &outer};
  dispatch_frames_set_head(&inner);
  u64 with_frames = exec_digest(kFnvOffsetBasis);
  u64 manual = base;
  exec_digest_frame(1, 0x001234, &manual);
  exec_digest_frame(0, 0x000200, &manual);
  EXPECT_EQ(with_frames, manual);
  // The target's top byte is hashed as zero.
  u64 top = base;
  // A target of 0xFF001234 hashes the same as 0x001234; only the low 24 bits count.
  exec_digest_frame(1, 0xFF001234, &top);
  exec_digest_frame(0, 0x000200, &top);
  EXPECT_EQ(top, manual);
  inner.pending = 0;
  EXPECT_NE(exec_digest(kFnvOffsetBasis), with_frames);
  // Clears the head so it no longer points at these stack-local frames.
  dispatch_frames_set_head(nullptr);
}

}  // namespace
