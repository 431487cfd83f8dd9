// Where the game fiber stands in 68000 terms, so that a save file can name
// it and a load can start the game again from there without the native call
// stack of the run that saved it.
//
// Two kinds of position are known exactly:
//  - at a read: the fiber was suspended inside the read of a VDP status
//    loop's MOVE.W (An),Dx (native routines mark the loops of the video
//    library, the interpreter any such instruction it is running) before
//    the read took place. The read is done again, without the bookkeeping
//    that already happened, and the run goes on from the next instruction.
//  - at an instruction: the interpreter had finished an instruction and was
//    suspended in its charge; the run goes on at the next one.
// Anywhere else (inside a native routine's body, mid-instruction) the
// position is not known and a save waits for a frame end where it is.
//
// After a load the game fiber restarts in the interpreter at the position,
// on the loaded registers and 68000 stack. Under QUARVEL_FORCE_INTERP the
// interpreter drives the game as it always does there; otherwise calls from
// the interpreted code to routines the dispatch table knows run those
// routines natively, and the outer routines that were open at the save
// (whose native frames are gone) finish in the interpreter.
#pragma once
#include "runtime/common/types.h"

enum ResumeKind : u32 {
  kResumeNone = 0,
  kResumeAtRead = 1,
  kResumeAtInsn = 2,
};

// 16 bytes in the save file.
struct ResumePoint {
  u32 kind;
  u32 pc;            // 24-bit 68000 address
  u32 yield_reason;  // why the fiber was suspended (the read's remaining steps)
  u32 rom_crc32;     // the game image the position belongs to
};

// Where a native routine on the game fiber stands while it may be
// suspended: kResumeNone, or a kind and a 68000 address. Set and cleared by
// the video library's status loops.
extern u32 g_native_resume_kind;
extern u32 g_native_resume_pc;

// The marks native code sets and clears. A build made only to measure what
// they cost (QVL_NO_POSITION_MARKS, see bench/position_cost) leaves them out;
// its native saves then never find a position.
inline void native_position_mark(u32 kind, u32 pc) {
#ifndef QVL_NO_POSITION_MARKS
  g_native_resume_kind = kind;
  g_native_resume_pc = pc;
#else
  (void)kind;
  (void)pc;
#endif
}
inline void native_position_clear() {
#ifndef QVL_NO_POSITION_MARKS
  g_native_resume_kind = kResumeNone;
#endif
}

// The position of the suspended game fiber, between frames. 1 with *out
// filled; 0 with *why saying what stands in the way.
int resume_point_find(ResumePoint* out, const char** why);
// Whether a position read from a file can be resumed in this process (the
// same game image, an even address inside it, the instruction a read
// position needs). 1, or 0 with *why.
int resume_point_check(const ResumePoint& point, const char** why);
// Restarts the game fiber at the position, on the registers and memory now
// in place (the scheduler's record already loaded). Scheduler fiber only.
// 1 on success; 0 when the fiber could not be reset (nothing changed).
int resume_restart(const ResumePoint& point);
// The game fiber was replaced by other means (a rollback restore, a fresh
// fiber): a restart that had not run yet is forgotten.
void resume_restart_forget();
// The position marks (the native ones and the interpreter's step mark) no
// longer describe the game fiber: it was put back to another moment (a
// rollback restore) or made anew. Until the fiber marks again, a save finds
// no position and waits for one.
void resume_marks_forget();
// The CRC-32 of the loaded game image (computed once per image).
u32 resume_rom_crc32();

// Saves that wait for a position (persist/native_save.h) are numbered from 1
// as they begin to wait; whoever asked for one can learn its number at once
// and is told, through a listener, when it is written or given up. Main
// thread only.
// The number of the save that began to wait last (0 before the first).
u32 deferred_save_last();
// Up to four listeners, each called once per waiting save with its number
// and 1 (the file is written) or 0 (given up, nothing written). Adding one
// already there, or removing one not there, does nothing.
void deferred_save_listen(void (*listener)(u32 number, int written));
void deferred_save_unlisten(void (*listener)(u32 number, int written));
// The saver's side: a new number for a save that begins to wait, and the end
// of that wait.
u32 deferred_save_begin();
void deferred_save_end(u32 number, int written);
