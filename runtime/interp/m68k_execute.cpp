// 68000 instruction executor: one DecodedInsn on the shared register file and
// the console bus. Every data access goes through the bus access layer, so
// interpreted code has exactly the side effects, charges and yields of
// native code. Exceptions are never taken: what would need one halts instead.
#include <cstdlib>
#include <cstring>

#include "runtime/bus/bus_access.h"
#include "runtime/engine/registers.h"
#include "runtime/interp/m68k_cc.h"
#include "runtime/interp/m68k_interp.h"
#include "runtime/interp/m68k_interp_internal.h"

// Shared interpreter state: the halt address and opcode recorded when an instruction cannot run,
// and bad_ea, set when a write names an address register directly.
InterpState g_interp;
JumpTargetList g_jump_targets;
u8* g_coverage_bitmap = nullptr;

// Keeps each 24-bit target once: the list is searched linearly, duplicates are ignored, and once
// kJumpTargetCapacity entries are held new targets are dropped.
void m68k_note_target(u32 address) {
  address &= 0xFFFFFF;
  JumpTargetList& l = g_jump_targets;
  for (u32 i = 0; i < l.count; ++i)
    if (l.address[i] == address) return;
  if (l.count < kJumpTargetCapacity) l.address[l.count++] = address;
}

int m68k_condition(int cc) { return m68k_cc_true(g_regs.sr, cc) ? 1 : 0; }

// Index 0-7 is D0-D7 and 8-15 is A0-A7, the order of MOVEM masks and of the register field in
// index extension words.
static inline u32& reg16(int n) { return n < 8 ? g_regs.d[n] : g_regs.a[n - 8]; }

// Post-increment / pre-decrement step. A7 stays even for byte accesses, as on
// the processor, so a byte push or pop moves the stack by 2.
static inline u32 ea_step(int size, int reg) {
  if (size == 0) return reg == 7 ? 2u : 1u;
  return size == 1 ? 2u : 4u;
}

// Byte reads are masked to 8 bits; word and long reads are returned as the bus gives them.
u32 m68k_read_sized(int size, u32 address) {
  if (size == 0) return m68k_read8(address) & 0xFFu;
  if (size == 1) return m68k_read16(address);
  return m68k_read32(address);
}

static inline void write_sized(int size, u32 address, u32 value) {
  if (size == 0)
    m68k_write8(address, u8(value));
  else if (size == 1)
    m68k_write16(address, u16(value));
  else
    m68k_write32(address, value);
}

// Byte and word writes keep the upper bits: D0 = $12345678 written with byte $AB becomes
// $123456AB. Only the low three register bits are used.
void m68k_dreg_write(int reg, u32 value, int size) {
  u32& r = g_regs.d[reg & 7];
  if (size == 0)
    r = (r & 0xFFFFFF00u) | (value & 0xFFu);
  else if (size == 1)
    r = (r & 0xFFFF0000u) | (value & 0xFFFFu);
  else
    r = value;
}

// Past the eighth stored word it yields 0. offset counts bytes from the instruction start, so
// before a read d->pc + offset is the address of the word being read, the base of the PC-relative
// modes.
static inline u16 next_word(OperandCursor* cur) {
  const s32 i = cur->index;
  const u16 w = i < 8 ? cur->insn->words[i] : 0;
  cur->index = i + 1;
  cur->offset += 2;
  return w;
}

// Reads an immediate operand: a long is two words, high first, and a byte is the low 8 bits of a
// whole word.
u32 m68k_ext_word(OperandCursor* cur, int size) {
  if (size == 2) {
    const u32 hi = next_word(cur);
    return (hi << 16) | next_word(cur);
  }
  const u16 w = next_word(cur);
  return size == 0 ? (w & 0xFFu) : w;
}

// Brief extension word: bits 12-15 pick the index register through reg16, and bit 11 uses it whole
// rather than its sign-extended low word; $9804 means A1, long, displacement 4.
static inline u32 index_value(u16 ext) {
  const u32 v = reg16((ext >> 12) & 15);
  return (ext & 0x800) ? v : u32(s32(s16(u16(v))));
}

