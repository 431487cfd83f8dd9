// The 68000 time of the path a routine's 68000 code takes, for checking the
// charges of its native routine.
//
// The charge model is the one the generated routines follow: the published
// MC68000 execution times, effective-address time included, except for the
// forms that the routines charge at a fixed value (every Bcc and DBcc 10, Scc
// to a register 6, MULU 54 plus its operand's time, DIVU 140, a shift by a
// register count 14 or 16, calls charged as JSR/BSR whatever the callee does).
#pragma once
#include "runtime/common/types.h"
#include "runtime/interp/m68k_interp.h"

namespace dh {

// The charge of one decoded instruction; cond_true is whether its condition
// holds (Scc only). -1 for the forms whose time depends on data the model
// does not follow (MULS, DIVS) and for the kinds no routine uses.
s32 model_cycles(const DecodedInsn& d, bool cond_true);

// Runs the 68000 code at entry from the current machine state, one
// instruction at a time, as a subroutine whose return address is already on
// the stack, until the RTS that leaves it (charged too). Returns the summed
// charges, or -1 when an instruction has no model time, the code halts or
// runs away. The machine is left wherever the code left it.
s64 path_cycles(u32 entry);

}  // namespace dh
