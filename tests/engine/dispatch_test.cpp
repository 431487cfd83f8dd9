#include "runtime/engine/dispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/dispatch_table.h"
#include "runtime/interp/floor.h"
#include "tests/engine/engine_harness.h"

namespace {

std::vector<u32> trace;  // 68000 addresses of the routines as they run
std::vector<u32> misses;

int record_miss(u32 address) {
  misses.push_back(address);
  return 1;
}

void r_1000() { trace.push_back(0x1000); }
void r_1100() {  // ends in a jump to $1200
  trace.push_back(0x1100);
  tail_call(0x1200);
}
void r_1200() {  // ends in a jump to $1000
  trace.push_back(0x1200);
  tail_call(0x001000);
}
void r_1300() {  // calls $1000 by address, then returns
  trace.push_back(0x1300);
  call_by_address(0x1000);
  trace.push_back(0x1301);
}
void r_1400() {  // RTE-style: a pending tail call must not run
  trace.push_back(0x1400);
  tail_call(0x1000);
  unwind_active() = 1;
}
void r_1500() {  // jumps to itself forever
  tail_call(0x1500);
}
void r_1600() {  // a call through a register whose callee ends in RTE
  trace.push_back(0x1600);
  call_by_address(0x1400);
  if (unwind_active()) return;
  trace.push_back(0x1601);
}

const DispatchEntry table[] = {
    {0x001000, 0, &r_1000}, {0x001100, 0, &r_1100}, {0x001200, 0, &r_1200},
    {0x001300, 0, &r_1300}, {0x001400, 0, &r_1400}, {0x001500, 0, &r_1500},
    {0x001600, 0, &r_1600}, {0x001700, 0, nullptr},  {0, 0, nullptr},
};
constexpr u32 kCount = 8;

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    eh::start(nullptr, table, kCount);
    eh::test_spec.dispatch_miss_hook = &record_miss;
    trace.clear();
    misses.clear();
  }
};

TEST_F(Dispatch, HitsRunAndMissesGoToTheMissPath) {
  call_by_address(0x001000);
  call_by_address(0xFF001000);  // top byte is ignored
  EXPECT_EQ(trace, (std::vector<u32>{0x1000, 0x1000}));
  call_by_address(0x001001);  // between entries
  call_by_address(0x001700);  // an entry with no routine yet
  call_by_address(0x000FFE);  // below the first entry
  call_by_address(0x002000);  // above the last
  EXPECT_EQ(misses, (std::vector<u32>{0x1001, 0x1700, 0x0FFE, 0x2000}));
  EXPECT_EQ(trace.size(), 2u);
  EXPECT_EQ(dispatch_frames_head(), nullptr);
}

TEST_F(Dispatch, TailCallsChainInsideOneLoop) {
  call_by_address(0x1100);
  EXPECT_EQ(trace, (std::vector<u32>{0x1100, 0x1200, 0x1000}));
  trace.clear();
  call_with_frame(&r_1100);
  EXPECT_EQ(trace, (std::vector<u32>{0x1100, 0x1200, 0x1000}));
  trace.clear();
  call_by_address(0x1300);  // a nested call returns to its caller
  EXPECT_EQ(trace, (std::vector<u32>{0x1300, 0x1000, 0x1301}));
  EXPECT_EQ(dispatch_frames_head(), nullptr);
}

TEST_F(Dispatch, UnwindSuppressesAPendingTailCall) {
  call_by_address(0x1400);
  EXPECT_EQ(trace, (std::vector<u32>{0x1400}));
  EXPECT_EQ(unwind_active(), 1u);  // left for the enclosing call sites
  unwind_active() = 0;
  trace.clear();
  call_with_frame(&r_1600);
  EXPECT_EQ(trace, (std::vector<u32>{0x1600, 0x1400}));
  EXPECT_EQ(dispatch_frames_head(), nullptr);
  unwind_active() = 0;
}

