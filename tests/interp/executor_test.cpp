// Executor cases that are easy to get wrong, one instruction at a time, with
// results worked out from the processor's definition.
#include <gtest/gtest.h>

#include "runtime/interp/m68k_cc.h"
#include "tests/interp/interp_harness.h"

namespace {

constexpr u16 C = kCcC, V = kCcV, Z = kCcZ, N = kCcN, X = kCcX;

class Executor : public ::testing::Test {
 protected:
  void SetUp() override { ih::reset_machine(); }
};

struct DivCase {
  const char* text;
  u16 opcode;  // DIVU/DIVS D1,D0
  u32 d0, d1;
  u16 ccr_in;
  u32 d0_out;
  u16 ccr_out;
};

TEST_F(Executor, DivideTable) {
  const DivCase cases[] = {
      {"DIVU $10000/1 overflows", 0x80C1, 0x00010000, 1, 0, 0x00010000, N | V},
      {"DIVU $FFFF/1", 0x80C1, 0x0000FFFF, 1, 0, 0x0000FFFF, N},
      {"DIVU 100/7", 0x80C1, 100, 7, C, 0x0002000E, 0},
      {"DIVU 0/5", 0x80C1, 0, 5, 0, 0, Z},
      {"DIVU by zero", 0x80C1, 0x12345678, 0, X | N | Z | V | C, 0x12345678, X},
      {"DIVS -7/2", 0x81C1, u32(-7), 2, 0, 0xFFFFFFFD, N},
      {"DIVS 7/-2", 0x81C1, 7, 0xFFFE, 0, 0x0001FFFD, N},
      {"DIVS -32768/1 fits", 0x81C1, 0xFFFF8000, 1, 0, 0x00008000, N},
      {"DIVS 32768/1 overflows", 0x81C1, 0x00008000, 1, 0, 0x00008000, N | V},
      {"DIVS $80000000/-1 overflows", 0x81C1, 0x80000000, 0xFFFF, Z, 0x80000000, N | V},
      {"DIVS by zero", 0x81C1, 5, 0, X | C, 5, X},
  };
  for (const DivCase& c : cases) {
    SCOPED_TRACE(c.text);
    g_regs.d[0] = c.d0;
    g_regs.d[1] = c.d1;
    g_regs.sr = 0x2700 | c.ccr_in;
    ASSERT_EQ(ih::exec1({c.opcode}), 0);
    EXPECT_EQ(g_regs.d[0], c.d0_out);
    EXPECT_EQ(g_regs.sr, 0x2700 | c.ccr_out);
  }
}

struct BcdCase {
  const char* text;
  u16 opcode;  // ABCD/SBCD D1,D0 or NBCD D0
  u32 d0, d1;
  u16 ccr_in;
  u8 result;
  u16 ccr_out;
};

TEST_F(Executor, DecimalTable) {
  const BcdCase cases[] = {
      {"ABCD 09+01", 0xC101, 0x09, 0x01, 0, 0x10, 0},
      {"ABCD 99+01 keeps Z set", 0xC101, 0x99, 0x01, Z, 0x00, X | C | Z},
      {"ABCD 99+01 keeps Z clear", 0xC101, 0x99, 0x01, 0, 0x00, X | C},
      {"ABCD 45+38+X", 0xC101, 0x45, 0x38, X, 0x84, N},
      {"ABCD clears Z on a non-zero result", 0xC101, 0x12, 0x01, Z, 0x13, 0},
      {"SBCD 10-01", 0x8101, 0x10, 0x01, 0, 0x09, 0},
      {"SBCD 00-01 borrows", 0x8101, 0x00, 0x01, 0, 0x99, X | C | N},
      {"SBCD 45-38-X", 0x8101, 0x45, 0x38, X, 0x06, 0},
      {"NBCD 01", 0x4800, 0x01, 0, 0, 0x99, X | C | N},
      {"NBCD 00 with X clear keeps Z", 0x4800, 0x00, 0, Z, 0x00, Z},
      {"NBCD 00 with X set", 0x4800, 0x00, 0, X, 0x99, X | C | N},
      // Digits above 9: the adjustment carries into the high digit and the
      // carry comes from the adjusted value.
      {"ABCD 0F+00", 0xC101, 0x0F, 0x00, 0, 0x15, 0},
      {"ABCD 00+0A", 0xC101, 0x00, 0x0A, 0, 0x10, 0},
      {"ABCD 5F+00", 0xC101, 0x5F, 0x00, 0, 0x65, 0},
      {"ABCD 9A+00 carries", 0xC101, 0x9A, 0x00, 0, 0x00, X | C},
      {"ABCD A0+00 carries, Z kept", 0xC101, 0xA0, 0x00, Z, 0x00, X | C | Z},
      {"ABCD FF+FF+X", 0xC101, 0xFF, 0xFF, X, 0x65, X | C},
      {"SBCD 0F-00", 0x8101, 0x0F, 0x00, 0, 0x0F, 0},
      {"SBCD A0-00", 0x8101, 0xA0, 0x00, 0, 0xA0, N},
      {"SBCD 00-0A borrows", 0x8101, 0x00, 0x0A, 0, 0x90, X | C | N},
      {"SBCD 00-FF-X borrows", 0x8101, 0x00, 0xFF, X, 0x9A, X | C | N},
      {"NBCD 0A", 0x4800, 0x0A, 0, 0, 0x90, X | C | N},
      {"NBCD F0", 0x4800, 0xF0, 0, Z, 0xB0, X | C | N},
  };
  for (const BcdCase& c : cases) {
    SCOPED_TRACE(c.text);
    g_regs.d[0] = 0xABCDEF00 | c.d0;
    g_regs.d[1] = c.d1;
    g_regs.sr = c.ccr_in;
    ASSERT_EQ(ih::exec1({c.opcode}), 0);
    EXPECT_EQ(g_regs.d[0], 0xABCDEF00u | c.result);
    EXPECT_EQ(g_regs.sr, c.ccr_out);
  }
}

// Processor results for operands that are not decimal, in the instruction
// forms they were taken from.
TEST_F(Executor, DecimalOfOtherDigitsInTheirOwnForms) {
  g_regs.a[1] = 0xFF1001;
  ih::set_ram16(0xFF1000, 0x4E00);
  g_regs.sr = 0x2700 | X;
  ASSERT_EQ(ih::exec1({0x4821}), 0);  // NBCD -(A1)
  EXPECT_EQ(g_regs.a[1], 0xFF1000u);
  EXPECT_EQ(ih::ram8(0xFF1000), 0x4B);
  EXPECT_EQ(g_regs.sr & (X | C | Z | N), X | C);

  g_regs.d[1] = 0x0000005F;
  g_regs.d[4] = 0x123456D1;
  g_regs.sr = 0x0714;
  ASSERT_EQ(ih::exec1({0x8901}), 0);  // SBCD D1,D4
  EXPECT_EQ(g_regs.d[4], 0x1234566Bu);
  EXPECT_EQ(g_regs.sr, 0x0700);

  g_regs.d[0] = 0x000000D5;
  g_regs.d[2] = 0x000000E6;
  g_regs.sr = 0x051F;
  ASSERT_EQ(ih::exec1({0xC500}), 0);  // ABCD D0,D2
  EXPECT_EQ(g_regs.d[2], 0x22u);
  EXPECT_EQ(g_regs.sr, 0x0511);
}

// LINK and UNLK on A7 itself: the pushed value is A7 before the push, and
// the long UNLK loads is the final A7.
TEST_F(Executor, LinkAndUnlinkOnTheStackPointer) {
  g_regs.a[7] = 0xFFFE00;
  ASSERT_EQ(ih::exec1({0x4E57, 0xFFF8}), 0);  // LINK A7,#-8
  EXPECT_EQ(ih::ram32(0xFFFDFC), 0x00FFFE00u);
  EXPECT_EQ(g_regs.a[7], 0xFFFDF4u);

  ih::set_ram32(0xFFFDF4, 0x00FF1234);
  ASSERT_EQ(ih::exec1({0x4E5F}), 0);  // UNLK A7
  EXPECT_EQ(g_regs.a[7], 0x00FF1234u);

  // The ordinary frame pointer form is unchanged.
  g_regs.a[7] = 0xFFFE00;
  g_regs.a[6] = 0x00ABCDEF;
  ASSERT_EQ(ih::exec1({0x4E56, 0xFFF0}), 0);  // LINK A6,#-16
  EXPECT_EQ(ih::ram32(0xFFFDFC), 0x00ABCDEFu);
  EXPECT_EQ(g_regs.a[6], 0xFFFDFCu);
  EXPECT_EQ(g_regs.a[7], 0xFFFDECu);
  ASSERT_EQ(ih::exec1({0x4E5E}), 0);  // UNLK A6
  EXPECT_EQ(g_regs.a[6], 0x00ABCDEFu);
  EXPECT_EQ(g_regs.a[7], 0xFFFE00u);
}

struct ExtCase {
  const char* text;
  u16 opcode;
  u32 d0, d1;
  u16 ccr_in;
  u32 d0_out;
  u16 ccr_out;
};

// The extended operations only ever clear Z, so multi-precision chains see
// zero only when every part was zero.
TEST_F(Executor, ExtendedArithmeticZeroRule) {
  const ExtCase cases[] = {
      {"NEGX.B 0 with X set", 0x4000, 0x00, 0, X, 0xFF, X | N | C},
      {"NEGX.B 0 with X clear keeps Z set", 0x4000, 0x00, 0, Z, 0x00, Z},
      {"NEGX.B 0 with X clear keeps Z clear", 0x4000, 0x00, 0, 0, 0x00, 0},
      {"NEGX.W $8000 overflows", 0x4040, 0x8000, 0, 0, 0x8000, X | N | V | C},
      {"ADDX.L 0+0 keeps Z", 0xD181, 0, 0, Z, 0, Z},
      {"ADDX.B FF+00+X carries, Z kept", 0xD101, 0xFF, 0x00, X | Z, 0x00, X | C | Z},
      {"ADDX.B 7F+00+X overflows", 0xD101, 0x7F, 0x00, X | Z, 0x80, N | V},
      {"SUBX.W 0-0-X borrows", 0x9141, 0x0000, 0, X | Z, 0xFFFF, X | N | C},
      {"SUBX.L 5-5 keeps Z clear", 0x9181, 5, 5, 0, 0, 0},
  };
  for (const ExtCase& c : cases) {
    SCOPED_TRACE(c.text);
    g_regs.d[0] = c.d0;
    g_regs.d[1] = c.d1;
    g_regs.sr = c.ccr_in;
    ASSERT_EQ(ih::exec1({c.opcode}), 0);
    EXPECT_EQ(g_regs.d[0], c.d0_out);
    EXPECT_EQ(g_regs.sr, c.ccr_out);
  }
}

struct ShiftCase {
  const char* text;
  u16 opcode;  // shifts of D0, register counts in D1
  u32 d0, d1;
  u16 ccr_in;
  u32 d0_out;
  u16 ccr_out;
};

TEST_F(Executor, ShiftTable) {
  const ShiftCase cases[] = {
      {"LSL.L by 33", 0xE3A8, 0xFFFFFFFF, 33, X | C, 0, Z},
      {"LSL.L by 32", 0xE3A8, 0x80000001, 32, 0, 0, X | C | Z},
      {"LSL.L by 65 is by 1", 0xE3A8, 0xC0000000, 65, 0, 0x80000000, X | N | C},
      {"LSR.W by 0 keeps X, clears C", 0xE268, 0x12348000, 0, X | C | V, 0x12348000, X | N},
      {"ROXL.W by 0 sets C from X", 0xE370, 0x1234, 0, X, 0x1234, X | C},
      {"ROXL.W by 0 with X clear", 0xE370, 0x1234, 0, C, 0x1234, 0},
      {"ASL.B #8 of $80", 0xE100, 0x80, 0, 0, 0x00, Z | V},
      {"ASL.W #2 of $4000", 0xE540, 0x4000, 0, 0, 0x0000, X | Z | V | C},
      {"ASL.W #1 of $4000", 0xE340, 0x4000, 0, 0, 0x8000, N | V},
      {"ASR.W #1 of $8001", 0xE240, 0x8001, 0, 0, 0xC000, X | N | C},
      {"ASR.B by 9 fills with the sign", 0xE220, 0x80, 9, 0, 0xFF, X | N | C},
      {"LSR.B #8 of $80", 0xE008, 0x80, 0, 0, 0x00, X | Z | C},
      {"ROL.B #1 of $80 keeps X", 0xE318, 0x80, 0, 0, 0x01, C},
      {"ROR.W #4 of $1234 keeps X", 0xE858, 0x1234, 0, X, 0x4123, X},
      {"ROL.W by 16 sets C from bit 0", 0xE378, 0x0001, 16, 0, 0x0001, C},
      {"ROXR.B #1 of $01", 0xE210, 0x01, 0, 0, 0x00, X | Z | C},
      {"ROXL.B #1 of $80 with X set", 0xE310, 0x80, 0, X, 0x01, X | C},
      {"ROXL.B by 9 is the identity", 0xE330, 0x5A, 9, X, 0x5A, X | C},
      {"LSL.W #8 keeps the upper word", 0xE148, 0xAAAA00FF, 0, 0, 0xAAAAFF00, N},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.text);
    g_regs.d[0] = c.d0;
    g_regs.d[1] = c.d1;
    g_regs.sr = c.ccr_in;
    ASSERT_EQ(ih::exec1({c.opcode}), 0);
    EXPECT_EQ(g_regs.d[0], c.d0_out);
    EXPECT_EQ(g_regs.sr, c.ccr_out);
  }
}