// Address of a memory operand for modes 2, 5, 6 and 7/0-3 (no step applied).
static inline u32 memory_address(const DecodedInsn* d, int mode, int reg, OperandCursor* cur,
                                 bool* ok) {
  *ok = true;
  switch (mode) {
    case 2:
      return g_regs.a[reg];
    case 5:
      return g_regs.a[reg] + u32(s32(s16(next_word(cur))));
    case 6: {
      const u16 ext = next_word(cur);
      return g_regs.a[reg] + u32(s32(s8(u8(ext)))) + index_value(ext);
    }
    case 7:
      switch (reg) {
        case 0:
          return u32(s32(s16(next_word(cur))));
        case 1: {
          const u32 hi = next_word(cur);
          return (hi << 16) | next_word(cur);
        }
        case 2: {
          // With the cursor at offset 2, MOVE (d16,PC),D0 at $1000 uses base $1002.
          const u32 base = u32(d->pc) + u32(cur->offset);
          return base + u32(s32(s16(next_word(cur))));
        }
        case 3: {
          const u32 base = u32(d->pc) + u32(cur->offset);
          const u16 ext = next_word(cur);
          return base + u32(s32(s8(u8(ext)))) + index_value(ext);
        }
        default:
          break;
      }
      break;
    default:
      break;
  }
  *ok = false;
  return 0;
}

// Data and address registers are returned whole; callers mask to size. With rmw set, (An)+ is
// advanced by the matching write instead of here, while -(An) always moves here, once. Mode 7
// registers 5-7 read as 0.
u32 m68k_ea_read(const DecodedInsn* d, int ea, int size, OperandCursor* cur, int rmw) {
  const int mode = (ea >> 3) & 7, reg = ea & 7;
  switch (mode) {
    case 0:
      return g_regs.d[reg];
    case 1:
      return g_regs.a[reg];
    case 3: {
      const u32 a = g_regs.a[reg];
      const u32 v = m68k_read_sized(size, a);
      if (!rmw) g_regs.a[reg] = a + ea_step(size, reg);
      return v;
    }
    case 4:
      g_regs.a[reg] -= ea_step(size, reg);
      return m68k_read_sized(size, g_regs.a[reg]);
    case 7:
      if (reg == 4) return m68k_ext_word(cur, size);
      if (reg > 4) return 0;
      [[fallthrough]];
    default: {
      bool ok;
      const u32 a = memory_address(d, mode, reg, cur, &ok);
      return ok ? m68k_read_sized(size, a) : 0;
    }
  }
}

// A direct address register destination writes nothing and only sets bad_ea. With rmw set, -(An)
// is not decremented again, since the read already did it.
void m68k_ea_write(const DecodedInsn* d, int ea, int size, OperandCursor* cur, u32 value,
                   int rmw) {
  const int mode = (ea >> 3) & 7, reg = ea & 7;
  switch (mode) {
    case 0:
      m68k_dreg_write(reg, value, size);
      return;
    case 1:
      g_interp.bad_ea = 1;
      return;
    case 3: {
      const u32 a = g_regs.a[reg];
      write_sized(size, a, value);
      g_regs.a[reg] = a + ea_step(size, reg);
      return;
    }
    case 4:
      if (!rmw) g_regs.a[reg] -= ea_step(size, reg);
      write_sized(size, g_regs.a[reg], value);
      return;
    case 7:
      if (reg >= 2) return;  // PC-relative and immediate are not writable
      [[fallthrough]];
    default: {
      bool ok;
      const u32 a = memory_address(d, mode, reg, cur, &ok);
      if (ok) write_sized(size, a, value);
      return;
    }
  }
}

// Returns only the computed address, without touching memory, for JMP, JSR, LEA and PEA; other
// modes give 0.
u32 m68k_control_ea(const DecodedInsn* d, int ea, OperandCursor* cur) {
  const int mode = (ea >> 3) & 7, reg = ea & 7;
  if (mode == 2 || mode == 5 || mode == 6 || (mode == 7 && reg <= 3)) {
    bool ok;
    return memory_address(d, mode, reg, cur, &ok);
  }
  return 0;
}

// Allocated on first use; if calloc fails the bitmap stays null and the next instruction tries
// again.
static void coverage_allocate_and_mark(u32 pc) {
  g_coverage_bitmap = static_cast<u8*>(std::calloc(kCoverageBytes, 1));
  if (g_coverage_bitmap) g_coverage_bitmap[pc >> 4] |= u8(1u << ((pc >> 1) & 7));
}

// Loops run the same addresses again and again: test before storing, so the
// common case is a load and a well-predicted branch.
static inline void coverage_mark(u32 pc) {
  u8* bm = g_coverage_bitmap;
  if (__builtin_expect(!bm, 0)) {
    coverage_allocate_and_mark(pc);
    return;
  }
  // One byte covers 16 address bytes, one bit per word: pc $1234 sets bit 2 of byte $123.
  const u8 bit = u8(1u << ((pc >> 1) & 7));
  u8& b = bm[pc >> 4];
  if (!(b & bit)) b |= bit;
}

