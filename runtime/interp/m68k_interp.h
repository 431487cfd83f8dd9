// The built-in 68000 interpreter: decoder, executor, cycle charge and the run
// entry points used by the Tier-3 floor, RAM code and forced-interpreter mode.
#pragma once
#include <cstdio>

#include "runtime/common/types.h"

// What an instruction word decodes to.
enum InsnKind : u32 {
  kInsnInvalid = 0,
  kInsnMove = 1,
  kInsnMoveq = 2,
  kInsnJsr = 3,
  kInsnBsr = 4,
  kInsnJmp = 5,
  kInsnBra = 6,
  kInsnBcc = 7,
  kInsnDbcc = 8,
  kInsnRts = 9,
  kInsnRte = 10,
  kInsnNop = 11,
  kInsnStop = 12,
  kInsnTrap = 13,
  kInsnMovea = 14,
  kInsnMovem = 15,
  kInsnLea = 16,
  kInsnPea = 17,
  kInsnTst = 18,
  kInsnClr = 19,
  kInsnNeg = 20,
  kInsnNegx = 21,
  kInsnNot = 22,
  kInsnExt = 23,
  kInsnSwap = 24,
  kInsnOri = 25,
  kInsnAndi = 26,
  kInsnSubi = 27,
  kInsnAddi = 28,
  kInsnEori = 29,
  kInsnCmpi = 30,
  kInsnAdd = 31,
  kInsnAdda = 32,
  kInsnAddq = 33,
  kInsnSub = 34,
  kInsnSuba = 35,
  kInsnSubq = 36,
  kInsnAnd = 37,
  kInsnOr = 38,
  kInsnEor = 39,
  kInsnCmp = 40,
  kInsnCmpa = 41,
  kInsnLsl = 42,
  kInsnLsr = 43,
  kInsnAsl = 44,
  kInsnAsr = 45,
  kInsnRol = 46,
  kInsnRor = 47,
  kInsnRoxl = 48,
  kInsnRoxr = 49,
  kInsnScc = 50,
  kInsnLink = 51,
  kInsnUnlk = 52,
  kInsnMuls = 53,
  kInsnMulu = 54,
  kInsnDivs = 55,
  kInsnDivu = 56,
  kInsnAbcd = 57,
  kInsnSbcd = 58,
  kInsnBtst = 59,
  kInsnBchg = 60,
  kInsnBclr = 61,
  kInsnBset = 62,
  kInsnMovep = 63,
  kInsnChk = 64,
  kInsnNbcd = 65,
  kInsnTas = 66,
  kInsnMoveUsp = 67,
  kInsnMoveSr = 68,
  kInsnMoveCcr = 69,
  kInsnMovec = 70,
  kInsnExg = 71,
  kInsnAddx = 72,
  kInsnSubx = 73,
  kInsnOriCcr = 74,
  kInsnOriSr = 75,
  kInsnAndiCcr = 76,
  kInsnAndiSr = 77,
  kInsnEoriCcr = 78,
  kInsnEoriSr = 79,
  kInsnCmpm = 80,
  kInsnRtr = 81,
  kInsnReset = 82,
  kInsnTrapv = 83,
  kInsnIllegal = 84,
  kInsnKindCount = 85,
};

// One decoded instruction. Sizes: 0 byte, 1 word, 2 long, -1 none.
// Effective addresses are mode x 8 + register.
struct DecodedInsn {
  s32 pc;
  u32 kind;
  s32 size;
  u16 words[8];
  s32 word_count;
  s32 length;
  s32 src_ea;
  s32 dst_ea;
  s32 reg;
  u32 imm;
  s32 target;
  u8 has_target;
  u8 from_sr;
  u8 mem_form;
  u8 mem_shift;
};

// Where instruction words come from. With a callback every byte goes through
// it; without one the image is read directly, bounded by image_size.
struct FetchContext {
  const u8* image;
  u32 image_size;
  u8 (*read_byte)(u32 address, void* context);
  void* context;
};

// Result of every run entry point.
enum InterpStatus : s32 {
  kInterpDone = 0,
  kInterpHalted = 1,
  kInterpRunaway = 2,
  kInterpOutside = 3,
};

constexpr u32 kJumpTargetCapacity = 512;
constexpr u64 kInterpRunawayLimit = 50000000;

struct JumpTargetList {
  u32 count;
  u32 address[kJumpTargetCapacity];
};