TEST_F(Executor, MemoryShiftsMoveOneBitOfAWord) {
  struct Case {
    const char* text;
    u16 opcode;  // <shift>.W (A0)
    u16 v;
    u16 ccr_in;
    u16 out;
    u16 ccr_out;
  } cases[] = {
      {"ASL", 0xE1D0, 0x4001, 0, 0x8002, N | V},
      {"LSR", 0xE2D0, 0x0001, 0, 0x0000, X | Z | C},
      {"ROXR", 0xE4D0, 0x0002, X, 0x8001, N},
      {"ROL keeps X", 0xE7D0, 0x8000, X, 0x0001, X | C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g_regs.a[0] = 0xFF1000;
    ih::set_ram16(0xFF1000, c.v);
    g_regs.sr = c.ccr_in;
    ASSERT_EQ(ih::exec1({c.opcode}), 0);
    EXPECT_EQ(ih::ram16(0xFF1000), c.out);
    EXPECT_EQ(g_regs.sr, c.ccr_out);
    EXPECT_EQ(g_regs.a[0], 0xFF1000u);
  }
}

TEST_F(Executor, MovemPredecrementStoresHighestRegisterFirst) {
  g_regs.d[0] = 0xD0D0D0D0;
  g_regs.d[1] = 0xD1D1D1D1;
  g_regs.a[0] = 0xA0A0A0A0;
  g_regs.a[7] = 0xFFFE00;
  ASSERT_EQ(ih::exec1({0x48E7, 0xC080}), 0);  // MOVEM.L D0-D1/A0,-(A7)
  EXPECT_EQ(g_regs.a[7], 0xFFFE00u - 12);
  EXPECT_EQ(ih::ram32(0xFFFDFC), 0xA0A0A0A0u);
  EXPECT_EQ(ih::ram32(0xFFFDF8), 0xD1D1D1D1u);
  EXPECT_EQ(ih::ram32(0xFFFDF4), 0xD0D0D0D0u);
}

TEST_F(Executor, MovemLoadsSignExtendAndPostincrementWins) {
  g_regs.a[0] = 0xFF2000;
  ih::set_ram16(0xFF2000, 0x8001);
  ih::set_ram16(0xFF2002, 0x7FFF);
  ih::set_ram16(0xFF2004, 0x1234);
  g_regs.d[3] = 0xFFFFFFFF;
  // MOVEM.W (A0)+,D2-D3/A0: words go in sign-extended, data registers too;
  // A0 ends as the final address, not the loaded word.
  ASSERT_EQ(ih::exec1({0x4C98, 0x010C}), 0);
  EXPECT_EQ(g_regs.d[2], 0xFFFF8001u);
  EXPECT_EQ(g_regs.d[3], 0x00007FFFu);
  EXPECT_EQ(g_regs.a[0], 0xFF2006u);
  // MOVEM.L D2/A0,(A1): ascending order, A1 unchanged.
  g_regs.a[1] = 0xFF3000;
  ASSERT_EQ(ih::exec1({0x48D1, 0x0104}), 0);
  EXPECT_EQ(ih::ram32(0xFF3000), 0xFFFF8001u);
  EXPECT_EQ(ih::ram32(0xFF3004), 0xFF2006u);
  EXPECT_EQ(g_regs.a[1], 0xFF3000u);
}

TEST_F(Executor, RtrReplacesOnlyTheConditionCodes) {
  g_regs.sr = 0x27E0;  // bits 5-7 set by hand: RTR leaves them clear
  g_regs.a[7] = 0xFFFE00;
  ih::set_ram16(0xFFFE00, 0x00FF);
  ih::set_ram32(0xFFFE02, 0x00123456);
  u32 next = 0;
  ASSERT_EQ(ih::exec1({0x4E77}, &next), 0);
  EXPECT_EQ(g_regs.sr, 0x271F);
  EXPECT_EQ(next, 0x00123456u);
  EXPECT_EQ(g_regs.a[7], 0xFFFE06u);
}

TEST_F(Executor, RteRestoresTheWholeStatusRegisterMasked) {
  g_regs.a[7] = 0xFFFE00;
  ih::set_ram16(0xFFFE00, 0xFFFF);
  ih::set_ram32(0xFFFE02, 0x00000400);
  u32 next = 0;
  ASSERT_EQ(ih::exec1({0x4E73}, &next), 0);
  EXPECT_EQ(g_regs.sr, 0xA71F);
  EXPECT_EQ(next, 0x400u);
  EXPECT_EQ(g_regs.a[7], 0xFFFE06u);
}

TEST_F(Executor, HaltingKindsChangeNothing) {
  const struct {
    const char* text;
    u16 w0, w1;
  } cases[] = {
      {"invalid line 0", 0x0AC0, 0x0000}, {"STOP", 0x4E72, 0x2700}, {"TRAP", 0x4E41, 0x4E71},
      {"MOVEP", 0x0108, 0x0000},          {"CHK", 0x4181, 0x4E71},  {"MOVEC", 0x4E7A, 0x0801},
      {"RESET", 0x4E70, 0x4E71},          {"TRAPV, V clear", 0x4E76, 0x4E71},
      {"ILLEGAL", 0x4AFC, 0x4E71},        {"line A", 0xA000, 0x4E71},
      {"line F", 0xF200, 0x4E71},         {"MOVEQ with bit 8", 0x7301, 0x4E71},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    g_regs = M68kRegisterFile{};
    g_regs.d[0] = 0x11111111;
    g_regs.d[1] = 0x22222222;
    g_regs.a[7] = 0xFFFE00;
    g_regs.sr = 0x2700;
    const M68kRegisterFile before = g_regs;
    ASSERT_EQ(ih::exec1({c.w0, c.w1}), 1);
    EXPECT_EQ(g_interp.halt_pc, 0x2000u);
    EXPECT_EQ(g_interp.halt_opcode, c.w0);
    EXPECT_EQ(std::memcmp(&before, &g_regs, sizeof g_regs), 0);
  }
  g_regs.a[0] = 0x1234;
  ASSERT_EQ(ih::exec1({0x4E71}), 0);  // NOP
  ASSERT_EQ(ih::exec1({0x4E60}), 0);  // MOVE A0,USP
  EXPECT_EQ(g_regs.usp, 0x1234u);
  ASSERT_EQ(ih::exec1({0x4E69}), 0);  // MOVE USP,A1
  EXPECT_EQ(g_regs.a[1], 0x1234u);
}

TEST_F(Executor, WritesToAnAddressRegisterSetBadEa) {
  const struct {
    const char* text;
    u16 opcode;
  } cases[] = {
      {"MOVE.W SR,A1", 0x40C9},
      {"MOVE.W CCR,A1", 0x42C9},
      {"TAS A0", 0x4AC8},
      {"NBCD A0", 0x4808},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    g_regs.a[0] = g_regs.a[1] = 0x00FF1000;
    ASSERT_EQ(ih::exec1({c.opcode}), 0);
    EXPECT_EQ(g_interp.bad_ea, 1);
    EXPECT_EQ(g_regs.a[0], 0x00FF1000u);
    EXPECT_EQ(g_regs.a[1], 0x00FF1000u);
  }
  // The run loop turns it into a halt at that instruction.
  ih::put_words(0x3000, {0x7001, 0x40C9, 0x4E75});
  EXPECT_EQ(ih::call(0x3000), kInterpHalted);
  EXPECT_EQ(g_interp.halt_pc, 0x3002u);
  EXPECT_EQ(g_interp.halt_opcode, 0x40C9);
  EXPECT_EQ(g_regs.d[0], 1u);
}

// MOVEA sign-extends byte and word sources into the whole address register
// and leaves the condition codes alone. The byte form is the line-1 word
// with an address-register destination.
TEST_F(Executor, MoveaSignExtendsByteAndWordSources) {
  const struct {
    const char* text;
    u16 opcode;
    u32 d0;
    u32 a0_out;
  } cases[] = {
      {"MOVEA.B D0,A0", 0x1040, 0x12345680, 0xFFFFFF80},
      {"MOVEA.B D0,A0 positive", 0x1040, 0x1234567F, 0x0000007F},
      {"MOVEA.W D0,A0", 0x3040, 0x12348000, 0xFFFF8000},
      {"MOVEA.L D0,A0", 0x2040, 0x12348000, 0x12348000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    g_regs.d[0] = c.d0;
    g_regs.a[0] = 0x00FF1000;
    g_regs.sr = 0x2700 | X | Z;
    ASSERT_EQ(ih::exec1({c.opcode}), 0);
    EXPECT_EQ(g_regs.a[0], c.a0_out);
    EXPECT_EQ(g_regs.sr, 0x2700 | X | Z);
    EXPECT_EQ(g_interp.bad_ea, 0);
  }
}

// The stack pointer stays even: a byte push or pop moves A7 by 2, as on the
// processor, while other address registers step by 1.
TEST_F(Executor, ByteStackAccessesKeepA7Even) {
  g_regs.a[7] = 0xFFFE00;
  g_regs.d[0] = 0x5A;
  ASSERT_EQ(ih::exec1({0x1F00}), 0);  // MOVE.B D0,-(A7)
  EXPECT_EQ(g_regs.a[7], 0xFFFDFEu);
  EXPECT_EQ(ih::ram8(0xFFFDFE), 0x5A);
  ASSERT_EQ(ih::exec1({0x121F}), 0);  // MOVE.B (A7)+,D1
  EXPECT_EQ(g_regs.a[7], 0xFFFE00u);
  EXPECT_EQ(g_regs.d[1] & 0xFF, 0x5Au);
  g_regs.a[0] = 0xFF1001;
  ASSERT_EQ(ih::exec1({0x1100}), 0);  // MOVE.B D0,-(A0)
  EXPECT_EQ(g_regs.a[0], 0xFF1000u);
  // ABCD -(A7),-(A7): 2 per operand.
  g_regs.a[7] = 0xFFFE00;
  ih::set_ram16(0xFFFDFC, 0x0500);  // destination byte at $FFFDFC
  ih::set_ram16(0xFFFDFE, 0x0400);  // source byte at $FFFDFE
  g_regs.sr = 0;
  ASSERT_EQ(ih::exec1({0xCF0F}), 0);
  EXPECT_EQ(g_regs.a[7], 0xFFFDFCu);
  EXPECT_EQ(ih::ram8(0xFFFDFC), 0x09);
  // ST -(A7) and CMPM.B (A7)+,(A0)+.
  g_regs.a[7] = 0xFFFE00;
  ASSERT_EQ(ih::exec1({0x50E7}), 0);
  EXPECT_EQ(g_regs.a[7], 0xFFFDFEu);
  EXPECT_EQ(ih::ram8(0xFFFDFE), 0xFF);
  g_regs.a[0] = 0xFF1000;
  ASSERT_EQ(ih::exec1({0xB10F}), 0);  // CMPM.B (A7)+,(A0)+
  EXPECT_EQ(g_regs.a[7], 0xFFFE00u);
  EXPECT_EQ(g_regs.a[0], 0xFF1001u);
}

TEST_F(Executor, ReadModifyWriteUsesExtensionWordsTwiceAndStepsOnce) {
  // ADDQ.W #1,(A0)+ and SUBQ.B #1,-(A0): one step each.
  g_regs.a[0] = 0xFF1000;
  ih::set_ram16(0xFF1000, 0x7FFF);
  ASSERT_EQ(ih::exec1({0x5258}), 0);
  EXPECT_EQ(ih::ram16(0xFF1000), 0x8000);
  EXPECT_EQ(g_regs.a[0], 0xFF1002u);
  EXPECT_EQ(g_regs.sr & 0x1F, N | V);
  ASSERT_EQ(ih::exec1({0x5320}), 0);
  EXPECT_EQ(g_regs.a[0], 0xFF1001u);
  EXPECT_EQ(ih::ram8(0xFF1001), 0xFF);
  // ADDI.L #$10,$FF2000: immediate, then the address, used by both halves.
  ih::set_ram32(0xFF2000, 0xFFFFFFF8);
  ASSERT_EQ(ih::exec1({0x06B9, 0x0000, 0x0010, 0x00FF, 0x2000}), 0);
  EXPECT_EQ(ih::ram32(0xFF2000), 0x00000008u);
  EXPECT_EQ(g_regs.sr & 0x1F, X | C);
  // BCHG #3,d16(A1).
  g_regs.a[1] = 0xFF3000;
  ih::set_ram16(0xFF3010, 0x0800);
  ASSERT_EQ(ih::exec1({0x0869, 0x0003, 0x0010}), 0);
  EXPECT_EQ(ih::ram8(0xFF3010), 0x00);
  EXPECT_EQ(ih::ram8(0xFF3011), 0x00);
  EXPECT_EQ(g_regs.sr & Z, 0);  // the bit was set before
}

TEST_F(Executor, IndexedAndPcRelativeOperands) {
  // A0 = $FF1000; D1 = $FFFF0010 (as a word index $10); A2 = $20.
  g_regs.a[0] = 0xFF1000;
  g_regs.d[1] = 0xFFFF0010;
  g_regs.a[2] = 0x20;
  ih::set_ram32(0xFF1014, 0x11111111);
  ih::set_ram32(0xFF101C, 0x22222222);
  ASSERT_EQ(ih::exec1({0x2030, 0x1004}), 0);  // MOVE.L 4(A0,D1.W),D0
  EXPECT_EQ(g_regs.d[0], 0x11111111u);
  ASSERT_EQ(ih::exec1({0x2030, 0xA0FC}), 0);  // MOVE.L -4(A0,A2.W),D0
  EXPECT_EQ(g_regs.d[0], 0x22222222u);
  // A long index takes all 32 bits: $FF1000 + $10 + $100.
  g_regs.d[0] = 0xCAFEF00D;
  g_regs.d[1] = 0x00000100;
  ASSERT_EQ(ih::exec1({0x2180, 0x1810}), 0);  // MOVE.L D0,$10(A0,D1.L)
  EXPECT_EQ(ih::ram32(0xFF1110), 0xCAFEF00Du);
  // A word index is sign-extended: $FF1000 + $10 - 2.
  g_regs.d[1] = 0x1234FFFE;
  ASSERT_EQ(ih::exec1({0x2180, 0x1010}), 0);  // MOVE.L D0,$10(A0,D1.W)
  EXPECT_EQ(ih::ram32(0xFF100E), 0xCAFEF00Du);
  // PC-relative: the base is the address of the extension word ($2002).
  ih::put_words(0x2020, {0x1234, 0x5678});
  ih::put_words(0x2030, {0x9ABC, 0xDEF0});
  g_regs.d[1] = 0x0000000C;
  ASSERT_EQ(ih::exec1({0x203A, 0x001E}), 0);  // MOVE.L $1E(PC),D0
  EXPECT_EQ(g_regs.d[0], 0x12345678u);
  ASSERT_EQ(ih::exec1({0x203B, 0x1022}), 0);  // MOVE.L $22(PC,D1.W),D0
  EXPECT_EQ(g_regs.d[0], 0x9ABCDEF0u);
  // A PC-relative destination is not writable: nothing happens, no halt.
  const u64 accesses = g_bus_ring.total;
  ASSERT_EQ(ih::exec1({0x25C0, 0x0010}), 0);  // MOVE.L D0,$10(PC)
  EXPECT_EQ(g_interp.bad_ea, 0);
  EXPECT_EQ(g_bus_ring.total, accesses);
}

TEST_F(Executor, JumpTargetsAreCollectedFromCallsAndJumpsOnly) {
  g_jump_targets.count = 0;
  g_regs.a[0] = 0x4000;
  g_regs.a[7] = 0xFFFE00;
  u32 next = 0;
  ASSERT_EQ(ih::exec1({0x4ED0}, &next), 0);  // JMP (A0)
  EXPECT_EQ(next, 0x4000u);
  ASSERT_EQ(ih::exec1({0x4EBA, 0x0100}, &next), 0);  // JSR (d16,PC)
  EXPECT_EQ(next, 0x2102u);
  EXPECT_EQ(ih::ram32(0xFFFDFC), 0x2004u);
  ASSERT_EQ(ih::exec1({0x6000, 0x0010}), 0);  // BRA.W
  ASSERT_EQ(ih::exec1({0x6700, 0x0010}), 0);  // BEQ.W
  ASSERT_EQ(g_jump_targets.count, 2u);
  EXPECT_EQ(g_jump_targets.address[0], 0x4000u);
  EXPECT_EQ(g_jump_targets.address[1], 0x2102u);
  for (u32 i = 0; i < 600; ++i) m68k_note_target(0x10000 + 2 * i);
  EXPECT_EQ(g_jump_targets.count, kJumpTargetCapacity);
  EXPECT_EQ(g_jump_targets.address[kJumpTargetCapacity - 1], 0x10000u + 2 * 509);
  m68k_note_target(0x01004000);  // the same 24 bits as an entry: not added twice
  EXPECT_EQ(g_jump_targets.count, kJumpTargetCapacity);
}

TEST_F(Executor, ConditionCodeHelpersAgreeWithTheDefinition) {
  u16 sr = 0;
  EXPECT_EQ(m68k_add(sr, 0x7FFF, 1, 1), 0x8000u);
  EXPECT_EQ(sr, N | V);
  EXPECT_EQ(m68k_sub(sr, 0, 1, 2), 0xFFFFFFFFu);
  EXPECT_EQ(sr, X | N | C);
  sr = X;
  m68k_cmp(sr, 5, 5, 0);
  EXPECT_EQ(sr, X | Z);
  sr = 0;
  m68k_cmp(sr, 0x80, 0x01, 0);
  EXPECT_EQ(sr, V);
  EXPECT_EQ(m68k_neg(sr, 0x80, 0), 0x80u);
  EXPECT_EQ(sr, X | N | V | C);
  EXPECT_EQ(m68k_muls(sr, 0xFFFF, 0x0002), 0xFFFFFFFEu);
  EXPECT_EQ(sr, X | N);
  EXPECT_EQ(m68k_mulu(sr, 0xFFFF, 0xFFFF), 0xFFFE0001u);
  EXPECT_EQ(sr, X | N);
  for (int cc = 0; cc < 16; ++cc) {
    // Each condition and its complement (cc ^ 1) disagree for every flag
    // combination.
    for (u16 f = 0; f < 16; ++f) EXPECT_NE(m68k_cc_true(f, cc), m68k_cc_true(f, cc ^ 1));
  }
  EXPECT_TRUE(m68k_cc_true(N | V, 12));   // GE
  EXPECT_TRUE(m68k_cc_true(N, 13));       // LT
  EXPECT_FALSE(m68k_cc_true(Z, 14));      // GT
  EXPECT_TRUE(m68k_cc_true(C, 3));        // LS
  EXPECT_FALSE(m68k_cc_true(C, 2));       // HI
}

}  // namespace
