// The differential harness itself: it reports the first difference of each
// kind of state, and a failed interpreter run.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "game/kit/gen.h"
#include "game/system/routines.h"
#include "runtime/bus/machine.h"
#include "runtime/engine/dispatch.h"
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
  dh::Outcome o;
  EXPECT_NONFATAL_FAILURE(o = dh::run(0x001000, [] { gen::rts(); }),
                          "no 68000 path time (the walk stopped at $1000)");
  EXPECT_EQ(o.difference.rfind("interpreter run ended with status 1 at $001000", 0), 0u)
      << o.difference;
  EXPECT_EQ(o.path_cycles, -1);

  dh::load(img);
  dh::push_args({0x00001234});
  o = dh::run(0x002000, [] { gen::rts(); });
  EXPECT_EQ(o.difference, "interpreter returned to $001234");
}

TEST(DiffHarness, PathCheckCatchesAChargeSlipUnlessStated) {
  FixtureImage img;
  img.put16(0x002000, 0x41D0);  // LEA (A0),A0
  img.put16(0x002002, 0x4E75);  // RTS
  auto slipped = [] {
    gen::charge(8);  // a LEA (A0),A0 charged twice its time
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

TEST(DiffHarness, PathStatementsNestAndPutBackTheEnclosingOne) {
  FixtureImage img;
  img.put16(0x002000, 0x41D0);  // LEA (A0),A0: 4
  img.put16(0x002002, 0x4E75);  // RTS: 16
  auto exact = [] {
    gen::charge(4);
    gen::rts();
  };
  auto four_over = [] {
    gen::charge(8);
    gen::rts();
  };
  {
    const dh::PathDifference outer(4, "a stated total over the published time");
    {
      const dh::PathCheckOff inner("a wait the model does not follow");
      EXPECT_TRUE(dh::path_check_off());
      dh::load(img);
      dh::run(0x002000, exact);
      {
        const dh::PathDifference innermost(-4, "a stated total under the published time");
        EXPECT_FALSE(dh::path_check_off());
        EXPECT_EQ(dh::path_stated_difference(), -4);
      }
      EXPECT_TRUE(dh::path_check_off());
    }
    // The outer statement holds again, not a cleared one.
    EXPECT_FALSE(dh::path_check_off());
    EXPECT_EQ(dh::path_stated_difference(), 4);
    EXPECT_STREQ(dh::path_statement(), "a stated total over the published time");
    dh::load(img);
    EXPECT_EQ(dh::run(0x002000, four_over).difference, "");
    dh::load(img);
    EXPECT_NONFATAL_FAILURE(dh::run(0x002000, exact), "stated difference 4");
    {
      const dh::PathCheckOff table_row("not this row", false);
      EXPECT_EQ(dh::path_stated_difference(), 4);
    }
  }
  EXPECT_FALSE(dh::path_check_off());
  EXPECT_EQ(dh::path_stated_difference(), 0);
  EXPECT_EQ(dh::path_statement(), nullptr);
  dh::load(img);
  EXPECT_NONFATAL_FAILURE(dh::run(0x002000, four_over), "68000 path 20");
}

// A callee without a native routine runs in the floor on both sides, at the
// interpreter's charges (LEA abs.L: 16 there, 12 published) and without a
// charge for its RTS; a callee with one is walked at the published times.
TEST(DiffHarness, PathCountsFloorRunCalleesAsTheNativeRunDoes) {
  FixtureImage img;
  img.put16(0x002000, 0x4EB9).put32(0x002002, 0x003000);  // JSR $3000.L: 20
  img.put16(0x002006, 0x4E75);                             // RTS: 16
  img.put16(0x003000, 0x41F9).put32(0x003002, 0xFF1000);  // LEA $FF1000,A0
  img.put16(0x003006, 0x4E75);
  auto caller = [] {
    GEN_CALL(0x002000, 0x002006, 0x003000, nullptr, 20);
    gen::rts();
  };
  dh::load(img);
  dh::Outcome o = dh::run(0x002000, caller);
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.path_floor_cycles, 16);
  EXPECT_EQ(o.native_cycles, 20u + 16u + 16u);
  EXPECT_EQ(o.path_cycles, 20 + 16 + 16);

  // The same callee as a native routine: its published time counts.
  static const DispatchEntry kTable[] = {
      {0x003000, 0,
       [] {
         gen::a(0) = 0xFF1000;
         gen::charge(12);
         gen::rts();
       }},
      {0, 0, nullptr}};
  dh::load(img, kTable, 1);
  o = dh::run(0x002000, [] {
    GEN_CALL(0x002000, 0x002006, 0x003000, dispatch_lookup(0x003000), 20);
    gen::rts();
  });
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.path_floor_cycles, 0);
  EXPECT_EQ(o.path_cycles, 20 + 12 + 16 + 16);

  // A slip in the caller's own charge still shows.
  dh::load(img);
  EXPECT_NONFATAL_FAILURE(dh::run(0x002000,
                                  [] {
                                    GEN_CALL(0x002000, 0x002006, 0x003000, nullptr, 18);
                                    gen::rts();
                                  }),
                          "native charges 50, 68000 path 52");
}

// A control write that starts a 68000-to-VRAM transfer stalls the processor
// on both sides by the same cycles.
TEST(DiffHarness, PathCountsTransferStalls) {
  FixtureImage img;
  img.put16(0x002000, 0x2080);  // MOVE.L D0,(A0): 12
  img.put16(0x002002, 0x4E75);
  dh::load(img);
  VdpState& v = g_machine.vdp;
  v.reg[1] = 0x14;   // DMA on, display off
  v.reg[15] = 2;
  v.reg[19] = 0x00;  // 256 words
  v.reg[20] = 0x01;
  v.reg[21] = 0x00;  // from $FF0000
  v.reg[22] = 0x80;
  v.reg[23] = 0x7F;
  gen::a(0) = 0xC00004;
  gen::d(0) = 0x40000080;  // VRAM $0000 with the transfer bit
  const dh::Outcome o = dh::run(0x002000, [] {
    gen::wr32(gen::a(0), gen::d(0));
    gen::tst(gen::d(0), gen::kL);
    gen::charge(12);
    gen::rts();
  });
  EXPECT_EQ(o.difference, "");
  EXPECT_EQ(o.path_wait_cycles, 256 * 488 / 166);
  EXPECT_EQ(o.native_cycles, u32(12 + 16 + 256 * 488 / 166));
}

// JMP abs.L between a routine's place and a body in the image's free space,
// and fill NOPs, are the 68000 version's layout, not the game's code.
TEST(DiffHarness, PathLeavesOutLayoutJumpsAndFills) {
  FixtureImage img;
  img.put16(0x002000, 0x4EF9).put32(0x002002, 0x0C5000);  // JMP $0C5000.L
  img.put16(0x0C5000, 0x4E71);                             // NOP (fill)
  img.put16(0x0C5002, 0x4EF9).put32(0x0C5004, 0x002010);  // JMP $002010.L
  img.put16(0x002010, 0x41D0);                             // LEA (A0),A0
  img.put16(0x002012, 0x4E75);
  dh::load(img);
  const dh::Outcome o = dh::run(0x002000, [] {
    gen::charge(4);
    gen::rts();
  });
  EXPECT_EQ(o.path_layout_cycles, 12 + 4 + 12);
  EXPECT_EQ(o.path_cycles, 4 + 16);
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
