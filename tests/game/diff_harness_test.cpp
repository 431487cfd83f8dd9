// The differential harness itself: it reports the first difference of each
// kind of state, and a failed interpreter run.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "game/kit/gen.h"
#include "game/system/routines.h"
#include "tests/game/support/diff_harness.h"

QVL_FIXTURE_BLOB(arith32);

namespace {

// mul32 with one extra effect each.
void mul32_then_d1() {
  game::mul32();
  gen::d(1) ^= 0x100;
}
void mul32_then_flags() {
  game::mul32();
  gen::sr() ^= kCcX;
}
void mul32_then_ram() {
  game::mul32();
  gen::wr8(0xFF1235, 7);
}
void mul32_then_vdp_register() {
  game::mul32();
  gen::wr16(0xC00004, 0x8B03);
}
void mul32_then_z80_ram() {
  game::mul32();
  gen::wr8(0xA00010, 0x3C);
}
void mul32_then_psg() {
  game::mul32();
  gen::wr8(0xC00011, 0x9F);
}
void mul32_then_pop() {
  game::mul32();
  gen::a(7) += 4;
}

struct Case {
  NativeRoutine native;
  const char* expected;
};

TEST(DiffHarness, ReportsTheFirstDifferenceReadably) {
  const Case kCases[] = {
      {&game::mul32, ""},
      {&mul32_then_d1, "D1: native $00000065, interpreter $00000165"},
      {&mul32_then_pop, "A7: native $00FFFDF8, interpreter $00FFFDF4"},
      {&mul32_then_flags, "SR: native $2710, interpreter $2700"},
      {&mul32_then_ram, "work RAM $FF1235: native $07, interpreter $00"},
      {&mul32_then_vdp_register, "vdp.reg[$000B]: native $03, interpreter $00"},
      {&mul32_then_z80_ram, "bus.z80_ram[$0010]: native $3C, interpreter $00"},
      {&mul32_then_psg, "sound writes: native 1, interpreter 0"},
  };
  for (const Case& c : kCases) {
    FixtureImage img;
    img.put_blob(fixture_arith32, fixture_arith32_size);
    dh::load(img);
    dh::push_args({0x15, 0x11});
    const dh::Outcome o = dh::run(0x073B18, c.native);
    EXPECT_EQ(o.difference, c.expected);
    EXPECT_EQ(o.native_cycles, 258u);
  }
}

TEST(DiffHarness, ReportsAnInterpreterHaltAndAWrongReturn) {
  const dh::PathDifference path_check(-8, "the native side is a bare RTS (16) against ADDQ.L #4,A7 and RTS (24)");
  FixtureImage img;
  img.put16(0x001000, 0x4AFC);  // ILLEGAL
  img.put16(0x002000, 0x588F);  // ADDQ.L #4,A7
  img.put16(0x002002, 0x4E75);  // RTS to whatever lies above
  dh::load(img);
  dh::Outcome o = dh::run(0x001000, [] { gen::rts(); });
  EXPECT_EQ(o.difference.rfind("interpreter run ended with status 1 at $001000", 0), 0u)
      << o.difference;

  dh::load(img);
  dh::push_args({0x00001234});
  o = dh::run(0x002000, [] { gen::rts(); });
  EXPECT_EQ(o.difference, "interpreter returned to $001234");
}

TEST(DiffHarness, PathCheckCatchesAChargeSlipUnlessStated) {
  FixtureImage img;
  img.put16(0x002000, 0x4E71);  // NOP
  img.put16(0x002002, 0x4E75);  // RTS
  auto slipped = [] {
    gen::charge(8);  // a NOP charged twice its time
    gen::rts();
  };
  dh::load(img);
  EXPECT_NONFATAL_FAILURE(dh::run(0x002000, slipped), "native charges 24, 68000 path 20");
  dh::load(img);
  EXPECT_EQ(dh::run(0x002000, [] {
              gen::charge(4);
              gen::rts();
            }).native_cycles,
            20u);
  {
    const dh::PathDifference stated(4, "a stated total over the published time");
    dh::load(img);
    EXPECT_EQ(dh::run(0x002000, slipped).difference, "");
    dh::load(img);
    EXPECT_NONFATAL_FAILURE(dh::run(0x002000, [] {
                              gen::charge(4);
                              gen::rts();
                            }),
                            "stated difference 4");
  }
  {
    const dh::PathCheckOff off("a wait the model does not follow");
    dh::load(img);
    dh::run(0x002000, slipped);
  }
  dh::load(img);
  EXPECT_NONFATAL_FAILURE(dh::run(0x002000, slipped), "68000 path 20");
}

TEST(DiffHarness, InterruptRunsComparePcAfterTheRte) {
  FixtureImage img;
  img.put16(0x003000, 0x4E73);  // RTE
  dh::load(img);
  g_regs.a[7] -= 6;
  dh::set_ram16(g_regs.a[7], 0x2000);
  dh::set_ram32(g_regs.a[7] + 2, 0x00004444);
  dh::Outcome o = dh::run(0x003000, [] { gen::rte(); }, dh::Kind::kInterrupt);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(g_regs.pc, 0x4444u);
  EXPECT_EQ(g_regs.sr, 0x2000);

  dh::load(img);
  g_regs.a[7] -= 6;
  dh::set_ram16(g_regs.a[7], 0x2000);
  dh::set_ram32(g_regs.a[7] + 2, 0x00004444);
  o = dh::run(0x003000, [] {
    gen::rte();
    g_regs.pc += 2;
  }, dh::Kind::kInterrupt);
  EXPECT_EQ(o.difference, "PC: native $004446, interpreter $004444");
}

}  // namespace
