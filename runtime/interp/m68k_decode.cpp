// 68000 instruction decoder: one instruction word stream into a DecodedInsn.
// Decoding has no bus side effects and never fails: words the processor does
// not define become kind 0 (or 84) and the executor refuses them.
#include <cstring>

#include "runtime/bus/memory.h"
#include "runtime/interp/m68k_interp.h"

// Reads one byte on the console map using only the low 24 address bits: $FF0000 and up comes from
// work RAM by its low 16 bits, $400000 up to $FEFFFF reads as $FF, and anything lower indexes the
// ROM buffer directly.
u8 m68k_fetch_byte(u32 address) {
  address &= 0xFFFFFF;
  if (address >= 0xFF0000) return g_work_ram.bytes[address & 0xFFFF];
  if (address >= 0x400000) return 0xFF;
  return g_rom.bytes[address];
}

// Its address is what fetch_word compares against to recognise the interpreter's own context, so
// the context argument is ignored.
static u8 fetch_byte_callback(u32 address, void*) { return m68k_fetch_byte(address); }

const FetchContext* m68k_interp_fetch_context() {
  // The image is the RomImage buffer itself, so the direct path can never
  // read past it.
  static const FetchContext ctx = {g_rom.bytes, u32(sizeof(g_rom.bytes)), fetch_byte_callback,
                                   nullptr};
  return &ctx;
}

// Word fetch with the callback's semantics, without the indirect calls when
// the callback is ours.
static inline u16 fetch_word(const FetchContext* ctx, u32 address) {
  // Fast path for the interpreter's context. ROM is read directly only while a < $3FFFFF and RAM
  // only while a < $FFFFFF, so both bytes stay in one region. The two boundary words go byte by
  // byte: $3FFFFF pairs its ROM byte with $FF, and $FFFFFF wraps its second byte to ROM address 0.
  if (ctx->read_byte == fetch_byte_callback) {
    const u32 a = address & 0xFFFFFF;
    if (a < 0x3FFFFF) return u16((g_rom.bytes[a] << 8) | g_rom.bytes[a + 1]);
    if (a >= 0xFF0000 && a < 0xFFFFFF)
      return u16((g_work_ram.bytes[a & 0xFFFF] << 8) | g_work_ram.bytes[(a + 1) & 0xFFFF]);
    return u16((m68k_fetch_byte(a) << 8) | m68k_fetch_byte(a + 1));
  }
  if (ctx->read_byte)
    return u16((ctx->read_byte(address, ctx->context) << 8) |
               ctx->read_byte(address + 1, ctx->context));
  // Image-only contexts check in 64 bits so an address near $FFFFFFFF cannot wrap, and any word
  // not wholly inside the image reads as $FFFF.
  if (!ctx->image || u64(address) + 1 >= ctx->image_size) return 0xFFFF;
  return u16((ctx->image[address] << 8) | ctx->image[address + 1]);
}

u16 m68k_fetch16(const FetchContext* ctx, u32 address) { return fetch_word(ctx, address); }

u32 m68k_fetch32(const FetchContext* ctx, u32 address) {
  // Without a callback the whole long must fit in the image, so a long straddling its end reads as
  // all ones rather than one good word and one $FFFF.
  if (!ctx->read_byte) {
    if (!ctx->image || u64(address) + 3 >= ctx->image_size) return 0xFFFFFFFF;
  }
  return (u32(fetch_word(ctx, address)) << 16) | fetch_word(ctx, address + 2);
}

// Consumes the word at *pos. Only the first eight words of an instruction are kept in d->words;
// later ones are skipped, but pos and the final length still count them.
static inline u16 take_word(const FetchContext* ctx, u32* pos, DecodedInsn* d) {
  const u16 w = fetch_word(ctx, *pos);
  if (d->word_count < 8) d->words[d->word_count++] = w;
  *pos += 2;
  return w;
}

