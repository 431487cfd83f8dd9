// The condition-code arithmetic shared with the generated routines, checked
// against plain reference computations: exhaustively for bytes, by a fixed
// pseudo-random sample for words and longs, and bit by bit for shifts.
#include "runtime/interp/m68k_cc.h"

#include <gtest/gtest.h>

namespace {

// Short aliases for the condition-code bits, so expected status words can be built as bit unions.
// The bit positions come from the header.
constexpr u16 C = kCcC, V = kCcV, Z = kCcZ, N = kCcN, X = kCcX;

// The generator uses a fixed seed, so every run draws the same sample. The state is global, so
// each test carries on the sequence left by the tests before it in the same process.
u32 rng_state = 12345;
// Xorshift step with shifts 13, 17 and 5. A nonzero state never reaches zero, so the sample never
// collapses to all zeros.
u32 next_rand() {
  rng_state ^= rng_state << 13;
  rng_state ^= rng_state >> 17;
  rng_state ^= rng_state << 5;
  return rng_state;
}

// Reads the operand's low size bits as two's complement. It subtracts 2^bits when the top bit is
// set; for a byte, 0xFF gives 255 - 256 = -1 and 0x7F stays 127.
s64 signed_of(u32 v, int size) {
  const u32 bits = m68k_size_bits(size);
  const u64 m = m68k_size_mask(size);
  const u64 x = v & m;
  return (x >> (bits - 1)) ? s64(x) - (s64(1) << bits) : s64(x);
}

// Only Z and N depend on the result alone. Callers add C, V and X from the arithmetic. Z looks at
// the masked result, so bits above the size never clear it.
u16 nz(u64 r, int size) {
  u16 f = 0;
  if ((r & m68k_size_mask(size)) == 0) f |= Z;
  if (r & m68k_size_msb(size)) f |= N;
  return f;
}

// Reference add/sub with an optional extend bit, from wide arithmetic.
void ref_addsub(bool sub, u32 d, u32 s, u32 x, int size, u32* r, u16* f) {
  const u64 m = m68k_size_mask(size);
  // Signed range of the size. For a byte, lo = -128 and hi = 127; for a long, lo = -2^31 and hi =
  // 2^31 - 1. This is why swide is a 64-bit value.
  const s64 lo = -(s64(1) << (m68k_size_bits(size) - 1)), hi = -lo - 1;
  const u64 ud = d & m, us = s & m;
  const s64 sd = signed_of(d, size), ss = signed_of(s, size);
  u64 wide;
  s64 swide;
  bool carry;
  if (sub) {
    // The unsigned difference may wrap in 64 bits. Only its masked low bits become the result, so
    // the wrap does no harm. The borrow is decided separately, just below.
    wide = ud - us - x;
    swide = sd - ss - s64(x);
    // A borrow happens when the subtrahend plus X exceeds the minuend. For a byte, 0x00 - 0x01
    // borrows (1 > 0), and the masked result is 0xFF.
    carry = us + x > ud;
  } else {
    wide = ud + us + x;
    swide = sd + ss + s64(x);
    // The sum is taken in 64 bits, so any carry out of the size shows as a value above the mask.
    // For a byte, 0xFF + 0x01 = 0x100 > 0xFF.
    carry = wide > m;
  }
  *r = u32(wide & m);
  *f = nz(*r, size);
  // A carry or borrow sets both C and X, the rule the add and subtract forms share.
  if (carry) *f |= C | X;
  // Overflow is detected by computing the exact signed result and checking it against the size's
  // range. For a byte, 0x7F + 1 = 128 > 127 sets V, and 0x80 - 1 = -129 < -128 sets V.
  if (swide < lo || swide > hi) *f |= V;
}

// Checks one operand pair against the reference, once with X clear and once with X set. The plain
// add, subtract and compare only run in the X-clear pass, because they take no extend input.
void check_pair(u32 d, u32 s, int size) {
  for (u32 x = 0; x < 2; ++x) {
    u32 r;
    u16 f;
    const u16 in = x ? X : 0;
    // ADD/SUB/CMP (no extend in)
    if (x == 0) {
      ref_addsub(false, d, s, 0, size, &r, &f);
      // Starting with N, Z, V and C all set shows that ADD rewrites each of them. X starts clear,
      // so any X in the result must come from the carry.
      u16 sr = Z | N | V | C;
      ASSERT_EQ(m68k_add(sr, d, s, size), r) << d << "+" << s;
      ASSERT_EQ(sr, f) << d << "+" << s;
      ref_addsub(true, d, s, 0, size, &r, &f);
      sr = 0;
      ASSERT_EQ(m68k_sub(sr, d, s, size), r) << d << "-" << s;
      ASSERT_EQ(sr, f) << d << "-" << s;
      // CMP must leave X alone. It starts set here, and the expected value is the subtraction's
      // flags with X forced back on, whatever the borrow was.
      sr = X;
      m68k_cmp(sr, d, s, size);
      ASSERT_EQ(sr, u16((f & ~X) | X)) << "cmp " << d << "," << s;
    }
    // ADDX/SUBX: as above with X in, Z only cleared.
    for (u16 zin : {u16(0), Z}) {
      ref_addsub(false, d, s, x, size, &r, &f);
      u16 expect = u16((f & ~Z) | ((r == 0) ? zin : 0));
      u16 sr = u16(in | zin);
      ASSERT_EQ(m68k_addx(sr, d, s, size), r);
      ASSERT_EQ(sr, expect) << "addx " << d << "," << s << " x" << x;
      ref_addsub(true, d, s, x, size, &r, &f);
      expect = u16((f & ~Z) | ((r == 0) ? zin : 0));
      sr = u16(in | zin);
      ASSERT_EQ(m68k_subx(sr, d, s, size), r);
      ASSERT_EQ(sr, expect) << "subx " << d << "," << s << " x" << x;
    }
  }
}

// Size codes 0, 1 and 2 are byte, word and long. Bytes cover all 65536 pairs. Words and longs each
// take 20000 pairs from the shared generator.
TEST(ConditionCodes, AddSubCmpAndExtendedFormsAgreeWithWideArithmetic) {
  for (u32 d = 0; d < 256; ++d)
    for (u32 s = 0; s < 256; ++s) check_pair(d, s, 0);
  for (int i = 0; i < 20000; ++i) {
    check_pair(next_rand(), next_rand(), 1);
    check_pair(next_rand(), next_rand(), 2);
  }
  // Edges of the long range.
  const u32 edges[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000};
  // Every ordered pair of the edge values is tried at long and word size. This covers the signed
  // limits and the word/long boundary at 0xFFFF and 0x10000.
  for (u32 d : edges)
    for (u32 s : edges) {
      check_pair(d, s, 2);
      check_pair(d, s, 1);
    }
}

// With operands known when compiling (as the generated routines' immediates
// are), the operations may take another form; the status bits above the
// condition codes (interrupt mask, supervisor) stay as they were.
template <u32 D, u32 S, int Size>
void check_constant_operands() {
  // The trace tags any failure inside with the template arguments, because the operands themselves
  // are not streamed into each EXPECT.
  SCOPED_TRACE(testing::Message() << D << "," << S << " size " << Size);
  u32 r;
  u16 f;
  // Two different patterns of the bits above the condition codes. The expectations OR the same
  // pattern back in, so each operation must leave those bits exactly as they were.
  for (const u16 high : {u16(0x2700), u16(0xA000)}) {
    ref_addsub(false, D, S, 0, Size, &r, &f);
    u16 sr = u16(high | N | Z | V | C);
    EXPECT_EQ(m68k_add(sr, D, S, Size), r);
    EXPECT_EQ(sr, u16(high | f));
    ref_addsub(true, D, S, 0, Size, &r, &f);
    sr = high;
    EXPECT_EQ(m68k_sub(sr, D, S, Size), r);
    EXPECT_EQ(sr, u16(high | f));
    sr = u16(high | X);
    m68k_cmp(sr, D, S, Size);
    EXPECT_EQ(sr, u16(high | X | (f & ~X)));
    // CMP is run a second time with X clear and N and V set. The expected value must keep X clear
    // and take N and V only from the subtraction.
    sr = u16(high | N | V);
    m68k_cmp(sr, D, S, Size);
    EXPECT_EQ(sr, u16(high | (f & ~X)));
  }
}

TEST(ConditionCodes, ConstantOperandsAndTheBitsAboveTheFlags) {
  check_constant_operands<0x7F, 1, 0>();
  check_constant_operands<0x80, 0xFF, 0>();
  // At byte size the 0x1FF operands are masked to 0xFF. So the add is 0xFF + 0xFF = 0x1FE, which
  // gives 0xFE with C, X and N set.
  check_constant_operands<0x1FF, 0x1FF, 0>();  // bits above the size ignored
  check_constant_operands<0x13, 0x13, 1>();
  check_constant_operands<0x0012, 0x13, 1>();
  check_constant_operands<0x8000, 0xFFFF, 1>();
  // At word size only the low halves count, 0x5678 and 0x8000. The subtraction 0x5678 - 0x8000
  // overflows in signed terms.
  check_constant_operands<0x12345678, 0xFFFF8000, 1>();
  check_constant_operands<0, 0xFFFFFFFF, 2>();
  check_constant_operands<0x7FFFFFFF, 1, 2>();
  check_constant_operands<0x80000000, 0x80000000, 2>();
  check_constant_operands<5, 5, 2>();
}

TEST(ConditionCodes, NegAndNegxAreSubtractionsFromZero) {
  for (int size = 0; size < 3; ++size)
    for (int i = 0; i < 3000; ++i) {
      // The first 256 values are i shifted by 8 bits per size step: plain bytes for size 0, the
      // word's high byte for size 1, and bits 16 to 23 for size 2. After those the values are
      // random.
      const u32 v = i < 256 ? u32(i) << (size * 8) : next_rand();
      for (u32 x = 0; x < 2; ++x) {
        u32 r;
        u16 f;
        ref_addsub(true, 0, v, x, size, &r, &f);
        // Z starts set, so a NEGX with a zero result must keep it, and a nonzero result must clear
        // it. With x = 1 the expected value is 0 - v - 1.
        u16 sr = u16(x ? X | Z : Z);
        ASSERT_EQ(m68k_negx(sr, v, size), r);
        ASSERT_EQ(sr, u16((f & ~Z) | (r == 0 ? Z : 0)));
        // NEG takes no extend input, so it is only compared in the X-clear pass, from a cleared
        // status word.
        if (!x) {
          sr = 0;
          ASSERT_EQ(m68k_neg(sr, v, size), r);
          ASSERT_EQ(sr, f);
        }
      }
    }
}

// Packed decimal helpers for two digits. 0x47 reads as 47, and to_bcd(47) gives 0x47. Both are
// only used for values 0 to 99.
u32 bcd_value(u32 b) { return (b >> 4) * 10 + (b & 15); }
u32 to_bcd(u32 v) { return ((v / 10) << 4) | (v % 10); }

// Every valid two-digit pair with both X values. The add must give (d + s + x) mod 100 with a
// carry from 100 up. The subtract wraps negatives by adding 100, so 0 - 0 - 1 gives 99 with a
// borrow.
TEST(ConditionCodes, DecimalArithmeticOfValidDigits) {
  for (u32 d = 0; d < 100; ++d)
    for (u32 s = 0; s < 100; ++s)
      for (u32 x = 0; x < 2; ++x) {
        const u32 bd = to_bcd(d), bs = to_bcd(s);
        u16 sr = u16(x ? X | Z : Z);
        const u32 sum = d + s + x;
        ASSERT_EQ(bcd_value(m68k_abcd(sr, bd, bs)), sum % 100);
        ASSERT_EQ(bool(sr & C), sum >= 100);
        ASSERT_EQ(bool(sr & X), sum >= 100);
        ASSERT_EQ(bool(sr & Z), sum % 100 == 0);
        sr = u16(x ? X | Z : Z);
        const s32 diff = s32(d) - s32(s) - s32(x);
        ASSERT_EQ(bcd_value(m68k_sbcd(sr, bd, bs)), u32((diff + 100) % 100));
        ASSERT_EQ(bool(sr & C), diff < 0);
        ASSERT_EQ(bool(sr & Z), (diff + 100) % 100 == 0);
      }
}

// ABCD on any bytes: the result is the binary sum, plus 6 when the low
// digits and X came to more than 9, plus $60 when the binary sum itself is
// above $99; that last step is the carry (and X). N is bit 7 of the result,
// Z is only ever cleared, V stays clear.
TEST(ConditionCodes, DecimalAddOfAnyBytesDecidesTheCarryFromTheBinarySum) {
  // A hand-picked operand set, with the byte result and the carry (and X) expected for it.
  struct Case {
    u32 d, s, x;
    u32 result;
    bool carry;
  };
  const Case cases[] = {
      // The processor's own results for digits above 9.
      {0x4A, 0x4A, 1, 0x9B, false},
      {0x7D, 0x1B, 1, 0x9F, false},
      {0x87, 0x0D, 0, 0x9A, false},
      {0x68, 0x2C, 1, 0x9B, false},
      // Decimal sums past 99, and edges of the rule.
      {0x99, 0x01, 0, 0x00, true},
      {0x45, 0x55, 0, 0x00, true},
      {0xA0, 0x00, 0, 0x00, true},
      {0x9A, 0x00, 0, 0x00, true},
      {0xFF, 0xFF, 1, 0x65, true},
      {0x0F, 0x0F, 0, 0x24, false},
  };
  for (const Case& c : cases) {
    u16 sr = u16(c.x ? X | Z : Z);
    EXPECT_EQ(m68k_abcd(sr, c.d, c.s), c.result) << std::hex << c.d << "+" << c.s << "+" << c.x;
    EXPECT_EQ(bool(sr & C), c.carry) << std::hex << c.d << "+" << c.s << "+" << c.x;
    EXPECT_EQ(bool(sr & X), c.carry) << std::hex << c.d << "+" << c.s << "+" << c.x;
  }
  // Every pair of bytes, both X values, every flag.
  for (u32 d = 0; d < 256; ++d)
    for (u32 s = 0; s < 256; ++s)
      for (u32 x = 0; x < 2; ++x)
        for (u16 z : {u16(0), Z}) {
          // A worked example, 0x0F + 0x0F + 0: the low digits sum to 30 > 9, so 6 is added; the
          // binary sum 0x1E is not above 0x99; the result is 0x24 with no carry. Another, 0xFF +
          // 0xFF + 1: 0x1FF + 0x06 + 0x60 = 0x265, masked to 0x65, with the carry.
          const u32 low_digits = (d & 15) + (s & 15) + x;
          const u32 binary = d + s + x;
          const bool carry = binary > 0x99;
          const u32 expect = (binary + (low_digits > 9 ? 0x06 : 0) + (carry ? 0x60 : 0)) & 0xFF;
          // The status word starts with V and N set. The expected value contains no V, and N only
          // from bit 7 of the result, so both must be rewritten.
          u16 sr = u16((x ? X : 0) | z | V | N);
          ASSERT_EQ(m68k_abcd(sr, d, s), expect) << std::hex << d << "+" << s << "+" << x;
          const u16 flags =
              u16((carry ? X | C : 0) | ((expect & 0x80) ? N : 0) | (expect == 0 ? z : 0));
          ASSERT_EQ(sr, flags) << std::hex << d << "+" << s << "+" << x;
        }
}

// DIVU and DIVS are compared with plain division on a 32-bit dividend and a 16-bit divisor. Divide
// by zero, quotient overflow and normal results each have their own expectations.
TEST(ConditionCodes, DivisionAgreesWithWideArithmetic) {
  for (int i = 0; i < 50000; ++i) {
    u32 dn = next_rand();
    u32 src = next_rand() & 0xFFFF;
    // Every third dividend is shifted right at random, and every fifth divisor keeps only its low
    // byte. Without this, nearly all random quotients would overflow 16 bits.
    if (i % 3 == 0) dn >>= (next_rand() % 32);
    if (i % 5 == 0) src &= 0xFF;
    // DIVU
    u16 sr = X | C;
    u32 r = m68k_divu(sr, dn, src);
    if (src == 0) {
      ASSERT_EQ(r, dn);
      ASSERT_EQ(sr, X);
    } else if (dn / src > 0xFFFF) {
      ASSERT_EQ(r, dn);
      ASSERT_EQ(sr, X | N | V);
    } else {
      // The remainder goes in the high word and the quotient in the low word. For example, 100 / 7
      // gives q = 14 and rem = 2, so the register becomes 0x0002000E.
      const u32 q = dn / src, rem = dn % src;
      ASSERT_EQ(r, (rem << 16) | q);
      ASSERT_EQ(sr, u16(X | ((q & 0x8000) ? N : 0) | (q == 0 ? Z : 0)));
    }
    // DIVS: truncation toward zero, remainder with the dividend's sign.
    sr = C;
    r = m68k_divs(sr, dn, src);
    // The dividend is the whole register read as signed. The divisor is the low 16 bits,
    // sign-extended, so 0xFFFF divides by -1.
    const s64 sd = s32(dn), ss = s16(u16(src));
    if (ss == 0) {
      ASSERT_EQ(r, dn);
      ASSERT_EQ(sr, 0);
    } else if (sd / ss > 32767 || sd / ss < -32768) {
      ASSERT_EQ(r, dn);
      ASSERT_EQ(sr, N | V);
    } else {
      // 64-bit C++ division truncates toward zero, and the remainder takes the dividend's sign. So
      // -7 / 2 gives q = -3 and rem = -1, and the register becomes 0xFFFFFFFD.
      const s64 q = sd / ss, rem = sd % ss;
      ASSERT_EQ(r, (u32(rem & 0xFFFF) << 16) | u32(q & 0xFFFF)) << dn << "/" << src;
      ASSERT_EQ(sr, u16(((q & 0x8000) ? N : 0) | ((q & 0xFFFF) == 0 ? Z : 0)));
    }
  }
}

// The processor's definition, one bit at a time.
u32 ref_shift(int op, u32 v, u32 count, int size, u16 sr_in, u16* sr_out) {
  const u32 bits = m68k_size_bits(size);
  const u64 m = m68k_size_mask(size), msb = m68k_size_msb(size);
  u64 val = v & m;
  bool x = sr_in & X, c = false, vflag = false;
  // The loop shifts one bit per step, so counts past the size's width are followed literally. For
  // example, LSL of a byte by 9 or more ends at zero, with the last bit out in C and X.
  for (u32 i = 0; i < count; ++i) {
    switch (op) {
      case kShiftAsl:
      case kShiftLsl: {
        const bool out = val & msb;
        val = (val << 1) & m;
        c = out;
        x = out;
        // ASL sets V if the top bit changes at any step, and V stays set for the rest of the shift
        // even if later steps agree.
        if (op == kShiftAsl && (bool(val & msb) != out)) vflag = true;
        break;
      }
      case kShiftLsr:
      case kShiftAsr: {
        const bool out = val & 1;
        // ASR copies the old sign bit back into the top, and LSR shifts in zero. Both share the
        // step otherwise.
        const u64 sign = (op == kShiftAsr) ? (val & msb) : 0;
        val = (val >> 1) | sign;
        c = out;
        x = out;
        break;
      }
      // The plain rotates leave X as it came in and only report the bit that wrapped in C.
      case kShiftRol: {
        const bool out = val & msb;
        val = ((val << 1) | (out ? 1 : 0)) & m;
        c = out;
        break;
      }
      case kShiftRor: {
        const bool out = val & 1;
        val = (val >> 1) | (out ? msb : 0);
        c = out;
        break;
      }
      // ROXL and ROXR rotate through X, as a ring one bit wider than the size. Each step moves the
      // old X into the vacated end and the bit that left into X and C.
      case kShiftRoxl: {
        const bool out = val & msb;
        val = ((val << 1) | (x ? 1 : 0)) & m;
        c = x = out;
        break;
      }
      default: {  // ROXR
        const bool out = val & 1;
        val = (val >> 1) | (x ? msb : 0);
        c = x = out;
        break;
      }
    }
  }
  // With a zero count, C is cleared for every shift except the extended rotates, which copy X into
  // C. X itself is left unchanged in all cases.
  if (count == 0) c = (op == kShiftRoxl || op == kShiftRoxr) ? x : false;
  u16 f = nz(val, size);
  if (c) f |= C;
  if (vflag) f |= V;
  if (x) f |= X;
  (void)bits;
  *sr_out = f;
  return u32(val);
}

// Op codes 0 to 7 are run through the reference, where any value not named in its switch is
// handled as ROXR. Each op is tried at three sizes, with counts 0 to 63 and 12 values per count.
TEST(ConditionCodes, ShiftsAndRotatesMatchTheBitByBitDefinition) {
  for (int op = 0; op < 8; ++op)
    for (int size = 0; size < 3; ++size)
      for (u32 count = 0; count < 64; ++count)
        for (int i = 0; i < 12; ++i) {
          // The fixed values cover zero, all ones, and 0x80000080. The last has the top bit of
          // both a byte and a long set.
          const u32 v = i == 0 ? 0 : i == 1 ? 0xFFFFFFFF : i == 2 ? 0x80000080 : next_rand();
          for (u16 xin : {u16(0), X}) {
            u16 expect;
            const u32 r = ref_shift(op, v, count, size, xin, &expect);
            // V, C, N and Z all start set, so a routine that leaves any of them unchanged where
            // the reference clears it fails.
            u16 sr = u16(xin | V | C | N | Z);
            ASSERT_EQ(m68k_shift(sr, op, v, count, size), r)
                << "op " << op << " size " << size << " count " << count << " v " << v;
            ASSERT_EQ(sr, expect)
                << "op " << op << " size " << size << " count " << count << " v " << v;
          }
        }
}

}  // namespace
