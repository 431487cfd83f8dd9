// The 68000 condition-code arithmetic, in one place for the interpreter and
// the generated routines. Everything is inline so that a routine that adds
// two registers pays for nothing more than the add and its flag bits.
//
// Sizes are 0 byte, 1 word, 2 long. Operands may carry bits above their size;
// every helper masks them. Results are returned masked to the size; flags are
// written into the SR value passed by reference (only bits 0-4 change).
#pragma once
#include <array>

#include "runtime/common/types.h"

enum : u16 {
  kCcC = 1u << 0,
  kCcV = 1u << 1,
  kCcZ = 1u << 2,
  kCcN = 1u << 3,
  kCcX = 1u << 4,
  kCcNZVC = kCcN | kCcZ | kCcV | kCcC,
  kCcAll = kCcX | kCcNZVC,
};

inline constexpr u32 m68k_size_mask(int size) {
  return size == 0 ? 0xFFu : size == 1 ? 0xFFFFu : 0xFFFFFFFFu;
}
inline constexpr u32 m68k_size_msb(int size) {
  return size == 0 ? 0x80u : size == 1 ? 0x8000u : 0x80000000u;
}
inline constexpr u32 m68k_size_bits(int size) {
  return size == 0 ? 8u : size == 1 ? 16u : 32u;
}
inline constexpr u32 m68k_sign_extend(u32 v, int size) {
  return size == 0 ? u32(s32(s8(u8(v)))) : size == 1 ? u32(s32(s16(u16(v)))) : v;
}

// N and Z of a masked result.
inline u16 m68k_nz_bits(u32 r, int size) {
  u16 f = 0;
  if ((r & m68k_size_mask(size)) == 0) f |= kCcZ;
  if (r & m68k_size_msb(size)) f |= kCcN;
  return f;
}

// MOVE, AND, OR, EOR, NOT, TST, ...: N, Z from the value, V = C = 0, X kept.
inline void m68k_flags_logic(u16& sr, u32 v, int size) {
  sr = u16((sr & ~kCcNZVC) | m68k_nz_bits(v, size));
}

// dst + src = r: X = C = carry out, V = signed overflow.
inline void m68k_flags_add(u16& sr, u32 d, u32 s, u32 r, int size) {
  const u32 msb = m68k_size_msb(size);
  u16 f = m68k_nz_bits(r, size);
  if (((s & d) | (~r & (s | d))) & msb) f |= kCcC | kCcX;
  if ((s ^ r) & (d ^ r) & msb) f |= kCcV;
  sr = u16((sr & ~kCcAll) | f);
}

// dst - src = r: X = C = borrow (dst < src unsigned), V = signed overflow.
inline void m68k_flags_sub(u16& sr, u32 d, u32 s, u32 r, int size) {
  const u32 msb = m68k_size_msb(size);
  u16 f = m68k_nz_bits(r, size);
  if (((s & ~d) | (r & ~d) | (s & r)) & msb) f |= kCcC | kCcX;
  if ((d ^ s) & (d ^ r) & msb) f |= kCcV;
  sr = u16((sr & ~kCcAll) | f);
}

// As a subtraction, X kept.
inline void m68k_flags_cmp(u16& sr, u32 d, u32 s, u32 r, int size) {
  const u16 x = sr & kCcX;
  m68k_flags_sub(sr, d, s, r, size);
  sr = u16((sr & ~kCcX) | x);
}

