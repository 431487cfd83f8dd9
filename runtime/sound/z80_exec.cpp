// Z80 instruction execution: one switch per opcode space with a cycle table
// in front. Flags are computed in architectural order and reversed into the
// stored F (see z80_state.h).
#include <array>
#include <cstdio>

#include "runtime/sound/z80.h"
#include "runtime/sound/z80_ops.h"

using namespace z80ops;

namespace {

// ---------------------------------------------------------------- cycle tables

// Unprefixed opcodes; conditional forms at their not-taken count, prefixes 0.
constexpr u8 kMainCycles[256] = {
    4, 10, 7, 6, 4, 4, 7, 4, 4, 11, 7, 6, 4, 4, 7, 4,         // 00
    8, 10, 7, 6, 4, 4, 7, 4, 12, 11, 7, 6, 4, 4, 7, 4,        // 10
    7, 10, 16, 6, 4, 4, 7, 4, 7, 11, 16, 6, 4, 4, 7, 4,       // 20
    7, 10, 13, 6, 11, 11, 10, 4, 7, 11, 13, 6, 4, 4, 7, 4,    // 30
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 40
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 50
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 60
    7, 7, 7, 7, 7, 7, 4, 7, 4, 4, 4, 4, 4, 4, 7, 4,           // 70
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 80
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // 90
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // A0
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,           // B0
    5, 10, 10, 10, 10, 11, 7, 11, 5, 10, 10, 0, 10, 17, 7, 11,  // C0
    5, 10, 10, 11, 10, 11, 7, 11, 5, 4, 10, 11, 10, 0, 7, 11,   // D0
    5, 10, 10, 19, 10, 11, 7, 11, 5, 4, 10, 4, 10, 0, 7, 11,    // E0
    5, 10, 10, 4, 10, 11, 7, 11, 5, 6, 10, 4, 10, 0, 7, 11,     // F0
};

// Every ED opcode starts at 8 T, undefined ones included. The loop then fills the $40-$7F rows
// column by column from the low three bits, and the specific lines below override single opcodes.
constexpr std::array<u8, 256> make_ed_cycles() {
  std::array<u8, 256> t{};
  for (auto& v : t) v = 8;
  for (int r = 0; r < 8; ++r) {
    int base = 0x40 + r * 8;
    t[base + 0] = 12;  // IN r,(C) / IN (C)
    t[base + 1] = 12;  // OUT (C),r / OUT (C),0
    t[base + 2] = 15;  // SBC HL,rr / ADC HL,rr
    t[base + 3] = 20;  // LD (nn),rr / LD rr,(nn)
    t[base + 4] = 8;   // NEG
    t[base + 5] = 14;  // RETN / RETI
  }
  for (int op : {0x46, 0x56, 0x5E, 0x66, 0x76, 0x7E}) t[op] = 8;
  for (int op : {0x47, 0x4F, 0x57, 0x5F}) t[op] = 9;
  t[0x67] = 18;
  t[0x6F] = 18;
  // Covers the sixteen block opcodes $A0-$A3, $A8-$AB, $B0-$B3 and $B8-$BB at 16 T. A repeating
  // form gets 5 more from repeat_block on each pass that rewinds, so it costs 21 per pass and 16
  // on the last.
  for (int row : {0xA0, 0xB0})
    for (int k = 0; k < 4; ++k) {
      t[row + k] = 16;
      t[row + 8 + k] = 16;
    }
  return t;
}
constexpr std::array<u8, 256> kEdCycles = make_ed_cycles();

// DD/FD: whole count of each IX/IY form, prefix included; 4 for an opcode the
// prefix does not change; $CB 0 (the DD CB executor charges).
constexpr std::array<u8, 256> make_ddfd_cycles() {
  std::array<u8, 256> t{};
  for (auto& v : t) v = 4;
  t[0xCB] = 0;
  // The main table charges 0 for the DD/FD byte and z80_core_exec_ddfd charges this whole count.
  // For example DD 21 nn costs 0 + 14, and DD 00 costs 4 here plus 4 from the unprefixed table.
  for (int op : {0x09, 0x19, 0x29, 0x39}) t[op] = 15;
  t[0x21] = 14;
  t[0x22] = 20;
  t[0x2A] = 20;
  t[0x23] = 10;
  t[0x2B] = 10;
  for (int op : {0x24, 0x25, 0x2C, 0x2D}) t[op] = 8;
  t[0x26] = 11;
  t[0x2E] = 11;
  t[0x34] = 23;
  t[0x35] = 23;
  t[0x36] = 19;
  for (int op : {0x44, 0x45, 0x4C, 0x4D, 0x54, 0x55, 0x5C, 0x5D, 0x60, 0x61, 0x62, 0x63, 0x64,
                 0x65, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F, 0x7C, 0x7D})
    t[op] = 8;
  for (int op : {0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x7E}) t[op] = 19;
  for (int op : {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77}) t[op] = 19;
  // k walks the eight ALU rows: $84/$85/$86, $8C/$8D/$8E, and so on up to $BC/$BD/$BE, for IXH,
  // IXL and (IX+d).
  for (int k = 0; k < 8; ++k) {
    t[0x84 + k * 8] = 8;
    t[0x85 + k * 8] = 8;
    t[0x86 + k * 8] = 19;
  }
  t[0xE1] = 14;
  t[0xE5] = 15;
  t[0xE3] = 23;
  t[0xE9] = 8;
  t[0xF9] = 10;
  return t;
}
constexpr std::array<u8, 256> kDdfdCycles = make_ddfd_cycles();

// ---------------------------------------------------------------- flag helpers

inline u8 szyx(u8 v) {
  // In architectural order S, Y and X sit at bits 7, 5 and 3, so they are copied straight from the
  // result. Z is set only for zero.
  return static_cast<u8>((v & (kFS | kFY | kFX)) | (v == 0 ? kFZ : 0));
}
inline u8 parity_flag(u8 v) {
  // P/V is set for an even count of one bits: $03 has two, so it sets P/V, and $07 has three, so
  // it leaves P/V clear.
  return static_cast<u8>((__builtin_popcount(v) & 1) ? 0 : kFPV);
}
inline u8 szyxp(u8 v) { return static_cast<u8>(szyx(v) | parity_flag(v)); }

// The one 8-bit adder: a + b + cin with S, Z, Y, H, X, overflow and carry.
inline u8 adder(u8 a, u8 b, unsigned cin, u8& f) {
  // cin must be 0 or 1, so sum is at most 511 and sum >> 8 is the carry bit alone.
  unsigned sum = static_cast<unsigned>(a) + b + cin;
  u8 r = static_cast<u8>(sum);
  // H is the carry into bit 4, taken from a ^ b ^ r. Overflow is bit 7 of ((a ^ ~b) & (a ^ r)),
  // set when both operands share a sign the result lacks, and moved down to P/V. For example $7F +
  // $01 = $80 sets H and P/V but not C.
  f = static_cast<u8>(szyx(r) | ((a ^ b ^ r) & kFH) |
                      ((((a ^ ~b) & (a ^ r)) >> 5) & kFPV) | (sum >> 8));
  return r;
}
// Subtraction through the adder: complement, then invert carry and half
// carry to read as borrows.
inline u8 subtractor(u8 a, u8 b, unsigned borrow_in, u8& f) {
  // a - b - borrow equals a + ~b + (1 - borrow). For example 5 - 3 gives 5 + $FC + 1 = $102, whose
  // adder carry 1 is inverted to C = 0, meaning no borrow.
  u8 r = adder(a, static_cast<u8>(~b), borrow_in ^ 1u, f);
  f = static_cast<u8>((f ^ (kFC | kFH)) | kFN);
  return r;
}

// The stored F is bit-reversed, so carry, bit 0 in architectural order, is its bit 7. The result
// is 0 or 1, ready to feed the adder.
inline unsigned carry(const Z80State* z) { return z->f >> 7; }

inline void alu(Z80State* z, unsigned kind, u8 v) {
  u8 f;
  u8 a = z->a;
  // kind is bits 3-5 of the opcode: ADD ADC SUB SBC AND XOR OR CP. AND sets H, while XOR and OR
  // leave H, N and C clear.
  switch (kind) {
    case 0:  // ADD
      z->a = adder(a, v, 0, f);
      break;
    case 1:  // ADC
      z->a = adder(a, v, carry(z), f);
      break;
    case 2:  // SUB
      z->a = subtractor(a, v, 0, f);
      break;
    case 3:  // SBC
      z->a = subtractor(a, v, carry(z), f);
      break;
    case 4:  // AND
      z->a = static_cast<u8>(a & v);
      f = static_cast<u8>(szyxp(z->a) | kFH);
      break;
    case 5:  // XOR
      z->a = static_cast<u8>(a ^ v);
      f = szyxp(z->a);
      break;
    case 6:  // OR
      z->a = static_cast<u8>(a | v);
      f = szyxp(z->a);
      break;
    default:  // CP: bits 5 and 3 come from the operand
      // CP keeps A and discards the difference, using only its flags.
      subtractor(a, v, 0, f);
      f = static_cast<u8>((f & ~(kFY | kFX)) | (v & (kFY | kFX)));
      break;
  }
  set_f(z, f);
}

inline u8 inc8(Z80State* z, u8 v) {
  u8 f;
  u8 r = adder(v, 1, 0, f);
  // The adder's carry is replaced by the old C, so INC keeps carry and clears N.
  set_f(z, static_cast<u8>((f & ~kFC) | (get_f(z) & kFC)));
  return r;
}
inline u8 dec8(Z80State* z, u8 v) {
  u8 f;
  // v + $FE + 1 is v - 1. For example v = $10 gives $0F with an adder half carry of 0, which the
  // flip below turns into H = 1 (borrow from bit 4). v = $80 gives $7F and sets P/V.
  u8 r = adder(v, 0xFE, 1, f);
  f = static_cast<u8>(((f ^ kFH) & ~kFC) | kFN | (get_f(z) & kFC));
  set_f(z, f);
  return r;
}

// 16-bit sums as two adder passes; the flags of the high pass are returned.
inline u16 add16(u16 x, u16 y, unsigned cin, u8& fhi) {
  u8 flo;
  u8 lo = adder(static_cast<u8>(x), static_cast<u8>(y), cin, flo);
  // The low pass's carry feeds the high pass, so H, overflow, S, Y and X describe bits 11 and 15
  // of the 16-bit sum. Z describes only the high byte, which is why adc_hl and sbc_hl recompute
  // it.
  u8 hi = adder(static_cast<u8>(x >> 8), static_cast<u8>(y >> 8), flo & kFC, fhi);
  return static_cast<u16>(lo | (hi << 8));
}

inline u16 add_hl_like(Z80State* z, u16 x, u16 y) {
  u8 fh;
  u16 r = add16(x, y, 0, fh);
  u8 old = get_f(z);
  // S, Z and P/V keep their values. Y, H, X and C come from the high byte, and N ends clear
  // because it is in neither mask. IX and IY adds use this too.
  set_f(z, static_cast<u8>((old & (kFS | kFZ | kFPV)) | (fh & (kFY | kFH | kFX | kFC))));
  z->wz = static_cast<u16>(x + 1);
  return r;
}
inline u16 adc_hl(Z80State* z, u16 x, u16 y) {
  u8 fh;
  u16 r = add16(x, y, carry(z), fh);
  // Z is rebuilt from all 16 bits of the result. The high-byte overflow stands as the 16-bit P/V.
  set_f(z, static_cast<u8>((fh & ~kFZ) | (r == 0 ? kFZ : 0)));
  z->wz = static_cast<u16>(x + 1);
  return r;
}
inline u16 sbc_hl(Z80State* z, u16 x, u16 y) {
  u8 fh;
  // Same complement trick as subtractor. For example HL = 0, BC = 1 with C clear gives 0 + $FFFE +
  // 1 = $FFFF with no adder carry, which inverts to C = 1.
  u16 r = add16(x, static_cast<u16>(~y), carry(z) ^ 1u, fh);
  fh = static_cast<u8>(((fh ^ (kFC | kFH)) | kFN) & ~kFZ);
  set_f(z, static_cast<u8>(fh | (r == 0 ? kFZ : 0)));
  z->wz = static_cast<u16>(x + 1);
  return r;
}

// CB-space rotates and shifts; kind is bits 3-5 of the opcode.
inline u8 shift_op(Z80State* z, unsigned kind, u8 v) {
  unsigned out;
  u8 r;
  switch (kind) {
    case 0:  // RLC
      out = v >> 7;
      r = static_cast<u8>((v << 1) | out);
      break;
    case 1:  // RRC
      out = v & 1u;
      r = static_cast<u8>((v >> 1) | (out << 7));
      break;
    case 2:  // RL
      out = v >> 7;
      // The old carry is read before set_f replaces it below, so RL and RR rotate through the
      // previous C.
      r = static_cast<u8>((v << 1) | carry(z));
      break;
    case 3:  // RR
      out = v & 1u;
      r = static_cast<u8>((v >> 1) | (carry(z) << 7));
      break;
    case 4:  // SLA
      out = v >> 7;
      r = static_cast<u8>(v << 1);
      break;
    case 5:  // SRA
      out = v & 1u;
      r = static_cast<u8>((v >> 1) | (v & 0x80u));
      break;
    // Unlike SLA, bit 0 of the result is 1: $80 gives $01 with C set.
    case 6:  // SLL: shifts left and sets bit 0
      out = v >> 7;
      r = static_cast<u8>((v << 1) | 1u);
      break;
    default:  // SRL
      out = v & 1u;
      r = static_cast<u8>(v >> 1);
      break;
  }
  // The bit shifted out becomes C. H and N end clear, and P/V is parity.
  set_f(z, static_cast<u8>(szyxp(r) | out));
  return r;
}

// BIT n: xy is the byte whose bits 5 and 3 show up in F.
inline void bit_op(Z80State* z, unsigned n, u8 v, u8 xy) {
  // Z and P/V are both set when the tested bit is clear. S can be set only for n = 7, since bit &
  // kFS is nonzero only when bit is $80. C keeps its value, H is set and N cleared.
  u8 bit = static_cast<u8>(v & (1u << n));
  u8 f = static_cast<u8>((get_f(z) & kFC) | kFH | (xy & (kFY | kFX)) |
                         (bit ? 0 : (kFZ | kFPV)) | (bit & kFS));
  set_f(z, f);
}

// Register operand by its 3-bit code (6, the memory operand, is the caller's).
inline u8 get_r(const Z80State* z, unsigned code) {
  switch (code) {
    case 0: return z->b;
    case 1: return z->c;
    case 2: return z->d;
    case 3: return z->e;
    case 4: return z->h;
    case 5: return z->l;
    default: return z->a;
  }
}
// Code 6 falls to the default and writes A, so every caller skips it for the memory operand (see
// the checks at the IN and DD CB paths).
inline void set_r(Z80State* z, unsigned code, u8 v) {
  switch (code) {
    case 0: z->b = v; break;
    case 1: z->c = v; break;
    case 2: z->d = v; break;
    case 3: z->e = v; break;
    case 4: z->h = v; break;
    case 5: z->l = v; break;
    default: z->a = v; break;
  }
}

inline u16 bc(const Z80State* z) { return static_cast<u16>((z->b << 8) | z->c); }
inline u16 de(const Z80State* z) { return static_cast<u16>((z->d << 8) | z->e); }
inline u16 hl(const Z80State* z) { return static_cast<u16>((z->h << 8) | z->l); }
inline void set_bc(Z80State* z, u16 v) {
  z->b = static_cast<u8>(v >> 8);
  z->c = static_cast<u8>(v);
}
inline void set_de(Z80State* z, u16 v) {
  z->d = static_cast<u8>(v >> 8);
  z->e = static_cast<u8>(v);
}
inline void set_hl(Z80State* z, u16 v) {
  z->h = static_cast<u8>(v >> 8);
  z->l = static_cast<u8>(v);
}

// Condition codes 0-7: NZ Z NC C PO PE P M, tested on the stored F.
inline bool cond(const Z80State* z, unsigned cc) {
  // cc >> 1 picks the flag (Z, C, P/V, S) and an odd cc asks for it set. For example cc 5 (PE) is
  // true when P/V is set, and cc 6 (P) when S is clear.
  static constexpr u8 kMask[4] = {kRZ, kRC, kRPV, kRS};
  bool set = (z->f & kMask[cc >> 1]) != 0;
  return (cc & 1) ? set : !set;
}

// Conditional relative jump (JR cc, DJNZ): 5 more cycles when taken.
inline void jr(Z80State* z, bool taken) {
  // The displacement is fetched even when not taken, so PC always skips it. It is added to the PC
  // already past it, so e = $FE lands back on the jump's own opcode.
  s8 e = static_cast<s8>(fetch(z));
  if (taken) {
    z->pc = static_cast<u16>(z->pc + e);
    z->wz = z->pc;
    z->cycles += 5;
  }
}

inline void daa(Z80State* z) {
  u8 f = get_f(z);
  u8 a = z->a;
  u8 corr = 0;
  u8 c = f & kFC;
  // A low-nibble correction of $06 is needed after a half carry or a nibble above 9, and a high
  // one of $60 after a carry or A above $99, which also forces C.
  if ((f & kFH) || (a & 0x0F) > 9) corr |= 0x06;
  if (c || a > 0x99) {
    corr |= 0x60;
    c = kFC;
  }
  u8 h;
  u8 r;
  if (f & kFN) {
    // After a subtraction H stays set only if it was set and the low nibble is below 6. After an
    // addition H is the low-nibble overflow. For example A = $9A, no flags: corr $66, result $00
    // with C, Z and H set.
    h = ((f & kFH) && (a & 0x0F) < 6) ? kFH : 0;
    r = static_cast<u8>(a - corr);
  } else {
    h = ((a & 0x0F) > 9) ? kFH : 0;
    r = static_cast<u8>(a + corr);
  }
  z->a = r;
  set_f(z, static_cast<u8>(szyxp(r) | h | (f & kFN) | c));
}

inline u8 index_hi(const u16* ix) { return static_cast<u8>(*ix >> 8); }
inline u8 index_lo(const u16* ix) { return static_cast<u8>(*ix); }
inline void set_index_hi(u16* ix, u8 v) { *ix = static_cast<u16>((*ix & 0x00FFu) | (v << 8)); }
inline void set_index_lo(u16* ix, u8 v) { *ix = static_cast<u16>((*ix & 0xFF00u) | v); }

// Reads d at PC and forms the effective address; WZ follows it.
inline u16 index_addr(Z80State* z, const u16* ix) {
  // d is signed: IX = $1000 with d = $80 addresses $0F80. The fetch moves PC past d, so any
  // immediate byte comes after it.
  s8 d = static_cast<s8>(fetch(z));
  u16 a = static_cast<u16>(*ix + d);
  z->wz = a;
  return a;
}

// Block-instruction flag updates (architectural order, old F given).
inline void ld_block_flags(Z80State* z, u8 v) {
  // n is A plus the byte copied. X is n's bit 3 and Y is n's bit 1 moved to bit 5. P/V reads BC
  // after the caller has decremented it, so it is clear on the last byte. H and N end clear. For
  // example A = $10, v = $22: n = $32 sets Y, not X.
  u8 n = static_cast<u8>(z->a + v);
  u8 f = static_cast<u8>((get_f(z) & (kFS | kFZ | kFC)) | (n & kFX) | ((n & 0x02) << 4) |
                         (bc(z) ? kFPV : 0));
  set_f(z, f);
}
inline bool cp_block_flags(Z80State* z, u8 v) {
  u8 r = static_cast<u8>(z->a - v);
  u8 h = static_cast<u8>((z->a ^ v ^ r) & kFH);
  // k is the difference less the half borrow; its bits 1 and 3 give Y and X. C keeps its value and
  // P/V again reads the already decremented BC.
  u8 k = static_cast<u8>(r - (h ? 1 : 0));
  u8 f = static_cast<u8>((get_f(z) & kFC) | kFN | (r & kFS) | (r == 0 ? kFZ : 0) | h | (k & kFX) |
                         ((k & 0x02) << 4) | (bc(z) ? kFPV : 0));
  set_f(z, f);
  return r == 0;
}
inline void io_block_flags(Z80State* z) {
  // Only Z and N change; every other bit keeps its value.
  z->f = static_cast<u8>((z->f & ~(kRZ | kRN)) | kRN | (z->b == 0 ? kRZ : 0));
}

inline void repeat_block(Z80State* z) {
  // PC goes back to the ED byte, so the next z80_core_step refetches the instruction. An interrupt
  // can therefore be accepted between passes, and each rewinding pass costs 5 more T.
  z->pc = static_cast<u16>(z->pc - 2);
  z->cycles += 5;
}

}  // namespace

