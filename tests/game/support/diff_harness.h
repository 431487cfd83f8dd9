// Differential harness for generated routines.
//
// A routine's 68000 code, written in GNU as syntax (game/m68k/AREA/NAME.s for
// a generated routine, tests/game/asm/NAME.s for the others; linked at address
// 0, `.org` placing each routine at its entry address), is placed in a
// FixtureImage. The harness then runs the routine twice from
// the same starting state: once as the native routine and once in the 68000
// interpreter, and compares the end states: D0-D7, A0-A7, SR (PC only for
// interrupt handlers), all of work RAM, the VDP (VRAM, CRAM, VSRAM, registers
// and port state), the rest of the machine record (Z80 RAM, bus lines, pads,
// SRAM) and the sound writes queued meanwhile (port and value; their stamps
// follow each side's own cycle counts, which differ by design).
//
// Typical use:
//
//   QVL_FIXTURE_BLOB(mul32);
//   FixtureImage img;
//   img.put_blob(fixture_mul32, fixture_mul32_size);
//   dh::load(img);                       // ROM, clean machine, RAM, registers
//   dh::push_args({a, b});               // caller's arguments, first at 4(A7)
//   dh::Outcome o = dh::run(0x073B18, &game::mul32);
//   EXPECT_EQ(o.difference, "");         // "" when both sides agree
//   EXPECT_EQ(o.native_cycles, 258u);    // the routine's own instruction charges
//
// Kinds of entry:
//  - kSubroutine: the harness pushes kReturnAddress as a JSR would, the native
//    routine runs through call_with_frame and the interpreter side through
//    the floor's run entry point (m68k_interp_run_subroutine), which stops at
//    the RTS that would leave the routine. Both sides end with A7 at the
//    return address (the native RTS pops nothing; the calling site would).
//  - kInterrupt: no return address is pushed (as in the scheduler-run delivery);
//    the native handler runs to its RTE with the interrupt unwind counter
//    active; the interpreter runs m68k_interp_run_exception, after which the
//    harness performs the RTE's pops (SR, PC) so that both sides compare at
//    the same point.
//  - kJump: entered like a jump (reset code): nothing pushed; the interpreter
//    side stops at the first RTS at call depth 0, so the fixture places an RTS
//    where the native side's tail jump leads (the floor runs it there too).
//
// Calls that the native routine makes to addresses without a native routine
// in the installed dispatch table go to the floor, which runs the fixture's
// code for them; give load() a table to choose which callees are native.
// Native cycles are g_sched.frame_cycles after minus before (bus accesses add
// to bus_cycles only), callees included; the interpreter's figure is reported
// for information and never compared. path_cycles is the figure to hold
// native_cycles against.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "runtime/bus/machine_record.h"
#include "runtime/bus/memory.h"
#include "runtime/engine/dispatch.h"
#include "runtime/engine/registers.h"
#include "runtime/interp/m68k_interp.h"
#include "runtime/sound/audio_queue.h"
#include "tests/support/fixture_image.h"

