// Shared set-up of the world-object and collision tests: the fixture image
// with the routines under test and the library routines they call, a small
// tile-code map in work RAM, a counting stand-in for mul32 and record
// helpers.
#pragma once
#include <initializer_list>

#include "runtime/common/types.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/registers.h"
#include "tests/support/fixture_image.h"

namespace wf {

// The test map: kMapWidth cells per row, kMapRows rows, at kMapAddress.
constexpr u32 kMapAddress = 0xFF2000;
constexpr u32 kMapWidth = 20;
constexpr u32 kMapRows = 16;

// Loads an image made of the given blobs plus the 32-bit arithmetic and the
// sprite list, with the production dispatch table in which mul32 counts its
// calls; sets the map variables to the empty test map, fills the registers
// the routines must keep with known values.
void load(std::initializer_list<std::pair<const u8*, size_t>> blobs);

// Calls of mul32 by address since load() (static calls bypass the table).
u32 mul32_calls();

// Counts the return addresses inside [lo, hi) pushed on the stack while it
// is on: the calls a routine in that span makes.
void count_calls(u32 lo, u32 hi);
u32 calls_counted();
// The return addresses counted so far, in the order pushed (at most 256 kept).
u32 call_return(u32 k);
// Runs the routine natively (dh::run_native) and returns how often it pushed
// the return address ret: the calls made from the site before ret.
u32 calls_returning_to(u32 ret, NativeRoutine routine);

void set_cell(s32 row, s32 column, u8 code);

// The registers load() sets and the routines must keep.
bool callee_saved_kept(const M68kRegisterFile& regs);

}  // namespace wf

#define WF_BLOB(name) std::pair<const u8*, size_t>(fixture_##name, fixture_##name##_size)
