// The 32-bit multiply and divide helpers: results, registers and flags
// against their 68000 code in the interpreter, and their cycle totals.
#include <gtest/gtest.h>

#include "game/system/routines.h"
#include "tests/game/support/diff_harness.h"

// Provides the bytes that load_fixture places in the image, as fixture_arith32 with
// fixture_arith32_size.
QVL_FIXTURE_BLOB(arith32);

namespace {

constexpr u32 kMul32 = 0x073B18, kUdiv32 = 0x073B3C, kSdiv32 = 0x073B98, kUmod32 = 0x073BC8;

// Each case calls this first, so every run starts from the same image and register pattern; D0,
// D1, A0 and A1 are filled too but not checked afterwards, and A7 is left alone as the stack
// push_args uses.
void load_fixture() {
  FixtureImage img;
  img.put_blob(fixture_arith32, fixture_arith32_size);
  dh::load(img);
  // Registers the helpers must keep, and scratch ones they may change.
  for (int r = 0; r < 8; ++r) g_regs.d[r] = 0x11111111u * u32(r + 1);
  for (int r = 0; r < 7; ++r) g_regs.a[r] = 0x00FF1000u + 0x100u * u32(r);
}

// Cycles of udiv32 as its two paths charge them.
u32 udiv32_cycles(u32 a, u32 b) {
  // A divisor that fits in 16 bits takes the short path at a flat 422, as b=7 does.
  if (b < 0x10000) return 422;
  // Halves divisor and dividend together until the divisor fits 16 bits; each halving adds 44
  // cycles. For b=$12345, one halving gives $91A2, so s=1.
  u32 s = 0, bs = b, as = a;
  do {
    bs >>= 1;
    as >>= 1;
    ++s;
  } while (bs >= 0x10000);
  // The trial quotient from the halved values; only its low 16 bits count.
  const u32 q = (as / bs) & 0xFFFF;
  const u32 hi = q * (b >> 16);
  // The remaining returns are the code's three exits: the high-half product overflows, the full
  // product passes 32 bits, or the product is compared with the dividend. For a=b=$FFFFFFFF, s=16
  // and q=1, so sum=$FFFFFFFF <= a and the charge is 436+704=1140.
  if (hi >> 16) return 398 + 44 * s;
  const u64 sum = u64(q) * (b & 0xFFFF) + (u64(hi & 0xFFFF) << 16);
  if (sum >> 32) return 416 + 44 * s;
  return u32(sum) <= a ? 436 + 44 * s : 444 + 44 * s;
}

// One call: the 68000 entry, the native routine compared with it, the two pushed arguments, and
// the D0 expected back.
struct Case {
  u32 entry;
  NativeRoutine routine;
  u32 a, b;
  u32 result;
};

const Case kCases[] = {
    {kMul32, &game::mul32, 0x00010000, 0x00010000, 0},
    {kMul32, &game::mul32, 0xFFFFFFFF, 2, 0xFFFFFFFE},
    {kMul32, &game::mul32, u32(-3), 7, u32(-21)},
    {kMul32, &game::mul32, 123456, 789, 123456u * 789u},
    {kMul32, &game::mul32, 0x12345678, 0x9ABCDEF0, 0x12345678u * 0x9ABCDEF0u},
    {kUdiv32, &game::udiv32, 100, 7, 14},
    {kUdiv32, &game::udiv32, 0xFFFFFFFF, 0x10000, 0xFFFF},
    {kUdiv32, &game::udiv32, 5, 0, 5},
    {kUdiv32, &game::udiv32, 0xFFFFFFFF, 3, 0x55555555},
    {kUdiv32, &game::udiv32, 0xFFFFFFFF, 0xFFFFFFFF, 1},
    {kUdiv32, &game::udiv32, 0x80000000, 0x12345, 0x80000000u / 0x12345u},
    {kUdiv32, &game::udiv32, 0x10000, 0x10001, 0},
    {kUdiv32, &game::udiv32, 0xFFFF0000, 0x1FFFF, 0xFFFF0000u / 0x1FFFFu},
    {kUdiv32, &game::udiv32, 0x7FFFFFFF, 0x00FFFFFF, 0x7FFFFFFFu / 0x00FFFFFFu},
    {kSdiv32, &game::sdiv32, u32(-7), 2, u32(-3)},
    {kSdiv32, &game::sdiv32, 7, u32(-2), u32(-3)},
    {kSdiv32, &game::sdiv32, u32(-7), u32(-2), 3},
    {kSdiv32, &game::sdiv32, 0x80000000, 1, 0x80000000},
    {kSdiv32, &game::sdiv32, 1000, 0, 1000},
    {kUmod32, &game::umod32, 1234, 10, 4},
    {kUmod32, &game::umod32, 9, 0, 9},
    {kUmod32, &game::umod32, 0xFFFFFFFF, 0x10000, 0xFFFF},
    {kUmod32, &game::umod32, 0xDEADBEEF, 0x12345, 0xDEADBEEFu % 0x12345u},
};

u32 expected_cycles(const Case& c) {
  switch (c.entry) {
    case kMul32:
      return 258;
    case kUdiv32:
      return udiv32_cycles(c.a, c.b);
    case kSdiv32: {
      const bool na = s32(c.a) < 0, nb = s32(c.b) < 0;
      const u32 ma = na ? 0u - c.a : c.a, mb = nb ? 0u - c.b : c.b;
      // Signed division costs the unsigned division of the magnitudes plus 10 per negative operand
      // and 6 more when the signs differ; for -7/2 that is 162+422+10+6=600.
      return 162 + udiv32_cycles(ma, mb) + 10 * (na + nb) + (na != nb ? 6 : 0);
    }
    default:
      return 196 + udiv32_cycles(c.a, c.b) + 258;
  }
}

TEST(Arith32, MatchesItsCodeAndChargesTheStatedCycles) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "entry $" << c.entry << " a=$" << c.a
                                    << " b=$" << c.b);
    load_fixture();
    dh::push_args({c.a, c.b});
    const u32 a7_after = g_regs.a[7] - 4;
    const dh::Outcome o = dh::run(c.entry, c.routine);
    // An empty difference means the native routine and the interpreted code ended in the same
    // state.
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(o.native->regs.d[0], c.result);
    EXPECT_EQ(o.native->regs.a[7], a7_after);
    EXPECT_EQ(o.native_cycles, expected_cycles(c));
    // D2-D7 and A2-A6 survive.
    for (int r = 2; r < 8; ++r) EXPECT_EQ(o.native->regs.d[r], 0x11111111u * u32(r + 1));
    for (int r = 2; r < 7; ++r) EXPECT_EQ(o.native->regs.a[r], 0x00FF1000u + 0x100u * u32(r));
  }
}

TEST(Arith32, UdivByZeroGoesThroughDivuWithoutAnException) {
  load_fixture();
  dh::push_args({0x00050007, 0});
  const dh::Outcome o = dh::run(kUdiv32, &game::udiv32);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.native->regs.d[0], 0x00050007u);
  EXPECT_EQ(o.native_cycles, 422u);
}

}  // namespace