#if defined(__x86_64__) && defined(__GNUC__)
// On an x86-64 host the add, subtract and compare take N, Z, V and C from
// the host's own flags: the host sets them for the sized operation exactly
// as the 68000 does (its carry of a subtraction is the borrow, its overflow
// the signed one), so one instruction stands for the formulas above.
namespace m68k_host {
enum ArithOp { kAdd, kSub, kCmp };
// The condition codes of the byte LAHF loads from the host's flags (SF in
// bit 7, ZF in bit 6, CF in bit 0): N, Z and C, and with X = C.
inline constexpr auto kNzcOfLahf = [] {
  std::array<u8, 256> t{};
  for (u32 i = 0; i < 256; ++i) t[i] = u8((i >> 7 & 1) << 3 | (i >> 6 & 1) << 2 | (i & 1));
  return t;
}();
inline constexpr auto kXnzcOfLahf = [] {
  std::array<u8, 256> t{};
  for (u32 i = 0; i < 256; ++i) t[i] = u8(kNzcOfLahf[i] | (i & 1) << 4);
  return t;
}();
// The sized operation on d and s; returns the masked result (d for kCmp)
// and leaves the host's flags in *host: the LAHF byte in bits 8-15, the
// overflow flag in bit 0.
template <ArithOp op>
inline u32 arith(u32 d, u32 s, int size, u32* host) {
#define QVL_HOST_ARITH(T, SUFFIX)                                                        \
  {                                                                                      \
    T a = T(d);                                                                          \
    const T b = T(s);                                                                    \
    u32 f;                                                                               \
    if constexpr (op == kAdd)                                                            \
      asm("add" SUFFIX " %[b], %[a]\n\tlahf\n\tseto %%al"                                \
          : [a] "+r"(a), "=&a"(f) : [b] "ri"(b) : "cc");                                 \
    else if constexpr (op == kSub)                                                       \
      asm("sub" SUFFIX " %[b], %[a]\n\tlahf\n\tseto %%al"                                \
          : [a] "+r"(a), "=&a"(f) : [b] "ri"(b) : "cc");                                 \
    else                                                                                 \
      asm("cmp" SUFFIX " %[b], %[a]\n\tlahf\n\tseto %%al"                                \
          : "=&a"(f) : [a] "r"(a), [b] "ri"(b) : "cc");                                  \
    *host = f;                                                                           \
    return a;                                                                            \
  }
  if (size == 0) QVL_HOST_ARITH(u8, "b")
  if (size == 1) QVL_HOST_ARITH(u16, "w")
  QVL_HOST_ARITH(u32, "l")
#undef QVL_HOST_ARITH
}
// X, N, Z, V, C (or N, Z, V, C) of those host flags.
inline u16 xnzvc(u32 host) { return u16(kXnzcOfLahf[(host >> 8) & 0xFF] | (host & 1) << 1); }
inline u16 nzvc(u32 host) { return u16(kNzcOfLahf[(host >> 8) & 0xFF] | (host & 1) << 1); }
}  // namespace m68k_host

inline u32 m68k_add(u16& sr, u32 d, u32 s, int size) {
  u32 host;
  const u32 r = m68k_host::arith<m68k_host::kAdd>(d, s, size, &host);
  sr = u16((sr & ~kCcAll) | m68k_host::xnzvc(host));
  return r;
}

inline u32 m68k_sub(u16& sr, u32 d, u32 s, int size) {
  u32 host;
  const u32 r = m68k_host::arith<m68k_host::kSub>(d, s, size, &host);
  sr = u16((sr & ~kCcAll) | m68k_host::xnzvc(host));
  return r;
}

inline void m68k_cmp(u16& sr, u32 d, u32 s, int size) {
  u32 host;
  m68k_host::arith<m68k_host::kCmp>(d, s, size, &host);
  sr = u16((sr & ~kCcNZVC) | m68k_host::nzvc(host));
}
#else
inline u32 m68k_add(u16& sr, u32 d, u32 s, int size) {
  const u32 m = m68k_size_mask(size);
  d &= m;
  s &= m;
  const u32 r = (d + s) & m;
  m68k_flags_add(sr, d, s, r, size);
  return r;
}

inline u32 m68k_sub(u16& sr, u32 d, u32 s, int size) {
  const u32 m = m68k_size_mask(size);
  d &= m;
  s &= m;
  const u32 r = (d - s) & m;
  m68k_flags_sub(sr, d, s, r, size);
  return r;
}

inline void m68k_cmp(u16& sr, u32 d, u32 s, int size) {
  const u32 m = m68k_size_mask(size);
  d &= m;
  s &= m;
  m68k_flags_cmp(sr, d, s, (d - s) & m, size);
}
#endif

inline u32 m68k_neg(u16& sr, u32 v, int size) { return m68k_sub(sr, 0, v, size); }

// ADDX/SUBX/NEGX share the rule that Z is only ever cleared, so that a chain
// of extended operations reports zero only when every part was zero.
inline u32 m68k_addx(u16& sr, u32 d, u32 s, int size) {
  const u32 m = m68k_size_mask(size), msb = m68k_size_msb(size);
  d &= m;
  s &= m;
  const u32 x = (sr & kCcX) ? 1u : 0u;
  const u64 wide = u64(d) + s + x;
  const u32 r = u32(wide) & m;
  u16 f = sr & kCcZ;
  if (r) f = 0;
  if (r & msb) f |= kCcN;
  if (wide > m) f |= kCcC | kCcX;
  if (~(d ^ s) & (d ^ r) & msb) f |= kCcV;
  sr = u16((sr & ~kCcAll) | f);
  return r;
}

inline u32 m68k_subx(u16& sr, u32 d, u32 s, int size) {
  const u32 m = m68k_size_mask(size), msb = m68k_size_msb(size);
  d &= m;
  s &= m;
  const u32 x = (sr & kCcX) ? 1u : 0u;
  const u32 r = (d - s - x) & m;
  u16 f = sr & kCcZ;
  if (r) f = 0;
  if (r & msb) f |= kCcN;
  if (u64(s) + x > u64(d)) f |= kCcC | kCcX;
  if ((d ^ s) & (d ^ r) & msb) f |= kCcV;
  sr = u16((sr & ~kCcAll) | f);
  return r;
}