TEST_F(Dispatch, CallWithFrameTestsUnwindOnlyAfterATailPass) {
  call_with_frame(nullptr);
  EXPECT_TRUE(trace.empty());
  // The counter is not looked at between fn's return and the first tail
  // pass, so the pending jump runs once; the loop stops after it.
  call_with_frame(&r_1400);
  EXPECT_EQ(trace, (std::vector<u32>{0x1400, 0x1000}));
  EXPECT_EQ(unwind_active(), 1u);
  unwind_active() = 0;
}

TEST_F(Dispatch, FramesWalkFromTheInnermost) {
  static std::vector<std::pair<u32, u32>> walked;
  walked.clear();
  static void (*inner)() = [] {
    tail_call(0x123456);
    dispatch_frames_walk([](u32 p, u32 t, void*) { walked.push_back({p, t}); }, nullptr);
    tail_call(0x1000);  // leave the loop something real to run
  };
  DispatchFrame outer{1, 0x00BEEF, nullptr};
  dispatch_frames_set_head(&outer);
  call_with_frame(inner);
  EXPECT_EQ(dispatch_frames_head(), &outer);
  dispatch_frames_set_head(nullptr);
  ASSERT_EQ(walked.size(), 2u);
  EXPECT_EQ(walked[0], (std::pair<u32, u32>{1, 0x123456}));
  EXPECT_EQ(walked[1], (std::pair<u32, u32>{1, 0x00BEEF}));
}

TEST_F(Dispatch, ComputedJumpCountsAndDispatches) {
  u32 before = computed_jump_count;
  computed_jump(0x1000);
  computed_jump(0x1000);
  EXPECT_EQ(computed_jump_count, before + 2);
  EXPECT_EQ(trace.size(), 2u);
}

TEST_F(Dispatch, MissWithoutHookReachesTheFloor) {
  eh::test_spec.dispatch_miss_hook = nullptr;
  setenv("QUARVEL_FLOOR", "0", 1);  // report only; nothing is interpreted
  floor_reset();
  u32 before = floor_call_count();
  call_by_address(0x001234);
  EXPECT_EQ(floor_call_count(), before + 1);
  EXPECT_EQ(floor_last_miss(), 0x001234u);
  unsetenv("QUARVEL_FLOOR");
  floor_reset();
}

TEST_F(Dispatch, HintedLookupFindsWhatTheSearchFinds) {
  // Hints right, stale, past the end and at another entry; addresses in the
  // table, between entries, and a null entry.
  const u32 addresses[] = {0x001000, 0x001300, 0x001600, 0x001700, 0x001250, 0x000100, 0x009000};
  const u32 hints[] = {0, 3, 6, 7, 8, 200, 0xFFFFFFFFu};
  for (u32 address : addresses)
    for (u32 start : hints) {
      u32 hint = start;
      SCOPED_TRACE(testing::Message() << std::hex << address << " hint " << start);
      EXPECT_EQ(dispatch_lookup_hinted(address, &hint), dispatch_lookup(address));
      // The hint now names the search's index, so the next call takes it.
      const u32 kept = hint;
      EXPECT_EQ(dispatch_lookup_hinted(address, &hint), dispatch_lookup(address));
      EXPECT_EQ(hint, kept);
    }
  // A table installed in the hint's place: the hint from the old one is
  // not taken on trust.
  u32 hint = 0;
  EXPECT_EQ(dispatch_lookup_hinted(0x001000, &hint), &r_1000);
  const DispatchEntry shifted[] = {{0x000800, 0, &r_1100}, {0x001000, 0, &r_1200}, {0, 0, nullptr}};
  dispatch_install_table(shifted, 2);
  EXPECT_EQ(dispatch_lookup_hinted(0x000800, &hint), &r_1100);
  hint = 0;
  EXPECT_EQ(dispatch_lookup_hinted(0x001000, &hint), &r_1200);
  EXPECT_EQ(hint, 1u);
}

// dispatch_pass remembers where it found a target, in a slot chosen by a
// hash of the address; targets that share a slot, and a table installed
// after, must still go where the search goes.
void r_slot_a() { trace.push_back(0xA); }
void r_slot_b() { trace.push_back(0xB); }
void r_slot_c() { trace.push_back(0xC); }
u32 pass_slot(u32 t) { return (t * 0x9E3779B1u) >> 26; }