// Skips the extension words of one effective address from its mode and register fields; size
// matters only for immediates.
void m68k_decode_ext(const FetchContext* ctx, u32* pos, DecodedInsn* d, int mode, int reg,
                     int size) {
  int n = 0;
  switch (mode) {
    case 5:
    case 6:
      n = 1;
      break;
    case 7:
      switch (reg) {
        case 0: n = 1; break;
        case 1: n = 2; break;
        case 2: n = 1; break;
        case 3: n = 1; break;
        // An immediate byte still occupies a full word; only a long takes two. Registers 5 to 7 of
        // mode 7 take nothing.
        case 4: n = size == 2 ? 2 : 1; break;
        default: n = 0; break;
      }
      break;
    default:
      n = 0;
      break;
  }
  for (int i = 0; i < n; ++i) take_word(ctx, pos, d);
}

static inline void ea_words(const FetchContext* ctx, u32* pos, DecodedInsn* d, int ea, int size) {
  m68k_decode_ext(ctx, pos, d, (ea >> 3) & 7, ea & 7, size);
}

static const u32 kImmGroupKind[8] = {kInsnOri,  kInsnAndi, kInsnSubi, kInsnAddi,
                                     kInsnInvalid, kInsnEori, kInsnCmpi, kInsnInvalid};
// Rows are the shift type (00 arithmetic, 01 logical, 10 rotate with X, 11 rotate), columns
// direction bit 8, 0 right and 1 left.
static const u32 kShiftKind[4][2] = {
    {kInsnAsr, kInsnAsl}, {kInsnLsr, kInsnLsl}, {kInsnRoxr, kInsnRoxl}, {kInsnRor, kInsnRol}};

static void decode_line0(const FetchContext* ctx, u32* pos, DecodedInsn* d, u16 op) {
  const int ea = op & 0x3F;
  const int bits11_9 = (op >> 9) & 7;
  const int size = (op >> 6) & 3;
  // MOVEP has bit 8 set and mode 001, so it must be matched before the dynamic bit operations that
  // share bit 8; its register becomes a (d16,An) operand with one displacement word.
  if ((op & 0x0138) == 0x0108) {
    d->kind = kInsnMovep;
    d->size = (op & 0x40) ? 2 : 1;
    d->src_ea = (5 << 3) | (op & 7);
    d->reg = bits11_9;
    take_word(ctx, pos, d);
    return;
  }
  // Dynamic bit operation, bit number in the Dn of bits 11-9: the size field added to kInsnBtst
  // picks BTST, BCHG, BCLR or BSET. Size -1 leaves the width to the executor, which uses long for
  // a data register and byte otherwise.
  if (op & 0x0100) {
    d->kind = kInsnBtst + u32(size);
    d->size = -1;
    d->src_ea = ea;
    d->reg = bits11_9;
    ea_words(ctx, pos, d, ea, 0);
    return;
  }
  // The bit-number word precedes the effective address's extension words, so it must be taken
  // first.
  if (bits11_9 == 4) {
    d->kind = kInsnBtst + u32(size);
    d->size = -1;
    d->src_ea = ea;
    d->imm = take_word(ctx, pos, d) & 0xFF;
    ea_words(ctx, pos, d, ea, 0);
    return;
  }
  if (size == 3) {
    d->kind = kInsnInvalid;
    d->size = 1;
    take_word(ctx, pos, d);
    return;
  }
  // Destination $3C (mode 7, register 4) names CCR for a byte and SR for a word with ORI, ANDI and
  // EORI; the CCR kind plus the size gives the SR kind, and a byte immediate keeps its low 8 bits.
  if (ea == 0x3C && size < 2 && (bits11_9 == 0 || bits11_9 == 1 || bits11_9 == 5)) {
    const u32 base = bits11_9 == 0 ? kInsnOriCcr : bits11_9 == 1 ? kInsnAndiCcr : kInsnEoriCcr;
    d->kind = base + u32(size);
    d->size = size;
    d->src_ea = ea;
    const u16 w = take_word(ctx, pos, d);
    d->imm = size == 0 ? (w & 0xFFu) : w;
    return;
  }
  // The immediate precedes the destination's extension words. A byte immediate is sign-extended
  // into imm, so a low byte of $80 gives $FFFFFF80.
  d->kind = kImmGroupKind[bits11_9];
  d->size = size;
  d->src_ea = ea;
  if (size == 2) {
    const u32 hi = take_word(ctx, pos, d);
    const u32 lo = take_word(ctx, pos, d);
    d->imm = (hi << 16) | lo;
  } else if (size == 1) {
    d->imm = take_word(ctx, pos, d);
  } else {
    d->imm = u32(s32(s8(u8(take_word(ctx, pos, d)))));
  }
  ea_words(ctx, pos, d, ea, size);
}