int m68k_interp_coverage_has(u32 address) {
  // The $400000 limit matches the one m68k_execute applies before marking, so RAM addresses read
  // as not covered.
  if (!g_coverage_bitmap || address >= 0x400000) return 0;
  return (g_coverage_bitmap[address >> 4] >> ((address >> 1) & 7)) & 1;
}

// Prints each covered word address as six hex digits per line and returns the count, or -1 with no
// bitmap; a null stream only counts. Byte $123 bit 2 prints 001234.
long m68k_interp_write_coverage(FILE* stream) {
  if (!g_coverage_bitmap) return -1;
  long n = 0;
  for (u32 byte = 0; byte < kCoverageBytes; ++byte) {
    const u8 b = g_coverage_bitmap[byte];
    if (!b) continue;
    for (u32 bit = 0; bit < 8; ++bit) {
      if (!(b & (1u << bit))) continue;
      if (stream) std::fprintf(stream, "%06X\n", ((byte << 3) | bit) * 2);
      ++n;
    }
  }
  return n;
}

void m68k_interp_coverage_clear() {
  if (g_coverage_bitmap) std::memset(g_coverage_bitmap, 0, kCoverageBytes);
}

// Register operands without the call.
static inline u32 operand_read(const DecodedInsn* d, int ea, int size, OperandCursor* cur) {
  if (ea < 8) return g_regs.d[ea];
  if (ea < 16) return g_regs.a[ea - 8];
  return m68k_ea_read(d, ea, size, cur, 0);
}
static inline void operand_write(const DecodedInsn* d, int ea, int size, OperandCursor* cur,
                                 u32 v) {
  if (ea < 8)
    m68k_dreg_write(ea, v, size);
  else
    m68k_ea_write(d, ea, size, cur, v, 0);
}

// The read-modify-write pattern: the extension words are used twice, (An)+
// advances once (on the write) and -(An) moves once (on the read).
struct Rmw {
  // Cursor saved before the read so the write consumes the same extension words again and computes
  // the same address.
  OperandCursor saved;
};

static inline u32 rmw_read(const DecodedInsn* d, int ea, int size, OperandCursor* cur, Rmw* r) {
  r->saved = *cur;
  return m68k_ea_read(d, ea, size, cur, 1);
}
static inline void rmw_write(const DecodedInsn* d, int ea, int size, OperandCursor* cur, Rmw* r,
                             u32 v) {
  *cur = r->saved;
  m68k_ea_write(d, ea, size, cur, v, 1);
}

// The mask is words[1] and address extensions start at words[2], so PC-relative bases are pc + 4.
// Only (An)+ and -(An) write the final address back.
static void m68k_movem(const DecodedInsn* d) {
  const u16 mask = d->words[1];
  const int mode = (d->src_ea >> 3) & 7, reg = d->src_ea & 7;
  const int size = d->size;
  const u32 step = size == 2 ? 4u : 2u;
  u32 addr = 0;
  switch (mode) {
    case 2:
    case 3:
    case 4:
      addr = g_regs.a[reg];
      break;
    case 5:
      addr = g_regs.a[reg] + u32(s32(s16(d->words[2])));
      break;
    case 6:
      addr = g_regs.a[reg] + u32(s32(s8(u8(d->words[2])))) + index_value(d->words[2]);
      break;
    case 7:
      switch (reg) {
        case 0: addr = u32(s32(s16(d->words[2]))); break;
        case 1: addr = (u32(d->words[2]) << 16) | d->words[3]; break;
        case 2: addr = u32(d->pc) + 4 + u32(s32(s16(d->words[2]))); break;
        case 3:
          addr = u32(d->pc) + 4 + u32(s32(s8(u8(d->words[2])))) + index_value(d->words[2]);
          break;
        default: addr = 0; break;
      }
      break;
    default:
      addr = 0;
      break;
  }
  // Bit 10 set loads registers in mask order D0 to A7; words are sign-extended to 32 bits even
  // into data registers.
  if (d->words[0] & 0x0400) {  // memory to registers
    for (int i = 0; i < 16; ++i) {
      if (!(mask & (1u << i))) continue;
      if (size == 2)
        reg16(i) = m68k_read32(addr);
      else
        reg16(i) = u32(s32(s16(m68k_read16(addr))));
      addr += step;
    }
    if (mode == 3) g_regs.a[reg] = addr;
    return;
  }
  // For -(An) the mask is reversed: bit 0 names A7 and bit 15 D0, each stored below the previous,
  // so the lowest register ends at the lowest address.
  if (mode == 4) {
    for (int i = 0; i < 16; ++i) {
      if (!(mask & (1u << i))) continue;
      addr -= step;
      const u32 v = reg16(15 - i);
      if (size == 2)
        m68k_write32(addr, v);
      else
        m68k_write16(addr, u16(v));
    }
    g_regs.a[reg] = addr;
    return;
  }
  // Control modes store upward from the computed address in D0 to A7 order.
  for (int i = 0; i < 16; ++i) {
    if (!(mask & (1u << i))) continue;
    const u32 v = reg16(i);
    if (size == 2)
      m68k_write32(addr, v);
    else
      m68k_write16(addr, u16(v));
    addr += step;
  }
  if (mode == 3) g_regs.a[reg] = addr;
}

