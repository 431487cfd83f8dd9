// The 68000 time of the path a routine's 68000 code takes, for checking the
// charges of its native routine.
//
// The charge model is the one the native routines follow, m68k_native_cycles
// (the published MC68000 execution times with a few forms charged at a fixed
// value).
//
// Two parts of a native routine's time are not its own instructions, and the
// walk counts them the way the native run does, so that the two compare:
//  - callees that have no native routine in the installed dispatch table (and
//    code in work RAM) run in the floor on the native side, at the
//    interpreter's own charges and without a charge for their final RTS; the
//    walk runs them in the interpreter the same way and counts what it
//    charged;
//  - a VDP port write that starts a 68000-to-VDP transfer stalls the
//    processor; the bus adds the stall to the frame's cycles on both sides,
//    and the walk counts it as it happens.
//
// The 68000 versions of routines whose code does not fit between two entries
// reach a body placed in the image's free space, and their fixed call sites
// from it, through JMP abs.L, and fill the room up to a fixed call site with
// NOPs (the game's code has NOPs only in read_three_button_pad). Those jumps
// and fills are not the game's code: the walk counts them apart
// (layout_cycles) and leaves them out of cycles, except inside the routines
// generated from their 68000 version (kNativeChargeRules lists them), which
// charge every instruction of it.
#pragma once
#include "runtime/common/types.h"
#include "runtime/interp/m68k_interp.h"

namespace dh {

// The time of one walk: cycles is the whole figure (-1 when not known), the
// other two say how much of it is floor-run callees and transfer stalls.
struct PathTime {
  s64 cycles = -1;
  s64 floor_cycles = 0;
  s64 floor_calls = 0;
  s64 wait_cycles = 0;
  s64 layout_cycles = 0;  // not in cycles
  u32 unknown_pc = 0;  // where the walk gave up, when cycles is -1
};

// How the walk ends: at the RTS that leaves a subroutine (its return address
// already on the stack), at the RTE that leaves an interrupt handler (neither
// performed, both charged), or, for code entered by a jump, at an RTS that
// stands where its tail jump leads: the native side's dispatch runs that
// target in the floor, which charges nothing for a lone RTS, so it is not
// charged either.
enum class PathEnd { kRts, kRte, kTailTarget };

// Runs the 68000 code at entry from the current machine state, one
// instruction at a time, until its end (above). cycles is -1 when an instruction has no
// model time, the code halts or runs away, or a floor-run callee does not
// come back to its caller. The machine is left wherever the code left it.
PathTime path_time(u32 entry, PathEnd end = PathEnd::kRts);
inline s64 path_cycles(u32 entry) { return path_time(entry).cycles; }

}  // namespace dh