// Absolute and PC-relative operands get a static target; register-based forms only have their
// extension words skipped, since their target depends on registers at run time.
static void decode_jump_operand(const FetchContext* ctx, u32* pos, DecodedInsn* d, u16 op) {
  const int ea = op & 0x3F;
  const int mode = ea >> 3, reg = ea & 7;
  d->size = -1;
  d->src_ea = ea;
  if (mode == 7 && reg == 1) {
    const u32 hi = take_word(ctx, pos, d);
    const u32 lo = take_word(ctx, pos, d);
    d->target = s32((hi << 16) | lo);
    d->has_target = 1;
  } else if (mode == 7 && reg == 2) {
    // The PC-relative base is the displacement word's own address: JMP (d16,PC) at $1000 with
    // displacement $0010 targets $1012.
    const u32 at = *pos;
    const u16 w = take_word(ctx, pos, d);
    d->target = s32(at + u32(s32(s16(w))));
    d->has_target = 1;
  } else if (mode == 7 && reg == 0) {
    d->target = s32(s16(take_word(ctx, pos, d)));
    d->has_target = 1;
  } else if ((mode == 7 && reg == 3) || mode == 5 || mode == 6) {
    take_word(ctx, pos, d);
  } else if (mode == 7 && reg == 4) {
    take_word(ctx, pos, d);
    take_word(ctx, pos, d);
  }
}

