// The stack carry on a routine that reserves locals: SUBQ/ADDQ on A7 move the
// carry symmetrically, so a caller with a local frame returns normally (a
// carry raised by the ADDQ alone would unwind its caller at every call).
#include <gtest/gtest.h>

#include "runtime/engine/dispatch.h"
#include "runtime/engine/scheduler.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(stack_locals);

namespace game {
void locals_frame();  // tests/game/support/stack_locals_gen.cpp
}

namespace {

constexpr u32 kEntry = 0x0CF000;

void load() {
  FixtureImage img;
  img.put_blob(fixture_stack_locals, fixture_stack_locals_size);
  dh::load(img);
  g_regs.d[1] = 7;
}

TEST(StackLocals, AFrameOfLocalsReturnsWithoutAnUnwind) {
  load();
  const dh::Outcome o = dh::run(kEntry, &game::locals_frame);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native->regs.d[0], 21u);  // the callee's 2 x 7 plus the local 7
  EXPECT_EQ(o.native->regs.a[7], dh::kStackTop - 4);  // at the return address
  EXPECT_EQ(unwind_active(), 0u);
  EXPECT_EQ(g_sched.tail_stack_carry, 0);
}

}  // namespace
