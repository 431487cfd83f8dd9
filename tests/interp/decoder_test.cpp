/*
 * Checks the instruction decoder in several ways. A table of hand-written instruction words is
 * stored big-endian in ROM, and each decoded record is compared field by field. An assembled image
 * gives the start addresses of a long run of instructions; each decode must span exactly to the
 * next start, and each instruction is also run on its own in the executor. The remaining tests
 * check the form flags and the fetch paths: unmapped addresses, work RAM mirrored by its low 16
 * bits with wrap to ROM at the top, and a bounded direct image.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/interp/m68k_interp.h"
#include "tests/interp/interp_harness.h"

// Brings in the assembled image data used by the length and execution tests, as
// fixture_decode_lengths and fixture_decode_lengths_size.
QVL_FIXTURE_BLOB(decode_lengths);

namespace {

// The expected decoded record for one case. The effective-address fields use the 6-bit
// mode/register form: 0x18 is (A0)+, 0x39 is abs.L and 0x3C is immediate. A shift with an
// immediate count has src_ea -1.
struct DecodeCase {
  const char* text;
  u32 pc;
  std::vector<u16> words;
  u32 kind;
  // Operation size as 0, 1 or 2 for byte, word or long, or kNone for kinds without a size, such as
  // branches, RTS and the bit operations.
  s32 size;
  s32 length;
  s32 src_ea;
  s32 dst_ea;
  s32 reg;
  u32 imm;
  // An absolute address, e.g. BRA.W at 0x1000 with displacement 4 gives 0x1002 + 4 = 0x1006. JSR
  // abs.W 0xFF00 sign-extends to 0xFFFFFF00.
  s32 target;  // checked when has_target
  // Set for branches and for jumps whose destination follows from the words alone. JSR (A0) and
  // JMP d8(PC,D0) depend on registers and leave it 0.
  u8 has_target;
};

// Marks both unsized instructions and the absence of a register field.
constexpr s32 kNone = -1;

// Instruction words, what they decode to. Fields not named by a kind keep
// their cleared values (dst_ea 0, imm 0, reg -1).
const DecodeCase kCases[] = {
    {"BRA.W", 0x1000, {0x6000, 0x0004}, kInsnBra, kNone, 4, 0, 0, kNone, 0, 0x1006, 1},
    {"BRA long form", 0x1000, {0x60FF, 0x0000, 0x0010}, kInsnBra, kNone, 6, 0, 0, kNone, 0, 0x1012, 1},
    {"BRA.S to itself", 0x1000, {0x60FE}, kInsnBra, kNone, 2, 0, 0, kNone, 0, 0x1000, 1},
    {"BSR.W", 0x1000, {0x6100, 0x0010}, kInsnBsr, kNone, 4, 0, 0, kNone, 0, 0x1012, 1},
    {"BNE.S", 0x1000, {0x6602}, kInsnBcc, kNone, 2, 0, 0, kNone, 0, 0x1004, 1},
    {"DBRA D1", 0x1000, {0x51C9, 0xFFFC}, kInsnDbcc, 1, 4, 0, 0, 1, 0, 0x0FFE, 1},
    {"ADDQ.W #8,A0 is long", 0x1000, {0x5048}, kInsnAddq, 2, 2, 0x08, 0, kNone, 8, 0, 0},
    {"SUBQ.L #1,D0", 0x1000, {0x5380}, kInsnSubq, 2, 2, 0x00, 0, kNone, 1, 0, 0},
    {"ST D0", 0x1000, {0x50C0}, kInsnScc, 0, 2, 0x00, 0, kNone, 0, 0, 0},
    {"CMPI.B #$80,D0", 0x1000, {0x0C00, 0x0080}, kInsnCmpi, 0, 4, 0x00, 0, kNone, 0xFFFFFF80, 0, 0},
    {"ORI.L #$12345678,D0", 0x1000, {0x0080, 0x1234, 0x5678}, kInsnOri, 2, 6, 0, 0, kNone, 0x12345678, 0, 0},
    {"ADDI.W #1,abs.L", 0x1000, {0x0679, 0x0001, 0x00FF, 0x0000}, kInsnAddi, 1, 8, 0x39, 0, kNone, 1, 0, 0},
    {"BTST #3,D0", 0x1000, {0x0800, 0x0103}, kInsnBtst, kNone, 4, 0x00, 0, kNone, 0x03, 0, 0},
    {"BSET D1,(A0)", 0x1000, {0x03D0}, kInsnBset, kNone, 2, 0x10, 0, 1, 0, 0, 0},
    {"MOVEP.W", 0x1000, {0x0108, 0x0004}, kInsnMovep, 1, 4, 0x28, 0, 0, 0, 0, 0},
    {"line 0 size bits 11", 0x1000, {0x0AC0, 0x1234}, kInsnInvalid, 1, 4, 0, 0, kNone, 0, 0, 0},
    {"immediate group 7", 0x1000, {0x0E40, 0x1234}, kInsnInvalid, 1, 4, 0x00, 0, kNone, 0x1234, 0, 0},
    {"ORI to SR", 0x1000, {0x007C, 0x0700}, kInsnOriSr, 1, 4, 0x3C, 0, kNone, 0x0700, 0, 0},
    {"ORI to CCR", 0x1000, {0x003C, 0x0010}, kInsnOriCcr, 0, 4, 0x3C, 0, kNone, 0x10, 0, 0},
    {"ANDI to CCR", 0x1000, {0x023C, 0x00FE}, kInsnAndiCcr, 0, 4, 0x3C, 0, kNone, 0xFE, 0, 0},
    {"EORI to SR", 0x1000, {0x0A7C, 0x0001}, kInsnEoriSr, 1, 4, 0x3C, 0, kNone, 1, 0, 0},
    {"MOVE.L (A0)+,(A1)+", 0x1000, {0x22D8}, kInsnMove, 2, 2, 0x18, 0x19, kNone, 0, 0, 0},
    {"MOVE.W #imm,abs.L", 0x1000, {0x33FC, 0x1234, 0x00FF, 0x0000}, kInsnMove, 1, 8, 0x3C, 0x39, kNone, 0, 0, 0},
    {"MOVE.B d16(A0),d8(A1,D0)", 0x1000, {0x1368, 0x0010, 0x0004}, kInsnMove, 0, 6, 0x28, 0x29, kNone, 0, 0, 0},
    {"MOVE.W D0,A1 is MOVEA", 0x1000, {0x3240}, kInsnMovea, 1, 2, 0x00, 0x09, 1, 0, 0, 0},
    {"MOVEQ #-1,D3", 0x1000, {0x76FF}, kInsnMoveq, 2, 2, 0, 0, 3, 0xFFFFFFFF, 0, 0},
    {"line 7 bit 8", 0x1000, {0x7100}, kInsnInvalid, 2, 2, 0, 0, 0, 0, 0, 0},
    {"RTS", 0x1000, {0x4E75}, kInsnRts, kNone, 2, 0, 0, kNone, 0, 0, 0},
    {"STOP", 0x1000, {0x4E72, 0x2700}, kInsnStop, kNone, 4, 0, 0, kNone, 0x2700, 0, 0},
    {"TRAP #5", 0x1000, {0x4E45}, kInsnTrap, kNone, 2, 0, 0, kNone, 5, 0, 0},
    {"MOVEC", 0x1000, {0x4E7A, 0x0801}, kInsnMovec, 2, 4, 0, 0, kNone, 0, 0, 0},
    {"ILLEGAL", 0x1000, {0x4AFC}, kInsnIllegal, kNone, 2, 0, 0, kNone, 0, 0, 0},
    {"line A", 0x1000, {0xA123}, kInsnIllegal, kNone, 2, 0, 0, kNone, 0, 0, 0},
    {"line F", 0x1000, {0xF000}, kInsnIllegal, kNone, 2, 0, 0, kNone, 0, 0, 0},
    {"JMP abs.L", 0x1000, {0x4EF9, 0x0001, 0x2340}, kInsnJmp, kNone, 6, 0x39, 0, kNone, 0, 0x12340, 1},
    {"JSR abs.W", 0x1000, {0x4EB8, 0xFF00}, kInsnJsr, kNone, 4, 0x38, 0, kNone, 0, s32(0xFFFFFF00), 1},
    {"JSR (d16,PC)", 0x2000, {0x4EBA, 0x0100}, kInsnJsr, kNone, 4, 0x3A, 0, kNone, 0, 0x2102, 1},
    {"JSR (A0)", 0x1000, {0x4E90}, kInsnJsr, kNone, 2, 0x10, 0, kNone, 0, 0, 0},
    {"JMP d8(PC,D0)", 0x1000, {0x4EFB, 0x0006}, kInsnJmp, kNone, 4, 0x3B, 0, kNone, 0, 0, 0},
    {"LEA abs.L,A0", 0x1000, {0x41F9, 0x00FF, 0x0000}, kInsnLea, 2, 6, 0x39, 0, 0, 0, 0, 0},
    {"CHK", 0x1000, {0x4181}, kInsnChk, 1, 2, 0x01, 0, 0, 0, 0, 0},
    {"PEA (A0)", 0x1000, {0x4850}, kInsnPea, 2, 2, 0x10, 0, kNone, 0, 0, 0},
    {"SWAP D3", 0x1000, {0x4843}, kInsnSwap, 1, 2, 0, 0, 3, 0, 0, 0},
    {"EXT.W D2", 0x1000, {0x4882}, kInsnExt, 1, 2, 0, 0, 2, 0, 0, 0},
    {"EXT.L D2", 0x1000, {0x48C2}, kInsnExt, 2, 2, 0, 0, 2, 0, 0, 0},
    {"$4C80 decodes as EXT.W", 0x1000, {0x4C80}, kInsnExt, 1, 2, 0, 0, 0, 0, 0, 0},
    {"$4CC7 decodes as EXT.L", 0x1000, {0x4CC7}, kInsnExt, 2, 2, 0, 0, 7, 0, 0, 0},
    {"MOVEM.L regs,-(A7)", 0x1000, {0x48E7, 0xC080}, kInsnMovem, 2, 4, 0x27, 0, kNone, 0, 0, 0},
    {"MOVEM.W abs.L,regs", 0x1000, {0x4CB9, 0x0003, 0x00FF, 0x0000}, kInsnMovem, 1, 8, 0x39, 0, kNone, 0, 0, 0},
    {"LINK A6,#-8", 0x1000, {0x4E56, 0xFFF8}, kInsnLink, 1, 4, 0, 0, 6, 0, 0, 0},
    {"UNLK A6", 0x1000, {0x4E5E}, kInsnUnlk, kNone, 2, 0, 0, 6, 0, 0, 0},
    {"MOVE USP,A0", 0x1000, {0x4E68}, kInsnMoveUsp, 2, 2, 0, 0, 0, 0, 0, 0},
    {"MOVE SR,D0", 0x1000, {0x40C0}, kInsnMoveSr, 1, 2, 0x00, 0, kNone, 0, 0, 0},
    {"MOVE D0,CCR", 0x1000, {0x44C0}, kInsnMoveCcr, 1, 2, 0x00, 0, kNone, 0, 0, 0},
    {"TAS (A0)", 0x1000, {0x4AD0}, kInsnTas, 0, 2, 0x10, 0, kNone, 0, 0, 0},
    {"TST.L abs.W", 0x1000, {0x4AB8, 0x8000}, kInsnTst, 2, 4, 0x38, 0, kNone, 0, 0, 0},
    {"NBCD D0", 0x1000, {0x4800}, kInsnNbcd, 0, 2, 0, 0, kNone, 0, 0, 0},
    {"CLR.W D1", 0x1000, {0x4241}, kInsnClr, 1, 2, 0x01, 0, kNone, 0, 0, 0},
    {"NEGX.L (A0)+", 0x1000, {0x4098}, kInsnNegx, 2, 2, 0x18, 0, kNone, 0, 0, 0},
    {"$4C40 decodes as NEG.W", 0x1000, {0x4C40}, kInsnNeg, 1, 2, 0x00, 0, kNone, 0, 0, 0},
    {"$4E78 decodes as NOT.W abs.W", 0x1000, {0x4E78, 0x1234}, kInsnNot, 1, 4, 0x38, 0, kNone, 0, 0, 0},
    {"$4E10 decodes as NOT.B", 0x1000, {0x4E10}, kInsnNot, 0, 2, 0x10, 0, kNone, 0, 0, 0},
    {"RTE", 0x1000, {0x4E73}, kInsnRte, kNone, 2, 0, 0, kNone, 0, 0, 0},
    {"RTR", 0x1000, {0x4E77}, kInsnRtr, kNone, 2, 0, 0, kNone, 0, 0, 0},
    {"RESET", 0x1000, {0x4E70}, kInsnReset, kNone, 2, 0, 0, kNone, 0, 0, 0},
    {"TRAPV", 0x1000, {0x4E76}, kInsnTrapv, kNone, 2, 0, 0, kNone, 0, 0, 0},
    {"DIVU.W D1,D0", 0x1000, {0x80C1}, kInsnDivu, 1, 2, 0x01, 0, 0, 0, 0, 0},
    {"DIVS.W #imm,D2", 0x1000, {0x85FC, 0x0007}, kInsnDivs, 1, 4, 0x3C, 0, 2, 0, 0, 0},
    {"MULU.W (A0),D1", 0x1000, {0xC2D0}, kInsnMulu, 1, 2, 0x10, 0, 1, 0, 0, 0},
    {"MULS.W D1,D0", 0x1000, {0xC1C1}, kInsnMuls, 1, 2, 0x01, 0, 0, 0, 0, 0},
    {"SBCD D1,D0", 0x1000, {0x8101}, kInsnSbcd, 0, 2, 1, 0, 0, 0, 0, 0},
    {"ABCD -(A1),-(A0)", 0x1000, {0xC109}, kInsnAbcd, 0, 2, 1, 0, 0, 0, 0, 0},
    {"OR.W D0,(A1)", 0x1000, {0x8151}, kInsnOr, 1, 2, 0x11, 0, 0, 0, 0, 0},
    {"AND.L #imm,D3", 0x1000, {0xC6BC, 0x0000, 0x00FF}, kInsnAnd, 2, 6, 0x3C, 0, 3, 0, 0, 0},
    {"EXG D0,D1", 0x1000, {0xC141}, kInsnExg, 2, 2, 0, 0, kNone, 0, 0, 0},
    {"EXG D0,A1", 0x1000, {0xC189}, kInsnExg, 2, 2, 0, 0, kNone, 0, 0, 0},
    {"ADD.W D1,D0", 0x1000, {0xD041}, kInsnAdd, 1, 2, 0x01, 0, 0, 0, 0, 0},
    {"ADDA.W D1,A0", 0x1000, {0xD0C1}, kInsnAdda, 1, 2, 0x01, 0, 0, 0, 0, 0},
    {"ADDA.L #imm,A0", 0x1000, {0xD1FC, 0x0001, 0x0000}, kInsnAdda, 2, 6, 0x3C, 0, 0, 0, 0, 0},
    {"ADDX.L D1,D0", 0x1000, {0xD181}, kInsnAddx, 2, 2, 0x01, 0, 0, 0, 0, 0},
    {"SUBX.B -(A1),-(A0)", 0x1000, {0x9109}, kInsnSubx, 0, 2, 0x09, 0, 0, 0, 0, 0},
    {"SUB.L (A0)+,D2", 0x1000, {0x9498}, kInsnSub, 2, 2, 0x18, 0, 2, 0, 0, 0},
    {"SUBA.L A1,A0", 0x1000, {0x91C9}, kInsnSuba, 2, 2, 0x09, 0, 0, 0, 0, 0},
    {"CMP.B D1,D0", 0x1000, {0xB001}, kInsnCmp, 0, 2, 0x01, 0, 0, 0, 0, 0},
    {"CMPA.W (A1),A0", 0x1000, {0xB0D1}, kInsnCmpa, 1, 2, 0x11, 0, 0, 0, 0, 0},
    {"CMPM.B (A0)+,(A1)+", 0x1000, {0xB308}, kInsnCmpm, 0, 2, 0x08, 0, 1, 0, 0, 0},
    {"EOR.W D0,D1", 0x1000, {0xB141}, kInsnEor, 1, 2, 0x01, 0, 0, 0, 0, 0},
    {"LSL.L #8,D0", 0x1000, {0xE188}, kInsnLsl, 2, 2, -1, 0, 0, 8, 0, 0},
    {"LSL.L D1,D0", 0x1000, {0xE3A8}, kInsnLsl, 2, 2, 1, 0, 0, 0, 0, 0},
    {"ASR.B #1,D2", 0x1000, {0xE202}, kInsnAsr, 0, 2, -1, 0, 2, 1, 0, 0},
    {"ROXR.W D3,D4", 0x1000, {0xE674}, kInsnRoxr, 1, 2, 3, 0, 4, 0, 0, 0},
    {"ROL.W #1,D0", 0x1000, {0xE358}, kInsnRol, 1, 2, -1, 0, 0, 1, 0, 0},
    {"ASL.W (A0)", 0x1000, {0xE1D0}, kInsnAsl, 1, 2, 0x10, 0, kNone, 0, 0, 0},
    {"ROR.W abs.L", 0x1000, {0xE6F9, 0x00FF, 0x0000}, kInsnRor, 1, 6, 0x39, 0, kNone, 0, 0, 0},
};

class Decoder : public ::testing::Test {
 protected:
  // Each test starts from ih::reset_machine(). The tests rely on it to start from a known machine
  // state before storing their own ROM words and registers.
  void SetUp() override { ih::reset_machine(); }
};

TEST_F(Decoder, InstructionWordsToRecords) {
  for (const DecodeCase& c : kCases) {
    SCOPED_TRACE(c.text);
    // Each case writes its words at its own pc. Bytes past them may remain from earlier cases, and
    // the decoded length is what shows how many words were taken.
    for (size_t i = 0; i < c.words.size(); ++i) be_store16(&g_rom.bytes[c.pc + 2 * i], c.words[i]);
    DecodedInsn d;
    // The decoder returns 1 when it filled the record.
    ASSERT_EQ(m68k_decode(m68k_interp_fetch_context(), c.pc, &d), 1);
    EXPECT_EQ(d.pc, s32(c.pc));
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.size, c.size);
    EXPECT_EQ(d.length, c.length);
    // The word count must be the byte length halved: a 6-byte BRA long form is 3 words.
    EXPECT_EQ(d.word_count, c.length / 2);
    // Only the words present in both the record and the case are compared.
    for (s32 i = 0; i < d.word_count && i < s32(c.words.size()); ++i) EXPECT_EQ(d.words[i], c.words[i]);
    EXPECT_EQ(d.src_ea, c.src_ea);
    EXPECT_EQ(d.dst_ea, c.dst_ea);
    EXPECT_EQ(d.reg, c.reg);
    EXPECT_EQ(d.imm, c.imm);
    EXPECT_EQ(d.has_target, c.has_target);
    // The target is only meaningful when has_target is set, so it is left unchecked otherwise.
    if (c.has_target) {
      EXPECT_EQ(d.target, c.target);
    }
  }
}

// Every family in every addressing mode it takes, as the assembler laid it
// out: each decode must end exactly where the next instruction starts, keep
// every word it consumed, and never take a 68000 instruction for an
// undefined word.
TEST_F(Decoder, LengthsAgreeWithTheAssembler) {
  FixtureImage img;
  img.put_blob(fixture_decode_lengths, fixture_decode_lengths_size);
  ih::load_image(img);
  // The image holds a big-endian count at 0xF000 and a start-address table at 0xF004. Entry i + 1
  // is where instruction i ends, so the table holds count + 1 addresses.
  const u32 count = be_load32(&g_rom.bytes[0xF000]);
  // A count above 1000 shows the table really came from the image and not from blank ROM.
  ASSERT_GT(count, 1000u);
  const FetchContext* ctx = m68k_interp_fetch_context();
  for (u32 i = 0; i < count; ++i) {
    const u32 at = be_load32(&g_rom.bytes[0xF004 + 4 * i]);
    const u32 next = be_load32(&g_rom.bytes[0xF008 + 4 * i]);
    SCOPED_TRACE(testing::Message() << "instruction " << i << " at $" << std::hex << at
                                    << " opcode $" << be_load16(&g_rom.bytes[at]));
    DecodedInsn d;
    ASSERT_EQ(m68k_decode(ctx, at, &d), 1);
    // The length must equal the gap to the next start. An instruction at 0x200 followed by one at
    // 0x206 must decode with length 6.
    EXPECT_EQ(u32(d.length), next - at);
    EXPECT_EQ(d.word_count * 2, d.length);
    for (s32 w = 0; w < d.word_count; ++w) EXPECT_EQ(d.words[w], be_load16(&g_rom.bytes[at + 2 * w]));
    // No instruction in the assembled run may decode as invalid.
    EXPECT_NE(d.kind, u32(kInsnInvalid));
  }
}

// The same instructions one at a time in the executor, operands in work RAM:
// only the kinds that stand for exceptions or rare instructions halt.
TEST_F(Decoder, EveryAssembledInstructionExecutesUnlessItsKindHalts) {
  FixtureImage img;
  img.put_blob(fixture_decode_lengths, fixture_decode_lengths_size);
  ih::load_image(img);
  const u32 count = be_load32(&g_rom.bytes[0xF000]);
  u32 halted = 0;
  for (u32 i = 0; i < count; ++i) {
    const u32 at = be_load32(&g_rom.bytes[0xF004 + 4 * i]);
    SCOPED_TRACE(testing::Message() << "instruction " << i << " at $" << std::hex << at
                                    << " opcode $" << be_load16(&g_rom.bytes[at]));
    // Each data register gets r + 1. Each address register points into work RAM at 0xFF8000 +
    // 0x100 * r, so memory operands through A0 to A7 land in distinct RAM blocks.
    for (int r = 0; r < 8; ++r) {
      g_regs.d[r] = u32(r + 1);
      g_regs.a[r] = 0xFF8000 + 0x100 * u32(r);
    }
    // Supervisor mode with interrupt mask 7, reset before every instruction so one instruction's
    // status changes can't affect the next.
    g_regs.sr = 0x2700;
    DecodedInsn d;
    m68k_decode(m68k_interp_fetch_context(), at, &d);
    // The kinds expected to stop the executor. Every other assembled instruction must run to
    // completion.
    const bool halts = d.kind == kInsnStop || d.kind == kInsnTrap || d.kind == kInsnTrapv ||
                       d.kind == kInsnReset || d.kind == kInsnIllegal || d.kind == kInsnChk ||
                       d.kind == kInsnMovep;
    // Here a status of 1 means the executor halted and 0 means it finished the instruction.
    const s32 st = ih::exec_at(at);
    EXPECT_EQ(st, halts ? 1 : 0);
    // Whether the instruction halted or not, the executor must not report a bad effective address.
    EXPECT_EQ(g_interp.bad_ea, 0);
    if (st) {
      ++halted;
      // A halt must report the address where the halting instruction starts.
      EXPECT_EQ(g_interp.halt_pc, at);
    }
  }
  // The image holds nine halting instructions in total, counted by kind as listed.
  EXPECT_EQ(halted, 9u);  // CHK twice, MOVEP twice, STOP, TRAP, TRAPV, RESET, ILLEGAL
}

TEST_F(Decoder, FormFlags) {
  // Six one-word instructions at consecutive even addresses. These are ABCD in memory and register
  // forms, MOVE from SR and MOVE to SR, then ASL on memory and LSL on a register, so each flag is
  // seen both set and clear.
  ih::put_words(0x1000, {0xC109, 0xC101, 0x40C0, 0x46C0, 0xE1D0, 0xE188});
  DecodedInsn d;
  const FetchContext* ctx = m68k_interp_fetch_context();
  m68k_decode(ctx, 0x1000, &d);
  EXPECT_EQ(d.mem_form, 1);
  m68k_decode(ctx, 0x1002, &d);
  EXPECT_EQ(d.mem_form, 0);
  m68k_decode(ctx, 0x1004, &d);
  EXPECT_EQ(d.from_sr, 1);
  m68k_decode(ctx, 0x1006, &d);
  EXPECT_EQ(d.from_sr, 0);
  m68k_decode(ctx, 0x1008, &d);
  EXPECT_EQ(d.mem_shift, 1);
  m68k_decode(ctx, 0x100A, &d);
  EXPECT_EQ(d.mem_shift, 0);
  // With no record to fill, decoding reports failure with 0.
  EXPECT_EQ(m68k_decode(ctx, 0x1000, nullptr), 0);
}

TEST_F(Decoder, FetchesOutsideRomAndRamReadOnesWithoutTouchingTheBus) {
  // Snapshot of the bus access count. It must not change, which shows that fetches from unmapped
  // space never go through the bus.
  const u64 accesses = g_bus_ring.total;
  DecodedInsn d;
  m68k_decode(m68k_interp_fetch_context(), 0xA10000, &d);
  // An unmapped fetch yields all ones, and 0xFFFF decodes as the illegal kind, like the other line
  // F words.
  EXPECT_EQ(d.words[0], 0xFFFF);
  EXPECT_EQ(d.kind, kInsnIllegal);
  EXPECT_EQ(g_bus_ring.total, accesses);
}

TEST_F(Decoder, FetchesWorkRamByItsLowSixteenBits) {
  // Work RAM is indexed by the address's low 16 bits, so 0xFF8000 reads offset 0x8000. There the
  // bytes 0x4E75 form RTS.
  g_work_ram.bytes[0x8000] = 0x4E;
  g_work_ram.bytes[0x8001] = 0x75;
  // A word at the top of the address space takes its second byte from
  // address 0, the ROM.
  g_work_ram.bytes[0xFFFF] = 0x70;
  // Work RAM offset 0 holds 0x99 and ROM byte 0 holds 0x05. The expected 0x7005 shows that the
  // wrap past 0xFFFFFF reads ROM, not work RAM.
  g_work_ram.bytes[0x0000] = 0x99;
  g_rom.bytes[0] = 0x05;
  DecodedInsn d;
  m68k_decode(m68k_interp_fetch_context(), 0xFF8000, &d);
  EXPECT_EQ(d.kind, kInsnRts);
  EXPECT_EQ(m68k_fetch16(m68k_interp_fetch_context(), 0xFFFFFF), 0x7005);
}

TEST_F(Decoder, FetchContextIsBoundedByTheRomImage) {
  const FetchContext* ctx = m68k_interp_fetch_context();
  // The interpreter's context reads straight from the ROM array and is bounded by its full size.
  EXPECT_EQ(ctx->image, g_rom.bytes);
  EXPECT_EQ(ctx->image_size, u32(sizeof(g_rom.bytes)));
  // The direct image path (no callback) stops at the image's end instead of
  // reading past it.
  const u8 image[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  // The two null members mean no callback, so fetches use only the six-byte image.
  FetchContext direct = {image, 6, nullptr, nullptr};
  EXPECT_EQ(m68k_fetch16(&direct, 0), 0x1234);
  EXPECT_EQ(m68k_fetch16(&direct, 4), 0x9ABC);
  // At offset 5 only one byte remains, so the fetch yields all ones rather than a partial word.
  EXPECT_EQ(m68k_fetch16(&direct, 5), 0xFFFF);
  EXPECT_EQ(m68k_fetch32(&direct, 2), 0x56789ABCu);
  // A long at offset 3 would need bytes 3 to 6, one past the end, so it yields all ones, while
  // offset 2 fits exactly.
  EXPECT_EQ(m68k_fetch32(&direct, 3), 0xFFFFFFFFu);
}

}  // namespace