// Exact opcodes are tested first, then masks in an order that resolves overlaps: SWAP before PEA,
// TAS before TST, and the SR and CCR moves before the NEGX, CLR, NEG and NOT group, which rejects
// size 11.
static void decode_line4(const FetchContext* ctx, u32* pos, DecodedInsn* d, u16 op) {
  const int ea = op & 0x3F;
  const int mode = (op >> 3) & 7;
  const int size = (op >> 6) & 3;
  d->size = -1;
  switch (op) {
    case 0x4E75: d->kind = kInsnRts; return;
    case 0x4E71: d->kind = kInsnNop; return;
    case 0x4E72:
      d->kind = kInsnStop;
      d->imm = take_word(ctx, pos, d);
      return;
    case 0x4E73: d->kind = kInsnRte; return;
    case 0x4E70: d->kind = kInsnReset; return;
    case 0x4E76: d->kind = kInsnTrapv; return;
    case 0x4E77: d->kind = kInsnRtr; return;
    case 0x4E7A:
    case 0x4E7B:
      d->kind = kInsnMovec;
      d->size = 2;
      take_word(ctx, pos, d);
      return;
    case 0x4AFC: d->kind = kInsnIllegal; return;
    default: break;
  }
  if ((op & 0xFFC0) == 0x4EC0) {
    d->kind = kInsnJmp;
    decode_jump_operand(ctx, pos, d, op);
    return;
  }
  if ((op & 0xFFC0) == 0x4E80) {
    d->kind = kInsnJsr;
    decode_jump_operand(ctx, pos, d, op);
    return;
  }
  if ((op & 0xF1C0) == 0x41C0) {
    d->kind = kInsnLea;
    d->size = 2;
    d->reg = (op >> 9) & 7;
    d->src_ea = ea;
    ea_words(ctx, pos, d, ea, 2);
    return;
  }
  if ((op & 0xF1C0) == 0x4180) {
    d->kind = kInsnChk;
    d->size = 1;
    d->reg = (op >> 9) & 7;
    d->src_ea = ea;
    ea_words(ctx, pos, d, ea, 1);
    return;
  }
  if ((op & 0xFFF0) == 0x4E40) {
    d->kind = kInsnTrap;
    d->imm = op & 15;
    return;
  }
  if ((op & 0xFFF8) == 0x4E50) {
    d->kind = kInsnLink;
    d->size = 1;
    d->reg = op & 7;
    take_word(ctx, pos, d);
    return;
  }
  if ((op & 0xFFF8) == 0x4E58) {
    d->kind = kInsnUnlk;
    d->reg = op & 7;
    return;
  }
  if ((op & 0xFFF0) == 0x4E60) {
    d->kind = kInsnMoveUsp;
    d->size = 2;
    d->reg = op & 7;
    return;
  }
  const u16 top = op & 0xFFC0;
  if (top == 0x46C0 || top == 0x40C0 || top == 0x44C0 || top == 0x42C0) {
    d->kind = (top == 0x46C0 || top == 0x40C0) ? kInsnMoveSr : kInsnMoveCcr;
    d->from_sr = (top == 0x40C0 || top == 0x42C0) ? 1 : 0;
    d->size = 1;
    d->src_ea = ea;
    ea_words(ctx, pos, d, ea, 1);
    return;
  }
  // $4880 stores registers and $4C80 loads them; bit 6 selects long, and mode 000 is EXT instead.
  // The mask word is taken before the address words, where the executor expects it: mask in
  // words[1], address extensions from words[2].
  if ((op & 0xFF80) == 0x4880 || (op & 0xFF80) == 0x4C80) {
    const int sz = (op & 0x40) ? 2 : 1;
    d->size = sz;
    if (mode == 0) {
      d->kind = kInsnExt;
      d->reg = op & 7;
      return;
    }
    d->kind = kInsnMovem;
    d->src_ea = ea;
    take_word(ctx, pos, d);
    ea_words(ctx, pos, d, ea, sz);
    return;
  }
  if (top == 0x4AC0) {
    d->kind = kInsnTas;
    d->size = 0;
    d->src_ea = ea;
    ea_words(ctx, pos, d, ea, 0);
    return;
  }
  if ((op & 0xFF00) == 0x4A00 && size != 3) {
    d->kind = kInsnTst;
    d->size = size;
    d->src_ea = ea;
    ea_words(ctx, pos, d, ea, size);
    return;
  }
  if (top == 0x4800) {
    d->kind = kInsnNbcd;
    d->size = 0;
    d->src_ea = ea;
    ea_words(ctx, pos, d, ea, 0);
    return;
  }
  if ((op & 0xFFF8) == 0x4840) {
    d->kind = kInsnSwap;
    d->size = 1;
    d->reg = op & 7;
    return;
  }
  if (top == 0x4840) {
    d->kind = kInsnPea;
    d->size = 2;
    d->src_ea = ea;
    ea_words(ctx, pos, d, ea, 2);
    return;
  }
  const u16 group = op & 0xF700;
  if (group == 0x4000 || group == 0x4200 || group == 0x4400 || group == 0x4600) {
    if (size == 3) {
      d->kind = kInsnInvalid;
      return;
    }
    d->kind = group == 0x4000   ? kInsnNegx
              : group == 0x4200 ? kInsnClr
              : group == 0x4400 ? kInsnNeg
                                : kInsnNot;
    d->size = size;
    d->src_ea = ea;
    ea_words(ctx, pos, d, ea, size);
    return;
  }
  d->kind = kInsnInvalid;
}

