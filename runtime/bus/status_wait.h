// The video library's busy-waits on one bit of the VDP status word:
//   pc:    MOVE.W (A0),D0      (A0 = the control port)
//   pc+2:  MOVE.W D0,D1
//   pc+4:  BTST   #bit,D1
//   pc+8:  Bcc    pc           (back while the bit is `again`)
//   pc+10: ...
// The loop is carried out by one step machine whose position lives in a
// record on the game fiber's stack. Every step is made with the same
// accesses, charges, counters, ring entries, position marks and registers as
// the instructions it stands for, and every yield inside a step leaves the
// record saying where to go on. While the game fiber sits at such a yield and
// the bit cannot end the loop before the slice is over (it only changes
// between slices), the scheduler runs the loop's slices with the same step
// machine itself, leaving the fiber suspended: the record moves on, the fiber
// does not, and when it is resumed it goes on from where the record says.
#pragma once
#include "runtime/common/types.h"

// Runs the loop at pc until the bit read is not `again` (the Bcc falls
// through): D0, D1 and the flags as the last pass leaves them, the position
// mark at pc+10. Game fiber or handler; A0 must hold the control port.
void m68k_status_wait(u32 pc, u32 bit, u32 again);

// Called by run_slice once the slice's length and divisor are set: when the
// game fiber is parked in m68k_status_wait and the whole slice of n cycles
// can only count, carries it out with run_slice's own set-up and end and
// returns 1 (the fiber stays suspended, the scheduler record is as the slice
// would have left it); otherwise changes nothing and returns 0.
int status_wait_whole_slice(u32 n);

// Called by the scheduler in place of resuming the game fiber for a slice:
// when the fiber is suspended inside m68k_status_wait and the slice can only
// be spent in the loop, carries the slice out and returns 1 (the fiber stays
// suspended, the scheduler record is as the slice would have left it);
// otherwise changes nothing and returns 0.
int status_wait_take_slice();

// Who carries out the slices of a parked loop: the game fiber itself
// (every slice resumes it), the scheduler step by step, or the scheduler
// with the common slice in one go where it can, else step by step (the
// default). The same outcome in all three; the first two are for tests and
// measurements.
enum StatusWaitSlices : int { kStatusSlicesOnFiber = 0, kStatusSlicesStepped, kStatusSlicesQuick };
void status_wait_set_slices(int mode);
// Slices the scheduler has carried out so far: step by step, in one go.
u64 status_wait_slices_stepped();
u64 status_wait_slices_quick();