inline u32 m68k_negx(u16& sr, u32 v, int size) {
  const u32 m = m68k_size_mask(size), msb = m68k_size_msb(size);
  v &= m;
  const u32 x = (sr & kCcX) ? 1u : 0u;
  const u32 r = (0u - v - x) & m;
  u16 f = sr & kCcZ;
  if (r) f = 0;
  if (r & msb) f |= kCcN;
  if (v != 0 || x) f |= kCcC | kCcX;
  if (v & r & msb) f |= kCcV;
  sr = u16((sr & ~kCcAll) | f);
  return r;
}

// MULU/MULS: 16 x 16 -> 32 of the low words.
inline u32 m68k_mulu(u16& sr, u32 dn, u32 src) {
  const u32 r = (dn & 0xFFFF) * (src & 0xFFFF);
  m68k_flags_logic(sr, r, 2);
  return r;
}
inline u32 m68k_muls(u16& sr, u32 dn, u32 src) {
  const u32 r = u32(s32(s16(u16(dn))) * s32(s16(u16(src))));
  m68k_flags_logic(sr, r, 2);
  return r;
}

// DIVU/DIVS: returns the new Dn. A zero divisor or an overflowing quotient
// leaves Dn as it was; no exception is raised for either.
inline u32 m68k_divu(u16& sr, u32 dn, u32 src) {
  const u32 divisor = src & 0xFFFF;
  sr = u16(sr & ~kCcC);
  if (divisor == 0) {
    sr = u16(sr & ~kCcNZVC);
    return dn;
  }
  if ((dn >> 16) >= divisor) {
    sr = u16((sr & ~kCcNZVC) | kCcN | kCcV);
    return dn;
  }
  const u32 q = dn / divisor, r = dn % divisor;
  u16 f = 0;
  if (q & 0x8000) f |= kCcN;
  if (q == 0) f |= kCcZ;
  sr = u16((sr & ~kCcNZVC) | f);
  return (r << 16) | (q & 0xFFFF);
}

inline u32 m68k_divs(u16& sr, u32 dn, u32 src) {
  const s32 divisor = s16(u16(src));
  const s32 dividend = s32(dn);
  sr = u16(sr & ~kCcC);
  if (divisor == 0) {
    sr = u16(sr & ~kCcNZVC);
    return dn;
  }
  const bool neg_divisor = divisor < 0, neg_dividend = dividend < 0;
  const u32 mdivisor = neg_divisor ? u32(-divisor) : u32(divisor);
  const u32 mdividend = neg_dividend ? 0u - u32(dividend) : u32(dividend);
  const u32 q = mdividend / mdivisor, r = mdividend % mdivisor;
  const bool differ = neg_divisor != neg_dividend;
  if ((mdividend >> 16) > mdivisor || q > (differ ? 0x8000u : 0x7FFFu)) {
    sr = u16((sr & ~kCcNZVC) | kCcN | kCcV);
    return dn;
  }
  const u32 sq = differ ? 0u - q : q;
  const u32 sr_rem = neg_dividend ? 0u - r : r;
  u16 f = 0;
  if (sq & 0x8000) f |= kCcN;
  if ((sq & 0xFFFF) == 0) f |= kCcZ;
  sr = u16((sr & ~kCcNZVC) | f);
  return ((sr_rem & 0xFFFF) << 16) | (sq & 0xFFFF);
}

// Decimal add/subtract of two packed bytes with X. V = 0, N = bit 7, Z only
// cleared, X = C = the decimal carry or borrow.
inline void m68k_bcd_flags(u16& sr, u32 r, bool carry) {
  u16 f = sr & kCcZ;
  if (r) f = 0;
  if (r & 0x80) f |= kCcN;
  if (carry) f |= kCcC | kCcX;
  sr = u16((sr & ~kCcAll) | f);
}

// Both work as the processor does on any byte, decimal or not: the binary
// sum or difference is adjusted by 6 when the low digit carried past 9 or
// borrowed, the adjustment reaching into the high digit, and by $60 when
// the binary sum left 0..$99 or the difference went below 0; that last step
// is the carry. The $60 step looks at the binary value, not the adjusted
// one: $4A + $4A + X gives $9B with no carry.
inline u8 m68k_abcd(u16& sr, u32 d, u32 s) {
  const s32 x = (sr & kCcX) ? 1 : 0;
  d &= 0xFF;
  s &= 0xFF;
  const s32 bin = s32(d) + s32(s) + x;
  s32 r = bin;
  if (s32(d & 0xF) + s32(s & 0xF) + x > 9) r += 6;
  const bool carry = bin > 0x99;
  if (carry) r += 0x60;
  m68k_bcd_flags(sr, u32(r) & 0xFF, carry);
  return u8(r);
}