// Returns 0 only for a null output. The record is zeroed, reg defaults to -1 for no register
// operand, and the top four opcode bits select the group.
u8 m68k_decode(const FetchContext* ctx, u32 address, DecodedInsn* d) {
  if (!d) return 0;
  std::memset(d, 0, sizeof(*d));
  d->pc = s32(address);
  d->reg = -1;
  if (!ctx) ctx = m68k_interp_fetch_context();
  const u16 op = fetch_word(ctx, address);
  d->words[0] = op;
  d->word_count = 1;
  u32 pos = address + 2;
  const int ea = op & 0x3F;
  const int mode = (op >> 3) & 7;
  const int bits11_9 = (op >> 9) & 7;
  const int size = (op >> 6) & 3;

  switch (op >> 12) {
    case 0x0:
      decode_line0(ctx, &pos, d, op);
      break;
    case 0x1:
    case 0x2:
    case 0x3: {
      const int line = op >> 12;
      // MOVE sizes are 01 byte, 11 word, 10 long. The destination keeps its mode in bits 6-8 and
      // register in 9-11, the reverse of the source; rebuilt in standard form, $2200 is MOVE.L
      // D0,D1. Source extension words come first.
      const int sz = line == 1 ? 0 : line == 2 ? 2 : 1;
      d->size = sz;
      d->src_ea = ea;
      d->dst_ea = (((op >> 6) & 7) << 3) | bits11_9;
      if (((op >> 6) & 7) == 1) {
        d->kind = kInsnMovea;
        d->reg = bits11_9;
      } else {
        d->kind = kInsnMove;
      }
      ea_words(ctx, &pos, d, d->src_ea, sz);
      ea_words(ctx, &pos, d, d->dst_ea, sz);
      break;
    }
    case 0x4:
      decode_line4(ctx, &pos, d, op);
      break;
    case 0x5:
      // Size 11 with mode 001 is DBcc, its displacement relative to the word after the opcode;
      // other size 11 words are Scc.
      if (size == 3) {
        if ((op & 0xF8) == 0xC8) {
          d->kind = kInsnDbcc;
          d->size = 1;
          d->reg = op & 7;
          const u16 w = take_word(ctx, &pos, d);
          d->target = s32(address + 2 + u32(s32(s16(w))));
          d->has_target = 1;
        } else {
          d->kind = kInsnScc;
          d->size = 0;
          d->src_ea = ea;
          ea_words(ctx, &pos, d, ea, 0);
        }
      } else {
        d->kind = (op & 0x100) ? kInsnSubq : kInsnAddq;
        // A data field of 0 means 8. An address register destination forces long, as the executor
        // changes all 32 bits.
        d->imm = bits11_9 ? u32(bits11_9) : 8u;
        d->size = mode == 1 ? 2 : size;
        d->src_ea = ea;
        ea_words(ctx, &pos, d, ea, d->size);
      }
      break;
    case 0x6: {
      // Condition 0 is BRA and 1 BSR. A displacement byte of 0 means a word follows and $FF a
      // long; otherwise the byte is the signed displacement from address + 2, so $6004 at $1000
      // targets $1006.
      const int cond = (op >> 8) & 15;
      d->kind = cond == 0 ? kInsnBra : cond == 1 ? kInsnBsr : kInsnBcc;
      d->size = -1;
      const u32 base = address + 2;
      const u8 disp = u8(op);
      if (disp == 0) {
        d->target = s32(base + u32(s32(s16(take_word(ctx, &pos, d)))));
      } else if (disp == 0xFF) {
        const u32 hi = take_word(ctx, &pos, d);
        const u32 lo = take_word(ctx, &pos, d);
        d->target = s32(base + ((hi << 16) | lo));
      } else {
        d->target = s32(base + u32(s32(s8(disp))));
      }
      d->has_target = 1;
      break;
    }
    case 0x7:
      d->kind = (op & 0x100) ? kInsnInvalid : kInsnMoveq;
      d->size = 2;
      d->reg = bits11_9;
      d->imm = u32(s32(s8(u8(op))));
      break;
    case 0x8:
    case 0xC: {
      const bool line8 = (op >> 12) == 0x8;
      if (line8) d->reg = bits11_9;
      const u16 m = op & 0xF1C0;
      if ((line8 && (m == 0x80C0 || m == 0x81C0)) || (!line8 && (m == 0xC0C0 || m == 0xC1C0))) {
        d->kind = line8 ? (m == 0x80C0 ? kInsnDivu : kInsnDivs)
                        : (m == 0xC0C0 ? kInsnMulu : kInsnMuls);
        d->size = 1;
        d->reg = bits11_9;
        d->src_ea = ea;
        ea_words(ctx, &pos, d, ea, 1);
        break;
      }
      if ((op & 0xF1F0) == (line8 ? 0x8100 : 0xC100)) {
        d->kind = line8 ? kInsnSbcd : kInsnAbcd;
        d->size = 0;
        d->reg = bits11_9;
        d->src_ea = op & 7;
        d->mem_form = (op & 8) ? 1 : 0;
        break;
      }
      if (!line8) {
        const u16 x = op & 0xF1F8;
        if (x == 0xC140 || x == 0xC148 || x == 0xC188) {
          d->kind = kInsnExg;
          d->size = 2;
          break;
        }
      }
      d->kind = line8 ? kInsnOr : kInsnAnd;
      d->size = size;
      d->reg = bits11_9;
      d->src_ea = ea;
      ea_words(ctx, &pos, d, ea, size);
      break;
    }
    case 0x9:
    case 0xD: {
      const bool add = (op >> 12) == 0xD;
      d->reg = bits11_9;
      // Size 11 is ADDA or SUBA, bit 8 choosing long. Bit 8 with mode 000 or 001 is ADDX or SUBX,
      // bit 3 marking the -(Ay),-(Ax) form; anything else is ADD or SUB.
      if (size == 3) {
        d->kind = add ? kInsnAdda : kInsnSuba;
        d->size = (op & 0x100) ? 2 : 1;
        d->src_ea = ea;
        ea_words(ctx, &pos, d, ea, d->size);
      } else if ((op & 0x100) && mode <= 1) {
        d->kind = add ? kInsnAddx : kInsnSubx;
        d->size = size;
        d->src_ea = ea;
        d->mem_form = (op & 8) ? 1 : 0;
      } else {
        d->kind = add ? kInsnAdd : kInsnSub;
        d->size = size;
        d->src_ea = ea;
        ea_words(ctx, &pos, d, ea, size);
      }
      break;
    }
    case 0xB:
      d->reg = bits11_9;
      d->src_ea = ea;
      if (size == 3) {
        d->kind = kInsnCmpa;
        d->size = (op & 0x100) ? 2 : 1;
        ea_words(ctx, &pos, d, ea, d->size);
      } else if (op & 0x100) {
        d->size = size;
        if (mode == 1) {
          d->kind = kInsnCmpm;
        } else {
          d->kind = kInsnEor;
          ea_words(ctx, &pos, d, ea, size);
        }
      } else {
        d->kind = kInsnCmp;
        d->size = size;
        ea_words(ctx, &pos, d, ea, size);
      }
      break;
    case 0xE: {
      const int dir = (op >> 8) & 1;
      // Size 11 is a memory shift, word-sized, type in bits 9-10. Otherwise the type is in bits
      // 3-4 and bit 5 picks a count register, kept in src_ea, over an immediate 1-8 with src_ea
      // -1; $E348 is LSL.W #1,D0.
      if (size == 3) {
        d->kind = kShiftKind[(op >> 9) & 3][dir];
        d->size = 1;
        d->mem_shift = 1;
        d->src_ea = ea;
        ea_words(ctx, &pos, d, ea, 1);
      } else {
        d->kind = kShiftKind[(op >> 3) & 3][dir];
        d->size = size;
        d->reg = op & 7;
        if (op & 0x20) {
          d->src_ea = bits11_9;
          d->imm = 0;
        } else {
          d->imm = bits11_9 ? u32(bits11_9) : 8u;
          d->src_ea = -1;
        }
      }
      break;
    }
    default:  // lines $A and $F
      d->kind = kInsnIllegal;
      d->size = -1;
      break;
  }
  d->length = s32(pos - address);
  return 1;
}