// Process-wide interpreter state: where the last halt happened, the
// forbidden-write flag the run loops test after every instruction, and the
// instruction count of the current run.
struct InterpState {
  u32 halt_pc;
  u16 halt_opcode;
  u8 bad_ea;
  u64 run_insn_count;
};

extern InterpState g_interp;
extern JumpTargetList g_jump_targets;

// Operand cursor: the next extension word of the record and its byte offset
// from the instruction's address (the base of PC-relative modes).
struct OperandCursor {
  const DecodedInsn* insn;
  s32 index;
  s32 offset;
};

// Decoder.
u8 m68k_fetch_byte(u32 address);
u16 m68k_fetch16(const FetchContext* ctx, u32 address);
u32 m68k_fetch32(const FetchContext* ctx, u32 address);
void m68k_decode_ext(const FetchContext* ctx, u32* pos, DecodedInsn* d, int mode, int reg,
                     int size);
u8 m68k_decode(const FetchContext* ctx, u32 address, DecodedInsn* d);
// The process's fetch context (RomImage with the work-RAM aware callback),
// filled on first use.
const FetchContext* m68k_interp_fetch_context();

// Executor. Returns 0 (executed, *next_pc set) or 1 (halted).
s32 m68k_execute(const DecodedInsn* d, u32* next_pc);
u32 m68k_ea_read(const DecodedInsn* d, int ea, int size, OperandCursor* cur, int rmw);
void m68k_ea_write(const DecodedInsn* d, int ea, int size, OperandCursor* cur, u32 value, int rmw);
u32 m68k_control_ea(const DecodedInsn* d, int ea, OperandCursor* cur);
u32 m68k_read_sized(int size, u32 address);
void m68k_dreg_write(int reg, u32 value, int size);
u32 m68k_ext_word(OperandCursor* cur, int size);
int m68k_condition(int cc);
void m68k_note_target(u32 address);

// Timing.
s32 m68k_insn_cycles(const DecodedInsn* d);
s32 m68k_ea_cycles(int ea, int size);

// Run entry points. A run started while another is suspended inside one of
// its instructions (an interrupt handler's run during a capsule's bus access)
// puts the suspended run's InterpState and JumpTargetList back when it ends;
// its own halt details are then available only through the _report forms.
InterpStatus m68k_interp_run_subroutine(u32 pc, u32* exit_pc);
InterpStatus m68k_interp_run_exception(u32 pc);
InterpStatus m68k_interp_run_ram(u32 pc, u32* exit_pc);
InterpStatus m68k_interp_step();

// What the game fiber's interpreter step is doing, for a save made while it
// is suspended: phase 0 between steps, 1 carrying out the instruction at pc
// (ring_total: the access count when it began), 2 charging it (g_regs.pc is
// then the next instruction's).
struct InterpStepMark {
  u32 phase;
  u32 pc;
  u64 ring_total;
};
extern InterpStepMark g_interp_step_mark;
// One step of a run resumed from a save file outside the forced-interpreter
// mode, in the routines that were open at the save: each instruction
// charges what the native routine standing for it charges (the model of
// native_cycles.h), and the calls, returns and jumps to other routines go
// the way the kit makes them (a JSR or BSR runs its callee natively or
// through the floor, its charge after the callee; an RTS charges 16 and the
// routine it returns to then charges its call; a jump to another routine
// runs that routine natively in place).
InterpStatus m68k_resume_step();

// The same RAM run with its halt report handed back directly, for a caller
// that must not read the process-wide state after a possibly nested run.
InterpStatus m68k_interp_run_ram_report(u32 pc, u32* exit_pc, u32* halt_pc, u16* halt_opcode);
// The same for the subroutine capsule, with its jump targets copied out.
InterpStatus m68k_interp_run_subroutine_report(u32 pc, u32* exit_pc, u32* halt_pc,
                                               u16* halt_opcode, JumpTargetList* targets);

// Coverage of interpreted ROM code (word addresses below $400000).
// Writes "%06X\n" per executed address; -1 when nothing was ever interpreted.
long m68k_interp_write_coverage(FILE* stream);
int m68k_interp_coverage_has(u32 address);

// Forgets every decoded instruction kept for ROM code. Needed only when the
// ROM image bytes change after instructions ran (tests load new images).
void m68k_interp_flush_decode_cache();