namespace dh {

// Where the harness's JSR would return to: inside the image, even, never run.
constexpr u32 kReturnAddress = 0x0FFFF0;
// A7 when load() has prepared the machine: below the 256-byte area that
// interrupt delivery saves.
constexpr u32 kStackTop = 0xFFFE00;

enum class Kind { kSubroutine, kInterrupt, kJump };

// Everything the comparison looks at.
struct State {
  M68kRegisterFile regs;
  WorkRam ram;
  MachineRecord machine;
  std::vector<AudioWriteEntry> sound;
};

struct Outcome {
  std::string difference;  // "" when the two end states match
  u32 native_cycles = 0;   // instruction charges of the native run
  u32 interp_cycles = 0;   // the interpreter's own charges (informational)
  // 68000 time of the path the fixture's code takes from the same start
  // (path_timing.h), -1 when not known. run() checks the
  // two (see PathDifference below). Of it, path_floor_cycles are callees run
  // in the floor at the interpreter's charges and path_wait_cycles transfer
  // stalls, counted as the native run counts them.
  s64 path_cycles = -1;
  s64 path_floor_cycles = 0;
  s64 path_wait_cycles = 0;
  // The 68000 version's layout jumps on the path (path_timing.h), not in
  // path_cycles.
  s64 path_layout_cycles = 0;
  s32 interp_status = 0;   // InterpStatus of the interpreter run
  u32 interp_exit_pc = 0;  // return address the interpreter stopped at
  std::shared_ptr<State> native;  // end states, for further checks
  std::shared_ptr<State> interp;
};

// Path-cycle check. run() expects native_cycles to equal path_cycles (a
// gtest failure naming the entry otherwise, and also when the path has no
// time: an instruction without a model time, a halt or a runaway).
// A test whose routine differs for a stated reason says so with one of these
// objects, for the runs made while it lives:
//  - PathDifference(d, why): native_cycles must be path_cycles + d exactly
//    (a stated total the native routine meets, a callee charged otherwise);
//  - PathCheckOff(why): no comparison (no native routine to check, or a
//    difference whose cause is still open). The test should then hold
//    native_cycles against figures of its own.
// Floor-run callees and transfer stalls need no statement: the path counts
// them as the native run does (path_timing.h).
// why must say why; an empty reason is itself a failure. The objects nest:
// each one puts back the statement that was in force when it was made.
// With the environment variable QVL_PATHDIFF_REPORT set, every run whose
// native charges differ from its path prints one "[PATHDIFF]" line (checked
// or not), for surveys.
class PathDifference {
 public:
  PathDifference(s64 native_minus_path, const char* why);
  ~PathDifference();
  PathDifference(const PathDifference&) = delete;
  PathDifference& operator=(const PathDifference&) = delete;

 private:
  bool off_;
  s64 difference_;
  const char* why_;
};
class PathCheckOff {
 public:
  // With when false it states nothing (for tables of cases).
  explicit PathCheckOff(const char* why, bool when = true);
  ~PathCheckOff();
  PathCheckOff(const PathCheckOff&) = delete;
  PathCheckOff& operator=(const PathCheckOff&) = delete;

 private:
  bool off_;
  s64 difference_;
  const char* why_;
};

// The statement in force for the next run: whether the check is off, the
// stated difference and its reason (null when nothing is stated).
bool path_check_off();
s64 path_stated_difference();
const char* path_statement();

// Copies the image into the ROM and resets machine, work RAM, registers
// (A7 = kStackTop, SR = $2700), scheduler counters, dispatch frames, the
// interpreter's decode cache and the floor. table/count select the dispatch
// table (count entries plus a zero terminator); null installs the production
// table.
void load(const FixtureImage& image, const DispatchEntry* table = nullptr, u32 count = 0);

// The production dispatch table with the routines at the listed addresses
// made absent (null), so that calls to them go to the floor and run the
// fixture's code. Returns a table for load(); its entry count in *count.
// One table per process: each call rewrites the previous one.
const DispatchEntry* production_without(std::initializer_list<u32> absent, u32* count);

// The production dispatch table with the routines at the listed entries'
// addresses replaced by the entries' routines (for example callees that only
// record their arguments and charge nothing). Same table as
// production_without: one per process.
const DispatchEntry* production_with(std::initializer_list<DispatchEntry> replaced, u32* count);

// Pushes the caller's long arguments, the last one first, so that the first
// one ends up at 4(A7) once the return address is pushed.
void push_args(std::initializer_list<u32> args);

void capture(State* out);
void restore(const State& s);
// First difference between two states, readable; "" when they match. PC is
// compared only when compare_pc is set.
std::string compare(const State& native, const State& interp, bool compare_pc);

// Runs the routine at entry both ways from the current state (see the kinds
// above). native is the routine's native function. The machine is left in the
// native run's end state.
Outcome run(u32 entry, NativeRoutine native, Kind kind = Kind::kSubroutine);

// Runs only the native routine the same way (return address pushed for a
// subroutine) and returns its instruction charges.
u32 run_native(NativeRoutine native, Kind kind = Kind::kSubroutine);

// Work-RAM access for checks.
u8 ram8(u32 address);
u16 ram16(u32 address);
u32 ram32(u32 address);
void set_ram8(u32 address, u8 value);
void set_ram16(u32 address, u16 value);
void set_ram32(u32 address, u32 value);

}  // namespace dh