inline u8 m68k_sbcd(u16& sr, u32 d, u32 s) {
  const s32 x = (sr & kCcX) ? 1 : 0;
  d &= 0xFF;
  s &= 0xFF;
  const s32 bin = s32(d) - s32(s) - x;
  s32 r = bin;
  if (s32(d & 0xF) - s32(s & 0xF) - x < 0) r -= 6;
  if (bin < 0) r -= 0x60;
  const bool borrow = r < 0;
  m68k_bcd_flags(sr, u32(r) & 0xFF, borrow);
  return u8(r);
}

inline u8 m68k_nbcd(u16& sr, u32 v) { return m68k_sbcd(sr, 0, v); }

// Shift and rotate operations.
enum M68kShiftOp : int {
  kShiftAsl,
  kShiftAsr,
  kShiftLsl,
  kShiftLsr,
  kShiftRoxl,
  kShiftRoxr,
  kShiftRol,
  kShiftRor,
};

// One shift or rotate of v by count (an immediate 1-8, or a data register's
// value modulo 64). A zero count can only come from a register.
inline u32 m68k_shift(u16& sr, int op, u32 v, u32 count, int size) {
  const u32 bits = m68k_size_bits(size);
  const u64 mask = m68k_size_mask(size);
  const u64 msb = m68k_size_msb(size);
  const u64 val = v & mask;
  const u16 x_in = sr & kCcX;
  if (count == 0) {
    u16 f = m68k_nz_bits(u32(val), size) | x_in;
    if ((op == kShiftRoxl || op == kShiftRoxr) && x_in) f |= kCcC;
    sr = u16((sr & ~kCcAll) | f);
    return u32(val);
  }
  u64 r = 0;
  bool c = false, vflag = false, keep_x = false;
  switch (op) {
    case kShiftLsl:
    case kShiftAsl:
      if (count < bits) {
        r = (val << count) & mask;
        c = (val >> (bits - count)) & 1;
      } else {
        r = 0;
        c = count == bits ? (val & 1) : false;
      }
      if (op == kShiftAsl) {
        if (count < bits) {
          const u64 top = ((u64(1) << (count + 1)) - 1) << (bits - count - 1);
          const u64 t = val & top;
          vflag = t != 0 && t != top;
        } else {
          vflag = val != 0;
        }
      }
      break;
    case kShiftLsr:
      if (count < bits) {
        r = val >> count;
        c = (val >> (count - 1)) & 1;
      } else {
        r = 0;
        c = count == bits ? (val & msb) != 0 : false;
      }
      break;
    case kShiftAsr: {
      const bool neg = (val & msb) != 0;
      if (count < bits) {
        u64 sext = neg ? (val | ~mask) : val;
        r = u64(s64(sext) >> count) & mask;
        c = (val >> (count - 1)) & 1;
      } else {
        r = neg ? mask : 0;
        c = neg;
      }
      break;
    }
    case kShiftRol: {
      const u32 n = count % bits;
      r = n ? (((val << n) | (val >> (bits - n))) & mask) : val;
      c = r & 1;
      keep_x = true;
      break;
    }
    case kShiftRor: {
      const u32 n = count % bits;
      r = n ? (((val >> n) | (val << (bits - n))) & mask) : val;
      c = (r & msb) != 0;
      keep_x = true;
      break;
    }
    case kShiftRoxl:
    case kShiftRoxr: {
      const u32 width = bits + 1;
      const u64 wmask = (u64(1) << width) - 1;
      u64 ext = val | (u64(x_in ? 1 : 0) << bits);
      u32 n = count % width;
      if (op == kShiftRoxr && n) n = width - n;
      if (n) ext = ((ext << n) | (ext >> (width - n))) & wmask;
      r = ext & mask;
      c = (ext >> bits) & 1;
      break;
    }
    default:
      r = val;
      break;
  }
  u16 f = m68k_nz_bits(u32(r), size);
  if (c) f |= kCcC;
  if (vflag) f |= kCcV;
  if (keep_x)
    f |= x_in;
  else if (c)
    f |= kCcX;
  sr = u16((sr & ~kCcAll) | f);
  return u32(r);
}

// The sixteen conditions of Bcc, DBcc and Scc.
inline bool m68k_cc_true(u16 sr, int cc) {
  const bool c = sr & kCcC, v = sr & kCcV, z = sr & kCcZ, n = sr & kCcN;
  switch (cc & 15) {
    case 0: return true;
    case 1: return false;
    case 2: return !c && !z;
    case 3: return c || z;
    case 4: return !c;
    case 5: return c;
    case 6: return !z;
    case 7: return z;
    case 8: return !v;
    case 9: return v;
    case 10: return !n;
    case 11: return n;
    case 12: return n == v;
    case 13: return n != v;
    case 14: return !z && n == v;
    default: return z || n != v;
  }
}