TEST_F(Dispatch, RepeatedTargetsGoWhereTheSearchGoes) {
  const u32 a = 0x002000;
  u32 b = a + 2;
  while (pass_slot(b) != pass_slot(a)) b += 2;  // a target sharing a's slot
  const DispatchEntry shared[] = {
      {a, 0, &r_slot_a}, {a + 2, 0, &r_slot_c}, {b, 0, &r_slot_b}, {0, 0, nullptr}};
  dispatch_install_table(shared, 3);
  for (int i = 0; i < 3; ++i) {
    call_by_address(a);
    call_by_address(b);
    call_by_address(a + 2);
  }
  EXPECT_EQ(trace, (std::vector<u32>{0xA, 0xB, 0xC, 0xA, 0xB, 0xC, 0xA, 0xB, 0xC}));
  EXPECT_TRUE(misses.empty());
  // Another table: a moves down an entry, b is gone.
  trace.clear();
  const DispatchEntry moved[] = {{a - 2, 0, &r_slot_c}, {a, 0, &r_slot_b}, {0, 0, nullptr}};
  dispatch_install_table(moved, 2);
  call_by_address(a);
  call_by_address(b);
  EXPECT_EQ(trace, (std::vector<u32>{0xB}));
  EXPECT_EQ(misses, (std::vector<u32>{b}));
}

TEST(DispatchTable, ProductionTableShape) {
  dispatch_install_table(nullptr, 0);
  EXPECT_EQ(dispatch_entry_count(), 145u);
  EXPECT_EQ(dispatch_entry_address(0), 0x000200u);
  EXPECT_EQ(dispatch_entry_address(144), 0x073BC8u);
  EXPECT_EQ(dispatch_entry_address(145), 0u);
  for (u32 i = 1; i < 145; ++i)
    EXPECT_LT(kDispatchTable[i - 1].address, kDispatchTable[i].address) << i;
  EXPECT_EQ(kDispatchTable[145].address, 0u);
  EXPECT_EQ(kDispatchTable[145].routine, nullptr);
  for (const DispatchEntry& e : kDispatchTable) EXPECT_EQ(e.zero, 0u);
  // Known entries by address.
  EXPECT_EQ(dispatch_entry_address(4), 0x0004C0u);    // vblank_work
  EXPECT_EQ(dispatch_entry_address(53), 0x00366Cu);   // game_main_flow
}

TEST(BriefIndex, SelectsAndExtends) {
  struct Case {
    u16 ext;
    u32 d, an, expected;
  };
  const Case cases[] = {
      {0x0000, 0x12348000, 0x55555555, 0xFFFF8000},  // Dn.W, negative
      {0x0000, 0x12347FFF, 0x55555555, 0x00007FFF},  // Dn.W, positive
      {0x0800, 0x12348000, 0x55555555, 0x12348000},  // Dn.L
      {0x8000, 0x12348000, 0xAAAA9000, 0xFFFF9000},  // An.W
      {0x8800, 0x12348000, 0xAAAA9000, 0xAAAA9000},  // An.L
      {0x70FE, 0x00000010, 0, 0x00000010},           // other bits do not matter
  };
  for (const Case& c : cases)
    EXPECT_EQ(brief_index_value(c.ext, c.d, c.an), c.expected) << std::hex << c.ext;
}

using DispatchDeathTest = Dispatch;

TEST_F(DispatchDeathTest, TailCallWithoutFrameExits2) {
  EXPECT_EXIT(tail_call(0x12568), ::testing::ExitedWithCode(2),
              "recompiled tail call without dispatch frame at \\$012568");
}

TEST_F(DispatchDeathTest, TailDispatchRunawayExits2) {
  EXPECT_EXIT(call_by_address(0x1500), ::testing::ExitedWithCode(2),
              "recompiled tail-dispatch runaway at \\$001500");
  EXPECT_EXIT(call_with_frame(&r_1500), ::testing::ExitedWithCode(2),
              "recompiled tail-dispatch runaway at \\$001500");
}

}  // namespace