// ABCD/SBCD/NBCD.
static void m68k_bcd(const DecodedInsn* d) {
  u16& sr = g_regs.sr;
  if (d->kind == kInsnNbcd) {
    // NBCD has one operand, read and written through the read-modify-write pair so -(An) moves
    // once.
    OperandCursor cur = {d, 1, 2};
    Rmw r;
    const u32 v = rmw_read(d, d->src_ea, 0, &cur, &r);
    const u8 res = m68k_nbcd(sr, v);
    rmw_write(d, d->src_ea, 0, &cur, &r, res);
    return;
  }
  const int ry = d->src_ea & 7, rx = d->reg & 7;
  if (!d->mem_form) {
    const u32 s = g_regs.d[ry], t = g_regs.d[rx];
    const u8 res = d->kind == kInsnAbcd ? m68k_abcd(sr, t, s) : m68k_sbcd(sr, t, s);
    m68k_dreg_write(rx, res, 0);
    return;
  }
  // Memory form -(Ay),-(Ax): the source is decremented and read first, then the destination, each
  // by 2 for A7 so the stack stays even; the result goes back to the destination byte.
  g_regs.a[ry] -= ry == 7 ? 2 : 1;
  const u32 s = m68k_read8(g_regs.a[ry]);
  g_regs.a[rx] -= rx == 7 ? 2 : 1;
  const u32 t = m68k_read8(g_regs.a[rx]);
  const u8 res = d->kind == kInsnAbcd ? m68k_abcd(sr, t, s) : m68k_sbcd(sr, t, s);
  m68k_write8(g_regs.a[rx], res);
}

static void m68k_addx_subx(const DecodedInsn* d) {
  u16& sr = g_regs.sr;
  const int size = d->size;
  const int ry = d->src_ea & 7, rx = d->reg & 7;
  const bool add = d->kind == kInsnAddx;
  if (!d->mem_form) {
    const u32 s = g_regs.d[ry], t = g_regs.d[rx];
    const u32 res = add ? m68k_addx(sr, t, s, size) : m68k_subx(sr, t, s, size);
    m68k_dreg_write(rx, res, size);
    return;
  }
  // Same order as the BCD memory form, with steps from ea_step.
  g_regs.a[ry] -= ea_step(size, ry);
  const u32 s = m68k_read_sized(size, g_regs.a[ry]);
  g_regs.a[rx] -= ea_step(size, rx);
  const u32 t = m68k_read_sized(size, g_regs.a[rx]);
  const u32 res = add ? m68k_addx(sr, t, s, size) : m68k_subx(sr, t, s, size);
  write_sized(size, g_regs.a[rx], res);
}

// DIVU/DIVS of Dn by the word operand.
static void m68k_divide(const DecodedInsn* d, OperandCursor* cur) {
  // The divide helpers return Dn unchanged for a zero divisor or an overflowing quotient, so the
  // plain assignment covers those cases.
  const u32 v = m68k_ea_read(d, d->src_ea, 1, cur, 0);
  u32& dn = g_regs.d[d->reg];
  dn = d->kind == kInsnDivu ? m68k_divu(g_regs.sr, dn, v) : m68k_divs(g_regs.sr, dn, v);
}

// Register shifts: an immediate count 1-8, or a data register's value modulo
// 64.
static void m68k_shift_reg(const DecodedInsn* d, int op) {
  // A negative src_ea marks an immediate count; otherwise it holds the count register, whose value
  // is taken modulo 64, so 70 shifts by 6.
  const u32 count = d->src_ea < 0 ? d->imm : (g_regs.d[d->src_ea & 7] & 63);
  const u32 res = m68k_shift(g_regs.sr, op, g_regs.d[d->reg], count, d->size);
  m68k_dreg_write(d->reg, res, d->size);
}

// Indexed by kind - kInsnLsl, so the eight shift kinds must be consecutive in the order Lsl, Lsr,
// Asl, Asr, Rol, Ror, Roxl, Roxr.
static const int kShiftOpOfKind[8] = {kShiftLsl, kShiftLsr, kShiftAsl, kShiftAsr,
                                      kShiftRol, kShiftRor, kShiftRoxl, kShiftRoxr};

