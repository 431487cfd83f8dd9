// Runs the fixture game frame by frame, the way the runner does: the reset
// vector through the native reset code, then one gameplay_tick per frame
// with the pads' buttons of that frame.
//
//   fg::runner_boot();                      // production table, fixture image
//   fg::runner_frames(60);                  // a second with no button held
//   fg::runner_frames(1, kPadStart);        // one frame with Start held
//   EXPECT_EQ(fg::ram32(ram::LevelNumber), 1u);
//   u64 h = fg::runner_frame_hash();        // what the screen shows now
//
// One machine per process, as everywhere in the runtime: a second boot
// starts over.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/common/types.h"
#include "runtime/engine/dispatch.h"
#include "tests/support/fixture_image.h"

namespace fg {

// A fresh machine, work RAM, registers, scheduler, sound chips, sound write
// queue and floor; the image (null:
// the fixture game) in the ROM; the dispatch table (null: the production
// table, whose missing routines the floor runs from the image). Nothing runs
// until the first frame.
void runner_boot(const DispatchEntry* table = nullptr, u32 count = 0,
                 const FixtureImage* image = nullptr);
// Runs n frames holding the given button words (kPadUp ... kPadStart) on
// pads 1 and 2; false if the engine ended the run.
bool runner_frames(u32 n, u16 pad1 = 0, u16 pad2 = 0);
// One frame per entry of the list, pad 1 only.
bool runner_inputs(const std::vector<u16>& pad1_per_frame);
// Frames run since the boot.
u32 runner_frame_count();
// The production table with the routines at the given addresses replaced
// (a null routine leaves the address to the floor), for runner_boot; one
// table per process, rebuilt by every call. *count receives its length.
struct RoutineSwap {
  u32 address;
  NativeRoutine routine;
};
const DispatchEntry* runner_table_replacing(std::initializer_list<RoutineSwap> swaps, u32* count);
// Runs frames with nothing held until done() holds, testing before each
// frame (at most limit frames); false when it never did or the engine
// ended the run.
bool runner_until(const std::function<bool()>& done, u32 limit);
// Puts the production table and game spec back (call at the end of a test
// that booted with its own table).
void runner_finish();

u8 ram8(u32 address);
u16 ram16(u32 address);
u32 ram32(u32 address);
void set_ram8(u32 address, u8 value);
void set_ram16(u32 address, u16 value);
void set_ram32(u32 address, u32 value);

// The picture the VDP shows now, rendered from a copy of its state (the
// machine is not touched): one line of colour indices (palette line x 16 +
// colour) per output line, each as wide as the display.
std::vector<std::vector<u8>> runner_index_lines();
// FNV-1a 64 of those lines.
u64 runner_frame_hash();
// count characters of the shown picture from the 8 x 8 cell (col, row) on,
// read back through the text font (fg::glyph_identify): the game's letters
// as A-Z / a-z, digits, space and the printer's signs; '#' for a cell that
// shows no glyph. x_shift moves the cells right by that many pixels (a
// plane's horizontal scroll).
std::string runner_text(u32 col, u32 row, u32 count, int x_shift = 0);
// The machine state digest (CPU, timing, work RAM, Z80, bus, VDP, sound
// chips and the sound write queue), as save states and rewind compute it.
u64 runner_state_digest();

// ---- Native against interpreter ---------------------------------------------

// On: the next runner_boot drives the whole game, interrupt handlers
// included, through the 68000 interpreter from the reset vector, as
// QUARVEL_FORCE_INTERP=1 does for the runner. Off again at runner_finish.
void runner_force_interpreter(bool on);

// Samples for comparing two runs whose routines charge their instructions
// differently (native routines against the interpreter's own charges):
// the work RAM as it was after the frame's last visible line, just before
// the vertical blank interrupt, where the game waits once its frame's work
// is done (at the frame's end it may still be halfway through it), and the
// sound chip writes of the 68000 during the frame (YM2612 ports
// $A04000-$A04003 and the PSG at $C00011, in the order made since sampling
// was switched on or runner_sound_writes_clear; their times follow each
// run's charges and are left out). Off until switched on; runner_finish
// switches it off.
void runner_sampling(bool on);
struct SoundWrite {
  u32 address;
  u8 value;
  bool operator==(const SoundWrite& o) const { return address == o.address && value == o.value; }
};
// With sampling on: fn runs at that point of every frame, after the sample
// (the game is between two instructions; a test may write work RAM there).
void runner_at_picture_end(void (*fn)());
const std::vector<u8>& runner_ram_before_vblank();
u32 runner_a7_before_vblank();  // the game's stack pointer then
const std::vector<SoundWrite>& runner_sound_writes();
void runner_sound_writes_clear();

// What a run shows at one frame, for comparing two runs: the picture, the
// work RAM and stack pointer before the vertical blank (sampling must be
// on), the VDP's memories (VRAM, CRAM, VSRAM) and the sound writes since
// the previous sample (runner_sample empties the list).
struct Sample {
  std::string step;
  u64 hash = 0;
  std::vector<u8> ram;
  u32 a7 = 0;
  std::vector<u8> vdp;
  std::vector<SoundWrite> sound;
};
Sample runner_sample(const std::string& step);
// The first thing in which two samples differ ("picture", "A7", "work RAM
// $xxxxxx: $nn/$nn", "VRAM, CRAM or VSRAM", "sound writes (...)"), or "".
// Dead stack bytes below A7 (from $FFF000) do not count: interrupts arrive
// at different points of the two runs' waits and leave their frames there
// at different depths.
std::string sample_difference(const Sample& a, const Sample& b);
// The writes from the last start of the effect player on (its four PSG
// silences, which the play loop's start makes), or all of them when there
// is none.
std::vector<SoundWrite> sound_from_effects_start(const std::vector<SoundWrite>& writes);

}  // namespace fg