// ---------------------------------------------------------------- unprefixed

// Eight cases of one row: the register operand in the low three bits.
#define Z80_ROW_SRC(base, STMT)                              \
  case base + 0: { u8 src = z->b; STMT; } break;              \
  case base + 1: { u8 src = z->c; STMT; } break;              \
  case base + 2: { u8 src = z->d; STMT; } break;              \
  case base + 3: { u8 src = z->e; STMT; } break;              \
  case base + 4: { u8 src = z->h; STMT; } break;              \
  case base + 5: { u8 src = z->l; STMT; } break;              \
  case base + 6: { u8 src = rd(z, hl(z)); STMT; } break;      \
  case base + 7: { u8 src = z->a; STMT; } break;

void z80_core_exec(Z80State* z, u8 op) {
  // The table count is charged first, then R, then any operand fetches. The prefix opcodes cost 0
  // here and their executors charge.
  z->cycles += kMainCycles[op];
  r_advance(z);
  switch (op) {
    case 0x00: break;  // NOP
    case 0x01: set_bc(z, fetch16(z)); break;
    case 0x11: set_de(z, fetch16(z)); break;
    case 0x21: set_hl(z, fetch16(z)); break;
    case 0x31: z->sp = fetch16(z); break;

    case 0x02:
      wr(z, bc(z), z->a);
      // WZ high is A and low is (C + 1) without carry: A = $12, BC = $40FF gives $1200.
      z->wz = static_cast<u16>((z->a << 8) | ((z->c + 1) & 0xFF));
      break;
    case 0x12:
      wr(z, de(z), z->a);
      z->wz = static_cast<u16>((z->a << 8) | ((z->e + 1) & 0xFF));
      break;
    case 0x0A:
      z->a = rd(z, bc(z));
      z->wz = static_cast<u16>(bc(z) + 1);
      break;
    case 0x1A:
      z->a = rd(z, de(z));
      z->wz = static_cast<u16>(de(z) + 1);
      break;
    case 0x22: {
      u16 nn = fetch16(z);
      wr16(z, nn, hl(z));
      z->wz = static_cast<u16>(nn + 1);
      break;
    }
    case 0x2A: {
      u16 nn = fetch16(z);
      set_hl(z, rd16(z, nn));
      z->wz = static_cast<u16>(nn + 1);
      break;
    }
    case 0x32: {
      u16 nn = fetch16(z);
      wr(z, nn, z->a);
      z->wz = static_cast<u16>((z->a << 8) | ((nn + 1) & 0xFF));
      break;
    }
    case 0x3A: {
      u16 nn = fetch16(z);
      z->a = rd(z, nn);
      z->wz = static_cast<u16>(nn + 1);
      break;
    }

    case 0x03: set_bc(z, static_cast<u16>(bc(z) + 1)); break;
    case 0x13: set_de(z, static_cast<u16>(de(z) + 1)); break;
    case 0x23: set_hl(z, static_cast<u16>(hl(z) + 1)); break;
    case 0x33: z->sp = static_cast<u16>(z->sp + 1); break;
    case 0x0B: set_bc(z, static_cast<u16>(bc(z) - 1)); break;
    case 0x1B: set_de(z, static_cast<u16>(de(z) - 1)); break;
    case 0x2B: set_hl(z, static_cast<u16>(hl(z) - 1)); break;
    case 0x3B: z->sp = static_cast<u16>(z->sp - 1); break;

    case 0x04: z->b = inc8(z, z->b); break;
    case 0x0C: z->c = inc8(z, z->c); break;
    case 0x14: z->d = inc8(z, z->d); break;
    case 0x1C: z->e = inc8(z, z->e); break;
    case 0x24: z->h = inc8(z, z->h); break;
    case 0x2C: z->l = inc8(z, z->l); break;
    case 0x3C: z->a = inc8(z, z->a); break;
    case 0x34: {
      u16 a = hl(z);
      wr(z, a, inc8(z, rd(z, a)));
      break;
    }
    case 0x05: z->b = dec8(z, z->b); break;
    case 0x0D: z->c = dec8(z, z->c); break;
    case 0x15: z->d = dec8(z, z->d); break;
    case 0x1D: z->e = dec8(z, z->e); break;
    case 0x25: z->h = dec8(z, z->h); break;
    case 0x2D: z->l = dec8(z, z->l); break;
    case 0x3D: z->a = dec8(z, z->a); break;
    case 0x35: {
      u16 a = hl(z);
      wr(z, a, dec8(z, rd(z, a)));
      break;
    }

    case 0x06: z->b = fetch(z); break;
    case 0x0E: z->c = fetch(z); break;
    case 0x16: z->d = fetch(z); break;
    case 0x1E: z->e = fetch(z); break;
    case 0x26: z->h = fetch(z); break;
    case 0x2E: z->l = fetch(z); break;
    case 0x3E: z->a = fetch(z); break;
    case 0x36: {
      u8 n = fetch(z);
      wr(z, hl(z), n);
      break;
    }

    case 0x07: {  // RLCA
      u8 out = static_cast<u8>(z->a >> 7);
      z->a = static_cast<u8>((z->a << 1) | out);
      // The accumulator rotates keep S, Z and P/V, clear H and N, take Y and X from the new A and
      // put the bit rotated out in C.
      set_f(z, static_cast<u8>((get_f(z) & (kFS | kFZ | kFPV)) | (z->a & (kFY | kFX)) | out));
      break;
    }
    case 0x0F: {  // RRCA
      u8 out = static_cast<u8>(z->a & 1);
      z->a = static_cast<u8>((z->a >> 1) | (out << 7));
      set_f(z, static_cast<u8>((get_f(z) & (kFS | kFZ | kFPV)) | (z->a & (kFY | kFX)) | out));
      break;
    }
    case 0x17: {  // RLA
      u8 out = static_cast<u8>(z->a >> 7);
      z->a = static_cast<u8>((z->a << 1) | carry(z));
      set_f(z, static_cast<u8>((get_f(z) & (kFS | kFZ | kFPV)) | (z->a & (kFY | kFX)) | out));
      break;
    }
    case 0x1F: {  // RRA
      u8 out = static_cast<u8>(z->a & 1);
      z->a = static_cast<u8>((z->a >> 1) | (carry(z) << 7));
      set_f(z, static_cast<u8>((get_f(z) & (kFS | kFZ | kFPV)) | (z->a & (kFY | kFX)) | out));
      break;
    }

    // Since F' is held in architectural order, both directions go through rev8.
    case 0x08: {  // EX AF,AF' (F' is kept in architectural order)
      u8 t = z->a;
      z->a = z->a_alt;
      z->a_alt = t;
      u8 f = z->f;
      z->f = rev8(z->f_alt);
      z->f_alt = rev8(f);
      break;
    }

    case 0x09: set_hl(z, add_hl_like(z, hl(z), bc(z))); break;
    case 0x19: set_hl(z, add_hl_like(z, hl(z), de(z))); break;
    case 0x29: set_hl(z, add_hl_like(z, hl(z), hl(z))); break;
    case 0x39: set_hl(z, add_hl_like(z, hl(z), z->sp)); break;

    case 0x10: {  // DJNZ
      // B is decremented without touching flags. The table's 8 T become 13 when jr takes the
      // branch.
      z->b = static_cast<u8>(z->b - 1);
      jr(z, z->b != 0);
      break;
    }
    case 0x18: {  // JR e: the table already holds the whole 12
      s8 e = static_cast<s8>(fetch(z));
      z->pc = static_cast<u16>(z->pc + e);
      z->wz = z->pc;
      break;
    }
    // The conditions test the stored F with the kR masks, no reversal needed.
    case 0x20: jr(z, !(z->f & kRZ)); break;
    case 0x28: jr(z, (z->f & kRZ) != 0); break;
    case 0x30: jr(z, !(z->f & kRC)); break;
    case 0x38: jr(z, (z->f & kRC) != 0); break;

    case 0x27: daa(z); break;
    case 0x2F: {  // CPL
      z->a = static_cast<u8>(~z->a);
      set_f(z, static_cast<u8>((get_f(z) & (kFS | kFZ | kFPV | kFC)) | (z->a & (kFY | kFX)) | kFH |
                               kFN));
      break;
    }
    case 0x37:  // SCF
      // SCF clears H and N. CCF below moves the old carry into H and inverts C.
      set_f(z, static_cast<u8>((get_f(z) & (kFS | kFZ | kFPV)) | (z->a & (kFY | kFX)) | kFC));
      break;
    case 0x3F: {  // CCF
      u8 f = get_f(z);
      u8 c = f & kFC;
      set_f(z, static_cast<u8>((f & (kFS | kFZ | kFPV)) | (z->a & (kFY | kFX)) | (c ? kFH : 0) |
                               (c ^ kFC)));
      break;
    }

    // LD r,r' (0x40-0x7F without 0x70-0x77 and HALT)
    Z80_ROW_SRC(0x40, z->b = src)
    Z80_ROW_SRC(0x48, z->c = src)
    Z80_ROW_SRC(0x50, z->d = src)
    Z80_ROW_SRC(0x58, z->e = src)
    Z80_ROW_SRC(0x60, z->h = src)
    Z80_ROW_SRC(0x68, z->l = src)
    Z80_ROW_SRC(0x78, z->a = src)
    case 0x70: wr(z, hl(z), z->b); break;
    case 0x71: wr(z, hl(z), z->c); break;
    case 0x72: wr(z, hl(z), z->d); break;
    case 0x73: wr(z, hl(z), z->e); break;
    case 0x74: wr(z, hl(z), z->h); break;
    case 0x75: wr(z, hl(z), z->l); break;
    case 0x77: wr(z, hl(z), z->a); break;
    // Only the flag is set, with PC already past HALT. z80_core_step then feeds NOPs without
    // fetching until interrupt acceptance clears the flag, so the pushed return address is the
    // instruction after HALT.
    case 0x76: z->state |= kZ80Halt; break;

    Z80_ROW_SRC(0x80, alu(z, 0, src))
    Z80_ROW_SRC(0x88, alu(z, 1, src))
    Z80_ROW_SRC(0x90, alu(z, 2, src))
    Z80_ROW_SRC(0x98, alu(z, 3, src))
    Z80_ROW_SRC(0xA0, alu(z, 4, src))
    Z80_ROW_SRC(0xA8, alu(z, 5, src))
    Z80_ROW_SRC(0xB0, alu(z, 6, src))
    Z80_ROW_SRC(0xB8, alu(z, 7, src))

    case 0xC6: alu(z, 0, fetch(z)); break;
    case 0xCE: alu(z, 1, fetch(z)); break;
    case 0xD6: alu(z, 2, fetch(z)); break;
    case 0xDE: alu(z, 3, fetch(z)); break;
    case 0xE6: alu(z, 4, fetch(z)); break;
    case 0xEE: alu(z, 5, fetch(z)); break;
    case 0xF6: alu(z, 6, fetch(z)); break;
    case 0xFE: alu(z, 7, fetch(z)); break;

    case 0xC0: case 0xC8: case 0xD0: case 0xD8:
    case 0xE0: case 0xE8: case 0xF0: case 0xF8:
      if (cond(z, (op >> 3) & 7)) {
        z->pc = pop(z);
        z->wz = z->pc;
        // RET cc: 5 T not taken, 11 taken.
        z->cycles += 6;
      }
      break;
    case 0xC9:
      z->pc = pop(z);
      z->wz = z->pc;
      break;

    case 0xC2: case 0xCA: case 0xD2: case 0xDA:
    case 0xE2: case 0xEA: case 0xF2: case 0xFA: {
      u16 nn = fetch16(z);
      // WZ takes nn whether or not the jump is taken, and JP cc costs 10 either way.
      z->wz = nn;
      if (cond(z, (op >> 3) & 7)) z->pc = nn;
      break;
    }
    case 0xC3: {
      u16 nn = fetch16(z);
      z->wz = nn;
      z->pc = nn;
      break;
    }

    case 0xC4: case 0xCC: case 0xD4: case 0xDC:
    case 0xE4: case 0xEC: case 0xF4: case 0xFC: {
      u16 nn = fetch16(z);
      z->wz = nn;
      if (cond(z, (op >> 3) & 7)) {
        push(z, z->pc);
        z->pc = nn;
        // CALL cc: 10 T not taken, 17 taken.
        z->cycles += 7;
      }
      break;
    }
    case 0xCD: {
      u16 nn = fetch16(z);
      z->wz = nn;
      push(z, z->pc);
      z->pc = nn;
      break;
    }

    case 0xC7: case 0xCF: case 0xD7: case 0xDF:
    case 0xE7: case 0xEF: case 0xF7: case 0xFF:
      push(z, z->pc);
      // op & $38 is the restart address: $EF calls $0028.
      z->pc = static_cast<u16>(op & 0x38);
      z->wz = z->pc;
      break;

    case 0xC1: set_bc(z, pop(z)); break;
    case 0xD1: set_de(z, pop(z)); break;
    case 0xE1: set_hl(z, pop(z)); break;
    case 0xF1: {
      u16 v = pop(z);
      z->a = static_cast<u8>(v >> 8);
      // The stack holds F in architectural order, so POP AF reverses it into storage and PUSH AF
      // reverses it back.
      z->f = rev8(static_cast<u8>(v));
      break;
    }
    case 0xC5: push(z, bc(z)); break;
    case 0xD5: push(z, de(z)); break;
    case 0xE5: push(z, hl(z)); break;
    case 0xF5: push(z, static_cast<u16>((z->a << 8) | rev8(z->f))); break;

    case 0xD3: {  // OUT (n),A
      u8 n = fetch(z);
      // The callbacks receive only the 8-bit port number n, not A.
      z->port_out(z, n, z->a);
      z->wz = static_cast<u16>(((z->a << 8) | n) + 1);
      break;
    }
    case 0xDB: {  // IN A,(n)
      u8 n = fetch(z);
      // WZ is formed before A is overwritten, since it uses A's old value.
      z->wz = static_cast<u16>(((z->a << 8) | n) + 1);
      z->a = z->port_in(z, n);
      break;
    }

    case 0xD9: {  // EXX
      u8 t;
      t = z->b; z->b = z->b_alt; z->b_alt = t;
      t = z->c; z->c = z->c_alt; z->c_alt = t;
      t = z->d; z->d = z->d_alt; z->d_alt = t;
      t = z->e; z->e = z->e_alt; z->e_alt = t;
      t = z->h; z->h = z->h_alt; z->h_alt = t;
      t = z->l; z->l = z->l_alt; z->l_alt = t;
      break;
    }
    case 0xE3: {  // EX (SP),HL: both reads before both writes
      u16 v = rd16(z, z->sp);
      wr16(z, z->sp, hl(z));
      set_hl(z, v);
      z->wz = v;
      break;
    }
    case 0xE9: z->pc = hl(z); break;
    case 0xEB: {
      u8 t = z->d; z->d = z->h; z->h = t;
      t = z->e; z->e = z->l; z->l = t;
      break;
    }
    case 0xF9: z->sp = hl(z); break;
    // DI clears both flip-flops at once.
    case 0xF3: z->state &= static_cast<u8>(~(kZ80Iff1 | kZ80Iff2)); break;
    // The flip-flops are raised by z80_core_step after this instruction, and no interrupt is taken
    // until the next one has run.
    case 0xFB: z->ei_delay = 1; break;

    // Each executor charges its own cycles and advances R for its opcode byte.
    case 0xCB: z80_core_exec_cb(z, fetch(z)); break;
    case 0xDD: z80_core_exec_ddfd(z, fetch(z), &z->ix); break;
    case 0xFD: z80_core_exec_ddfd(z, fetch(z), &z->iy); break;
    case 0xED: z80_core_exec_ed(z, fetch(z)); break;
  }
}