// Returns 0 and stores the following address in *next_pc, or returns 1 after recording the halt
// address and opcode, leaving *next_pc untouched. The cursor starts at word 1, byte offset 2, just
// past the opcode.
s32 m68k_execute(const DecodedInsn* d, u32* next_pc) {
  const u32 pc = u32(d->pc);
  // Only addresses below $400000 are marked.
  if (pc < 0x400000) coverage_mark(pc);
  u32 next = pc + u32(d->length);
  u16& sr = g_regs.sr;
  OperandCursor cur = {d, 1, 2};
  const int size = d->size;

  switch (d->kind) {
    case kInsnMove: {
      const u32 v = operand_read(d, d->src_ea, size, &cur);
      operand_write(d, d->dst_ea, size, &cur, v);
      // Flags come from the value read, not from what the destination holds after the write.
      m68k_flags_logic(sr, v, size);
      break;
    }
    case kInsnMoveq:
      g_regs.d[d->reg] = d->imm;
      m68k_flags_logic(sr, d->imm, 2);
      break;
    // The return address is pc + length, past all extension words; the target is recorded before
    // the push.
    case kInsnJsr: {
      const u32 t = m68k_control_ea(d, d->src_ea, &cur);
      m68k_note_target(t);
      g_regs.a[7] -= 4;
      m68k_write32(g_regs.a[7], next);
      next = t;
      break;
    }
    case kInsnBsr:
      m68k_note_target(u32(d->target));
      g_regs.a[7] -= 4;
      m68k_write32(g_regs.a[7], next);
      next = u32(d->target);
      break;
    case kInsnJmp: {
      const u32 t = m68k_control_ea(d, d->src_ea, &cur);
      m68k_note_target(t);
      next = t;
      break;
    }
    case kInsnBra:
      next = u32(d->target);
      break;
    case kInsnBcc:
      // The condition is bits 8-11 of the opcode.
      if (m68k_cc_true(sr, (d->words[0] >> 8) & 15)) next = u32(d->target);
      break;
    case kInsnDbcc:
      // Only when the condition is false is the low word of Dn decremented, its upper word kept;
      // the branch is taken unless the old count was 0, so a count of 0 ends the loop with $FFFF
      // in the low word.
      if (!m68k_cc_true(sr, (d->words[0] >> 8) & 15)) {
        u32& r = g_regs.d[d->reg];
        const u16 old = u16(r);
        r = (r & 0xFFFF0000u) | u16(old - 1);
        if (old != 0) next = u32(d->target);
      }
      break;
    case kInsnRts:
      next = m68k_read32(g_regs.a[7]);
      g_regs.a[7] += 4;
      break;
    case kInsnRte:
      // Pops SR then PC; the mask $A71F keeps only bits 15, 13, 10-8 and 0-4 of the popped word.
      sr = u16(m68k_read16(g_regs.a[7]) & 0xA71F);
      g_regs.a[7] += 2;
      next = m68k_read32(g_regs.a[7]);
      g_regs.a[7] += 4;
      break;
    case kInsnNop:
      break;
    case kInsnMovea: {
      const u32 v = operand_read(d, d->src_ea, size, &cur);
      // The source is sign-extended to 32 bits and no flags change.
      g_regs.a[d->reg] = m68k_sign_extend(v, size);
      break;
    }
    case kInsnMovem:
      m68k_movem(d);
      break;
    case kInsnLea:
      g_regs.a[d->reg] = m68k_control_ea(d, d->src_ea, &cur);
      break;
    case kInsnPea: {
      const u32 a = m68k_control_ea(d, d->src_ea, &cur);
      g_regs.a[7] -= 4;
      m68k_write32(g_regs.a[7], a);
      break;
    }
    case kInsnTst:
      m68k_flags_logic(sr, operand_read(d, d->src_ea, size, &cur), size);
      break;
    case kInsnClr:
      // CLR writes without reading; Z is set, N, V and C cleared and X kept.
      m68k_ea_write(d, d->src_ea, size, &cur, 0, 0);
      sr = u16((sr & ~kCcNZVC) | kCcZ);
      break;
    case kInsnNeg:
    case kInsnNegx:
    case kInsnNot: {
      Rmw r;
      const u32 v = rmw_read(d, d->src_ea, size, &cur, &r);
      u32 res;
      if (d->kind == kInsnNeg) {
        res = m68k_neg(sr, v, size);
      } else if (d->kind == kInsnNegx) {
        res = m68k_negx(sr, v, size);
      } else {
        res = ~v & m68k_size_mask(size);
        m68k_flags_logic(sr, res, size);
      }
      rmw_write(d, d->src_ea, size, &cur, &r, res);
      break;
    }
    case kInsnExt: {
      u32& r = g_regs.d[d->reg];
      // Size 1 is EXT.W, byte to word with the upper word kept; size 2 is EXT.L, word to long.
      if (size == 1) {
        r = (r & 0xFFFF0000u) | (u32(s32(s8(u8(r)))) & 0xFFFFu);
        m68k_flags_logic(sr, r, 1);
      } else {
        r = u32(s32(s16(u16(r))));
        m68k_flags_logic(sr, r, 2);
      }
      break;
    }
    case kInsnSwap: {
      u32& r = g_regs.d[d->reg];
      r = (r >> 16) | (r << 16);
      m68k_flags_logic(sr, r, 2);
      break;
    }
    case kInsnOri:
    case kInsnAndi:
    case kInsnSubi:
    case kInsnAddi:
    case kInsnEori:
    case kInsnCmpi: {
      u32 imm;
      // The immediate is re-read from words and the cursor moved past it so the destination's
      // extension words follow: ADDI.L to (d16,A0) finds its displacement at words[3], byte offset
      // 6.
      if (size == 2) {
        imm = (u32(d->words[1]) << 16) | d->words[2];
        cur.index = 3;
        cur.offset = 6;
      } else {
        imm = size == 0 ? (d->words[1] & 0xFFu) : d->words[1];
        cur.index = 2;
        cur.offset = 4;
      }
      // CMPI only reads, so (An)+ advances on that read.
      if (d->kind == kInsnCmpi) {
        m68k_cmp(sr, m68k_ea_read(d, d->src_ea, size, &cur, 0), imm, size);
        break;
      }
      Rmw r;
      const u32 v = rmw_read(d, d->src_ea, size, &cur, &r);
      u32 res;
      switch (d->kind) {
        case kInsnOri: res = v | imm; m68k_flags_logic(sr, res, size); break;
        case kInsnAndi: res = v & imm; m68k_flags_logic(sr, res, size); break;
        case kInsnEori: res = v ^ imm; m68k_flags_logic(sr, res, size); break;
        case kInsnSubi: res = m68k_sub(sr, v, imm, size); break;
        default: res = m68k_add(sr, v, imm, size); break;
      }
      rmw_write(d, d->src_ea, size, &cur, &r, res);
      break;
    }
    case kInsnAdd:
    case kInsnSub: {
      const bool add = d->kind == kInsnAdd;
      // Bit 8 set makes the effective address the destination and Dn the source; clear, Dn
      // receives the result.
      if (d->words[0] & 0x100) {
        Rmw r;
        const u32 v = rmw_read(d, d->src_ea, size, &cur, &r);
        const u32 dn = g_regs.d[d->reg];
        const u32 res = add ? m68k_add(sr, v, dn, size) : m68k_sub(sr, v, dn, size);
        rmw_write(d, d->src_ea, size, &cur, &r, res);
      } else {
        const u32 v = operand_read(d, d->src_ea, size, &cur);
        const u32 dn = g_regs.d[d->reg];
        const u32 res = add ? m68k_add(sr, dn, v, size) : m68k_sub(sr, dn, v, size);
        m68k_dreg_write(d->reg, res, size);
      }
      break;
    }
    case kInsnAdda:
    case kInsnSuba: {
      // ADDA and SUBA sign-extend a word source and change all 32 bits with no flags.
      u32 v = operand_read(d, d->src_ea, size, &cur);
      if (size == 1) v = u32(s32(s16(u16(v))));
      if (d->kind == kInsnAdda)
        g_regs.a[d->reg] += v;
      else
        g_regs.a[d->reg] -= v;
      break;
    }
    case kInsnAddq:
    case kInsnSubq: {
      const bool add = d->kind == kInsnAddq;
      // An address register destination takes the whole 32-bit add or subtract and leaves the
      // flags alone.
      if (((d->src_ea >> 3) & 7) == 1) {
        u32& a = g_regs.a[d->src_ea & 7];
        a = add ? a + d->imm : a - d->imm;
        break;
      }
      Rmw r;
      const u32 v = rmw_read(d, d->src_ea, size, &cur, &r);
      const u32 res = add ? m68k_add(sr, v, d->imm, size) : m68k_sub(sr, v, d->imm, size);
      rmw_write(d, d->src_ea, size, &cur, &r, res);
      break;
    }
    case kInsnAnd:
    case kInsnOr: {
      const bool is_and = d->kind == kInsnAnd;
      const u32 dn = g_regs.d[d->reg];
      if (d->words[0] & 0x100) {
        Rmw r;
        const u32 v = rmw_read(d, d->src_ea, size, &cur, &r);
        const u32 res = is_and ? (v & dn) : (v | dn);
        m68k_flags_logic(sr, res, size);
        rmw_write(d, d->src_ea, size, &cur, &r, res);
      } else {
        const u32 v = operand_read(d, d->src_ea, size, &cur);
        const u32 res = is_and ? (v & dn) : (v | dn);
        m68k_flags_logic(sr, res, size);
        m68k_dreg_write(d->reg, res, size);
      }
      break;
    }
    case kInsnEor: {
      Rmw r;
      const u32 v = rmw_read(d, d->src_ea, size, &cur, &r);
      const u32 res = v ^ g_regs.d[d->reg];
      m68k_flags_logic(sr, res, size);
      rmw_write(d, d->src_ea, size, &cur, &r, res);
      break;
    }
    case kInsnCmp:
      m68k_cmp(sr, g_regs.d[d->reg], operand_read(d, d->src_ea, size, &cur), size);
      break;
    case kInsnCmpa: {
      u32 v = m68k_ea_read(d, d->src_ea, size, &cur, 0);
      if (size == 1) v = u32(s32(s16(u16(v))));
      // CMPA compares longs after sign-extending a word source.
      m68k_cmp(sr, g_regs.a[d->reg], v, 2);
      break;
    }
    case kInsnLsl:
    case kInsnLsr:
    case kInsnAsl:
    case kInsnAsr:
    case kInsnRol:
    case kInsnRor:
    case kInsnRoxl:
    case kInsnRoxr: {
      const int op = kShiftOpOfKind[d->kind - kInsnLsl];
      // Memory shifts are word-sized and by one bit.
      if (d->mem_shift) {
        Rmw r;
        const u32 v = rmw_read(d, d->src_ea, 1, &cur, &r);
        const u32 res = m68k_shift(sr, op, v, 1, 1);
        rmw_write(d, d->src_ea, 1, &cur, &r, res);
        break;
      }
      m68k_shift_reg(d, op);
      break;
    }
    case kInsnScc:
      // Scc writes $FF or $00 to the byte without reading it.
      m68k_ea_write(d, d->src_ea, 0, &cur, m68k_cc_true(sr, (d->words[0] >> 8) & 15) ? 0xFF : 0,
                    0);
      break;
    case kInsnLink: {
      // The register is read before the decrement: LINK A7 pushes the old A7.
      const u32 saved = g_regs.a[d->reg];
      g_regs.a[7] -= 4;
      m68k_write32(g_regs.a[7], saved);
      g_regs.a[d->reg] = g_regs.a[7];
      // The signed displacement word is added to A7; a negative one reserves frame space.
      g_regs.a[7] += u32(s32(s16(d->words[1])));
      break;
    }
    case kInsnUnlk: {
      // The load lands last: UNLK A7 leaves A7 equal to the long it read.
      const u32 frame = g_regs.a[d->reg];
      const u32 loaded = m68k_read32(frame);
      g_regs.a[7] = frame + 4;
      g_regs.a[d->reg] = loaded;
      break;
    }
    case kInsnMuls:
    case kInsnMulu: {
      const u32 v = m68k_ea_read(d, d->src_ea, 1, &cur, 0);
      u32& dn = g_regs.d[d->reg];
      dn = d->kind == kInsnMulu ? m68k_mulu(sr, dn, v) : m68k_muls(sr, dn, v);
      break;
    }
    case kInsnDivs:
    case kInsnDivu:
      m68k_divide(d, &cur);
      break;
    case kInsnAbcd:
    case kInsnSbcd:
    case kInsnNbcd:
      m68k_bcd(d);
      break;
    case kInsnBtst:
    case kInsnBchg:
    case kInsnBclr:
    case kInsnBset: {
      u32 bit;
      // Bit 8 set takes the bit number from Dn; the static form takes imm and skips its word so
      // the address's extension words start at words[2].
      if (d->words[0] & 0x100) {
        bit = g_regs.d[d->reg & 7] & 0xFF;
      } else {
        bit = d->imm;
        cur.index = 2;
        cur.offset = 4;
      }
      const bool reg_operand = ((d->src_ea >> 3) & 7) == 0;
      // A data register operand is a long with the bit number modulo 32; memory is a byte with it
      // modulo 8, so bit 10 in memory tests bit 2.
      const int osize = reg_operand ? 2 : 0;
      bit &= reg_operand ? 31 : 7;
      const u32 m = 1u << bit;
      Rmw r;
      const u32 v = d->kind == kInsnBtst ? m68k_ea_read(d, d->src_ea, osize, &cur, 0)
                                         : rmw_read(d, d->src_ea, osize, &cur, &r);
      // Z is the inverse of the tested bit before any change; other flags stay.
      sr = u16((v & m) ? (sr & ~kCcZ) : (sr | kCcZ));
      if (d->kind == kInsnBtst) break;
      const u32 res = d->kind == kInsnBchg ? (v ^ m) : d->kind == kInsnBclr ? (v & ~m) : (v | m);
      rmw_write(d, d->src_ea, osize, &cur, &r, res);
      break;
    }
    case kInsnTas: {
      Rmw r;
      const u32 v = rmw_read(d, d->src_ea, 0, &cur, &r);
      m68k_flags_logic(sr, v, 0);
      // TAS sets flags from the byte before setting its bit 7.
      rmw_write(d, d->src_ea, 0, &cur, &r, (v | 0x80) & 0xFF);
      break;
    }
    case kInsnMoveUsp:
      // Bit 3 of the opcode set copies USP into An; clear copies An into USP.
      if (d->words[0] & 8)
        g_regs.a[d->reg] = g_regs.usp;
      else
        g_regs.usp = g_regs.a[d->reg];
      break;
    case kInsnMoveSr:
    case kInsnMoveCcr: {
      const bool whole = d->kind == kInsnMoveSr;
      if (d->from_sr) {
        // Storing CCR writes a word whose upper byte is zero.
        m68k_ea_write(d, d->src_ea, 1, &cur, whole ? sr : (sr & 0x1Fu), 0);
      } else {
        const u32 w = m68k_ea_read(d, d->src_ea, 1, &cur, 0);
        // Loading CCR keeps SR's upper byte; loading SR keeps only the bits of the $A71F mask.
        sr = whole ? u16(w & 0xA71F) : u16((sr & 0xFF00) | (w & 0x1F));
      }
      break;
    }
    case kInsnExg: {
      const int x = (d->words[0] >> 9) & 7, y = d->words[0] & 7;
      const int opmode = (d->words[0] >> 3) & 0x1F;
      u32 *p, *q;
      // Opmode $08 swaps two data registers, $09 two address registers, and the other decoded
      // opmode, $11, a data with an address register.
      if (opmode == 0x08) {
        p = &g_regs.d[x];
        q = &g_regs.d[y];
      } else if (opmode == 0x09) {
        p = &g_regs.a[x];
        q = &g_regs.a[y];
      } else {
        p = &g_regs.d[x];
        q = &g_regs.a[y];
      }
      const u32 t = *p;
      *p = *q;
      *q = t;
      break;
    }
    case kInsnAddx:
    case kInsnSubx:
      m68k_addx_subx(d);
      break;
    case kInsnOriCcr: sr = u16((sr | (d->imm & 0x1F)) & 0xA71F); break;
    case kInsnOriSr: sr = u16((sr | d->imm) & 0xA71F); break;
    // ANDI to CCR ORs $A700 into the mask so the upper SR bits survive the AND.
    case kInsnAndiCcr: sr = u16(sr & ((d->imm & 0x1F) | 0xA700)); break;
    case kInsnAndiSr: sr = u16(sr & d->imm & 0xA71F); break;
    case kInsnEoriCcr: sr = u16(((d->imm & 0x1F) ^ sr) & 0xA71F); break;
    case kInsnEoriSr: sr = u16((sr ^ d->imm) & 0xA71F); break;
    case kInsnCmpm: {
      const int ry = d->src_ea & 7, rx = d->reg & 7;
      // Source (Ay)+ is read and advanced before destination (Ax)+, so with Ax = Ay the reads come
      // from consecutive elements; the flags are those of Ax's value minus Ay's.
      const u32 s = m68k_read_sized(size, g_regs.a[ry]);
      g_regs.a[ry] += ea_step(size, ry);
      const u32 t = m68k_read_sized(size, g_regs.a[rx]);
      g_regs.a[rx] += ea_step(size, rx);
      m68k_cmp(sr, t, s, size);
      break;
    }
    case kInsnRtr: {
      const u16 w = m68k_read16(g_regs.a[7]);
      // RTR restores only the five condition bits from the popped word, then pops PC.
      sr = u16((sr & 0xFF00) | (w & 0x1F));
      g_regs.a[7] += 2;
      next = m68k_read32(g_regs.a[7]);
      g_regs.a[7] += 4;
      break;
    }
    default:
      // Invalid words, STOP, TRAP, MOVEP, CHK, MOVEC, RESET, TRAPV and the
      // illegal/line A/line F group: nothing here can run them faithfully.
      g_interp.halt_pc = pc & 0xFFFFFF;
      g_interp.halt_opcode = d->words[0];
      return 1;
  }
  *next_pc = next;
  return 0;
}