#undef Z80_ROW_SRC

// ---------------------------------------------------------------- CB

void z80_core_exec_cb(Z80State* z, u8 op) {
  // Register forms cost 8 in all. For the (HL) forms, BIT adds 4 (12) and the writing forms add 7
  // (15).
  z->cycles += 8;
  r_advance(z);
  unsigned code = op & 7u;
  unsigned y = (op >> 3) & 7u;
  u16 addr = 0;
  u8 v;
  if (code == 6) {
    addr = hl(z);
    v = rd(z, addr);
  } else {
    v = get_r(z, code);
  }
  u8 r;
  switch (op >> 6) {
    case 0: r = shift_op(z, y, v); break;
    case 1:
      if (code == 6) {
        z->cycles += 4;
        // BIT n,(HL) takes Y and X from WZ's high byte. The register form takes them from the
        // tested value.
        bit_op(z, y, v, static_cast<u8>(z->wz >> 8));
      } else {
        bit_op(z, y, v, v);
      }
      return;
    // RES and SET leave F unchanged.
    case 2: r = static_cast<u8>(v & ~(1u << y)); break;
    default: r = static_cast<u8>(v | (1u << y)); break;
  }
  if (code == 6) {
    z->cycles += 7;
    wr(z, addr, r);
  } else {
    set_r(z, code, r);
  }
}

// ---------------------------------------------------------------- DD CB / FD CB

void z80_core_exec_xycb(Z80State* z, u8 op, u16 address) {
  // Cycles here include both prefix bytes and d: BIT costs 20 and the writing forms 23 in all. R
  // is not advanced.
  u8 v = rd(z, address);
  unsigned y = (op >> 3) & 7u;
  u8 r;
  switch (op >> 6) {
    case 0: r = shift_op(z, y, v); break;
    case 1:
      z->cycles += 20;
      bit_op(z, y, v, static_cast<u8>(address >> 8));
      return;
    case 2: r = static_cast<u8>(v & ~(1u << y)); break;
    default: r = static_cast<u8>(v | (1u << y)); break;
  }
  z->cycles += 23;
  wr(z, address, r);
  unsigned code = op & 7u;
  // With a register code the result is also copied into that register (H and L themselves, not the
  // index halves), besides being written to memory.
  if (code != 6) set_r(z, code, r);
}

// ---------------------------------------------------------------- DD / FD

void z80_core_exec_ddfd(Z80State* z, u8 op, u16* ix) {
  z->cycles += kDdfdCycles[op];
  r_advance(z);
  switch (op) {
    // These index adds share the ADD HL flag rules and set WZ to the index plus 1.
    case 0x09: *ix = add_hl_like(z, *ix, bc(z)); break;
    case 0x19: *ix = add_hl_like(z, *ix, de(z)); break;
    // ADD IX,IX doubles the index. $29 here uses the index, never HL.
    case 0x29: *ix = add_hl_like(z, *ix, *ix); break;
    case 0x39: *ix = add_hl_like(z, *ix, z->sp); break;
    case 0x21: *ix = fetch16(z); break;
    case 0x22: {
      u16 nn = fetch16(z);
      wr16(z, nn, *ix);
      z->wz = static_cast<u16>(nn + 1);
      break;
    }
    case 0x2A: {
      u16 nn = fetch16(z);
      *ix = rd16(z, nn);
      z->wz = static_cast<u16>(nn + 1);
      break;
    }
    case 0x23: *ix = static_cast<u16>(*ix + 1); break;
    case 0x2B: *ix = static_cast<u16>(*ix - 1); break;
    // INC and DEC of IXH/IXL use the 8-bit flag rules with C kept.
    case 0x24: set_index_hi(ix, inc8(z, index_hi(ix))); break;
    case 0x25: set_index_hi(ix, dec8(z, index_hi(ix))); break;
    case 0x2C: set_index_lo(ix, inc8(z, index_lo(ix))); break;
    case 0x2D: set_index_lo(ix, dec8(z, index_lo(ix))); break;
    case 0x26: set_index_hi(ix, fetch(z)); break;
    case 0x2E: set_index_lo(ix, fetch(z)); break;
    case 0x34: {
      u16 a = index_addr(z, ix);
      wr(z, a, inc8(z, rd(z, a)));
      break;
    }
    case 0x35: {
      u16 a = index_addr(z, ix);
      wr(z, a, dec8(z, rd(z, a)));
      break;
    }
    case 0x36: {
      u16 a = index_addr(z, ix);
      // d comes before the immediate in DD 36 d n, so index_addr must fetch first.
      wr(z, a, fetch(z));
      break;
    }

    // LD between B, C, D, E, A and the index halves.
    case 0x44: z->b = index_hi(ix); break;
    case 0x45: z->b = index_lo(ix); break;
    case 0x4C: z->c = index_hi(ix); break;
    case 0x4D: z->c = index_lo(ix); break;
    case 0x54: z->d = index_hi(ix); break;
    case 0x55: z->d = index_lo(ix); break;
    case 0x5C: z->e = index_hi(ix); break;
    case 0x5D: z->e = index_lo(ix); break;
    case 0x7C: z->a = index_hi(ix); break;
    case 0x7D: z->a = index_lo(ix); break;
    case 0x60: set_index_hi(ix, z->b); break;
    case 0x61: set_index_hi(ix, z->c); break;
    case 0x62: set_index_hi(ix, z->d); break;
    case 0x63: set_index_hi(ix, z->e); break;
    case 0x64: break;  // IXH to IXH
    case 0x65: set_index_hi(ix, index_lo(ix)); break;
    case 0x67: set_index_hi(ix, z->a); break;
    case 0x68: set_index_lo(ix, z->b); break;
    case 0x69: set_index_lo(ix, z->c); break;
    case 0x6A: set_index_lo(ix, z->d); break;
    case 0x6B: set_index_lo(ix, z->e); break;
    case 0x6C: set_index_lo(ix, index_hi(ix)); break;
    case 0x6D: break;  // IXL to IXL
    case 0x6F: set_index_lo(ix, z->a); break;

    // LD r,(IX+d) and LD (IX+d),r use the real H and L.
    case 0x46: { u16 a = index_addr(z, ix); z->b = rd(z, a); break; }
    case 0x4E: { u16 a = index_addr(z, ix); z->c = rd(z, a); break; }
    case 0x56: { u16 a = index_addr(z, ix); z->d = rd(z, a); break; }
    case 0x5E: { u16 a = index_addr(z, ix); z->e = rd(z, a); break; }
    // LD H,(IX+d) and LD L,(IX+d) write the real H and L, not the index halves.
    case 0x66: { u16 a = index_addr(z, ix); z->h = rd(z, a); break; }
    case 0x6E: { u16 a = index_addr(z, ix); z->l = rd(z, a); break; }
    case 0x7E: { u16 a = index_addr(z, ix); z->a = rd(z, a); break; }
    case 0x70: { u16 a = index_addr(z, ix); wr(z, a, z->b); break; }
    case 0x71: { u16 a = index_addr(z, ix); wr(z, a, z->c); break; }
    case 0x72: { u16 a = index_addr(z, ix); wr(z, a, z->d); break; }
    case 0x73: { u16 a = index_addr(z, ix); wr(z, a, z->e); break; }
    case 0x74: { u16 a = index_addr(z, ix); wr(z, a, z->h); break; }
    case 0x75: { u16 a = index_addr(z, ix); wr(z, a, z->l); break; }
    case 0x77: { u16 a = index_addr(z, ix); wr(z, a, z->a); break; }

    case 0x84: case 0x8C: case 0x94: case 0x9C:
    case 0xA4: case 0xAC: case 0xB4: case 0xBC:
      // Bits 3-5 select the ALU operation, as in the unprefixed rows.
      alu(z, (op >> 3) & 7u, index_hi(ix));
      break;
    case 0x85: case 0x8D: case 0x95: case 0x9D:
    case 0xA5: case 0xAD: case 0xB5: case 0xBD:
      alu(z, (op >> 3) & 7u, index_lo(ix));
      break;
    case 0x86: case 0x8E: case 0x96: case 0x9E:
    case 0xA6: case 0xAE: case 0xB6: case 0xBE: {
      u16 a = index_addr(z, ix);
      alu(z, (op >> 3) & 7u, rd(z, a));
      break;
    }

    case 0xE1: *ix = pop(z); break;
    case 0xE5: push(z, *ix); break;
    case 0xE3: {
      u16 v = rd16(z, z->sp);
      wr16(z, z->sp, *ix);
      *ix = v;
      z->wz = v;
      break;
    }
    case 0xE9: z->pc = *ix; break;
    case 0xF9: z->sp = *ix; break;

    case 0xCB: {
      // d, then the operation byte; neither advances R.
      u16 a = index_addr(z, ix);
      u8 sub = fetch(z);
      z80_core_exec_xycb(z, sub, a);
      break;
    }

    default:
      // No index form: the prefix only cost its 4 cycles and one R step;
      // the opcode runs as if unprefixed (another prefix included).
      z80_core_exec(z, op);
      // z80_core_exec has also added the opcode's table count and another R step. Stepping back
      // leaves two R steps for the pair, one from the prefix's own exec and one here, and DD 00
      // costs 4 + 4 = 8 T.
      r_retreat(z);
      break;
  }
}

// ---------------------------------------------------------------- ED

void z80_core_exec_ed(Z80State* z, u8 op) {
  // Unknown ED opcodes still pay the table's 8 T and an R step before falling to the default.
  z->cycles += kEdCycles[op];
  r_advance(z);
  switch (op) {
    // IN r,(C): bits 5 and 3 and C keep their values.
    case 0x40: case 0x48: case 0x50: case 0x58:
    case 0x60: case 0x68: case 0x70: case 0x78: {
      u8 v = z->port_in(z, z->c);
      // H and N end clear. Code 6 (IN (C)) only sets flags and stores nothing.
      set_f(z, static_cast<u8>((get_f(z) & (kFY | kFX | kFC)) | (szyxp(v) & ~(kFY | kFX))));
      unsigned code = (op >> 3) & 7u;
      // Only the A form updates WZ, to BC + 1.
      if (code == 7) z->wz = static_cast<u16>(bc(z) + 1);
      if (code != 6) set_r(z, code, v);
      break;
    }
    case 0x41: case 0x49: case 0x51: case 0x59:
    case 0x61: case 0x69: case 0x71: case 0x79: {
      unsigned code = (op >> 3) & 7u;
      // Code 6 sends 0, since get_r would otherwise return A for it.
      z->port_out(z, z->c, code == 6 ? 0 : get_r(z, code));
      if (code == 7) z->wz = static_cast<u16>(bc(z) + 1);
      break;
    }

    case 0x42: set_hl(z, sbc_hl(z, hl(z), bc(z))); break;
    case 0x52: set_hl(z, sbc_hl(z, hl(z), de(z))); break;
    // SBC HL,HL leaves 0 with carry clear and $FFFF with carry set.
    case 0x62: set_hl(z, sbc_hl(z, hl(z), hl(z))); break;
    case 0x72: set_hl(z, sbc_hl(z, hl(z), z->sp)); break;
    case 0x4A: set_hl(z, adc_hl(z, hl(z), bc(z))); break;
    case 0x5A: set_hl(z, adc_hl(z, hl(z), de(z))); break;
    case 0x6A: set_hl(z, adc_hl(z, hl(z), hl(z))); break;
    case 0x7A: set_hl(z, adc_hl(z, hl(z), z->sp)); break;

    case 0x43: case 0x53: case 0x63: case 0x73: {
      u16 nn = fetch16(z);
      // The register pair is chosen by the opcode's bits 4-5.
      u16 v = op == 0x43 ? bc(z) : op == 0x53 ? de(z) : op == 0x63 ? hl(z) : z->sp;
      wr16(z, nn, v);
      z->wz = static_cast<u16>(nn + 1);
      break;
    }
    case 0x4B: case 0x5B: case 0x6B: case 0x7B: {
      u16 nn = fetch16(z);
      u16 v = rd16(z, nn);
      if (op == 0x4B) set_bc(z, v);
      else if (op == 0x5B) set_de(z, v);
      else if (op == 0x6B) set_hl(z, v);
      else z->sp = v;
      z->wz = static_cast<u16>(nn + 1);
      break;
    }

    case 0x44: case 0x4C: case 0x54: case 0x5C:
    case 0x64: case 0x6C: case 0x74: case 0x7C: {
      u8 f;
      // All eight aliases compute 0 - A. A = $80 gives $80 with P/V and C set, and A = 0 gives 0
      // with C clear.
      z->a = subtractor(0, z->a, 0, f);
      set_f(z, f);
      break;
    }

    case 0x45: case 0x55: case 0x5D: case 0x65:
    case 0x6D: case 0x75: case 0x7D:  // RETN
      // RETN copies IFF2 into IFF1, restoring the enable that NMI acceptance cleared from IFF1
      // alone.
      if (z->state & kZ80Iff2) z->state |= kZ80Iff1;
      else z->state &= static_cast<u8>(~kZ80Iff1);
      z->pc = pop(z);
      z->wz = z->pc;
      break;
    case 0x4D:  // RETI
      // RETI changes no flip-flop here; only the return is modelled.
      z->pc = pop(z);
      z->wz = z->pc;
      break;

    case 0x46: case 0x66: z->im = 0; break;
    case 0x56: case 0x76: z->im = 1; break;
    case 0x5E: case 0x7E: z->im = 2; break;

    case 0x47: z->i = z->a; break;
    // R was already advanced at the top of this function, so after LD R,A it holds exactly A.
    case 0x4F: z->r = z->a; break;
    case 0x57:
    case 0x5F: {
      // LD A,I / LD A,R: bits 5 and 3 keep their values.
      z->a = op == 0x57 ? z->i : z->r;
      u8 f = static_cast<u8>((get_f(z) & (kFY | kFX | kFC)) | (szyx(z->a) & ~(kFY | kFX)) |
                             ((z->state & kZ80Iff2) ? kFPV : 0));
      set_f(z, f);
      break;
    }

    case 0x67: {  // RRD
      u16 a = hl(z);
      u8 m = rd(z, a);
      // For example A = $84 and (HL) = $20 give (HL) = $42 and A = $80. The nibbles rotate right
      // through A's low nibble.
      u8 nm = static_cast<u8>((z->a << 4) | (m >> 4));
      z->a = static_cast<u8>((z->a & 0xF0) | (m & 0x0F));
      wr(z, a, nm);
      z->wz = static_cast<u16>(a + 1);
      set_f(z, static_cast<u8>((get_f(z) & kFC) | szyxp(z->a)));
      break;
    }
    case 0x6F: {  // RLD
      u16 a = hl(z);
      u8 m = rd(z, a);
      // For example A = $7A and (HL) = $31 give (HL) = $1A and A = $73.
      u8 nm = static_cast<u8>((m << 4) | (z->a & 0x0F));
      z->a = static_cast<u8>((z->a & 0xF0) | (m >> 4));
      wr(z, a, nm);
      z->wz = static_cast<u16>(a + 1);
      set_f(z, static_cast<u8>((get_f(z) & kFC) | szyxp(z->a)));
      break;
    }

    // LDI LDD LDIR LDDR
    case 0xA0: case 0xA8: case 0xB0: case 0xB8: {
      // Bit 3 selects decrement and bit 4 selects repeat; the same test appears in each block
      // group.
      int step = (op & 0x08) ? -1 : 1;
      u16 h = hl(z), d = de(z);
      u8 v = rd(z, h);
      wr(z, d, v);
      set_hl(z, static_cast<u16>(h + step));
      set_de(z, static_cast<u16>(d + step));
      set_bc(z, static_cast<u16>(bc(z) - 1));
      ld_block_flags(z, v);
      // The repeat test uses BC after the decrement, so BC = 1 copies one byte and stops. WZ is
      // set only on a rewind, to the ED byte's address plus 1.
      if ((op & 0x10) && bc(z) != 0) {
        repeat_block(z);
        z->wz = static_cast<u16>(z->pc + 1);
      }
      break;
    }
    // CPI CPD CPIR CPDR
    case 0xA1: case 0xA9: case 0xB1: case 0xB9: {
      int step = (op & 0x08) ? -1 : 1;
      u16 h = hl(z);
      u8 v = rd(z, h);
      set_hl(z, static_cast<u16>(h + step));
      set_bc(z, static_cast<u16>(bc(z) - 1));
      bool match = cp_block_flags(z, v);
      // WZ steps in the same direction as HL.
      z->wz = static_cast<u16>(z->wz + step);
      if (op & 0x10) {
        // CPIR and CPDR stop on a match or when BC reaches 0. Either way, WZ then moves one
        // further.
        if (bc(z) != 0 && !match) {
          repeat_block(z);
          z->wz = static_cast<u16>(z->pc + 1);
        } else {
          z->wz = static_cast<u16>(z->wz + 1);
        }
      }
      break;
    }
    // INI IND INIR INDR: the port is read before B changes.
    case 0xA2: case 0xAA: case 0xB2: case 0xBA: {
      int step = (op & 0x08) ? -1 : 1;
      u8 v = z->port_in(z, z->c);
      u16 h = hl(z);
      wr(z, h, v);
      z->b = static_cast<u8>(z->b - 1);
      set_hl(z, static_cast<u16>(h + step));
      // WZ is the new BC plus 1 for the incrementing forms and minus 2 for the decrementing ones.
      // For example B = $05, C = $10 gives B = $04 and WZ = $0411 for INI, $040E for IND.
      z->wz = static_cast<u16>(bc(z) + (step > 0 ? 1 : -2));
      io_block_flags(z);
      // B is decremented before the test, so B = 0 at the start wraps to $FF and the loop runs 256
      // times.
      if ((op & 0x10) && z->b != 0) repeat_block(z);
      break;
    }
    // OUTI OUTD OTIR OTDR: the port sees B before its decrement.
    case 0xA3: case 0xAB: case 0xB3: case 0xBB: {
      int step = (op & 0x08) ? -1 : 1;
      u16 h = hl(z);
      u8 v = rd(z, h);
      z->port_out(z, z->c, v);
      z->b = static_cast<u8>(z->b - 1);
      set_hl(z, static_cast<u16>(h + step));
      z->wz = static_cast<u16>(bc(z) + (step > 0 ? 1 : -2));
      io_block_flags(z);
      if ((op & 0x10) && z->b != 0) repeat_block(z);
      break;
    }

    default:
      // An unknown ED opcode acts as an 8 T no-op with a log line.
      std::fprintf(stderr, "unknown ED opcode: %02X\n", static_cast<unsigned>(op));
      break;
  }
}
