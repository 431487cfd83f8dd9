// Once per emulated frame: takes the frame's timed writes out of the queue,
// orders them, runs the FM chip, the FM shadow and the PSG up to each write,
// applies it, runs the chips to the end of the audio frame and hands the
// samples to the caller.
#pragma once
#include <cstddef>
#include <type_traits>

#include "runtime/common/types.h"

struct RunOutput;

constexpr u32 kAudioFrameClocks = 895780;

struct AppliedWrite {
  u32 stamp;
  u8 port;
  u8 value;
  u8 reserved[2];
  u32 arrival;
};
static_assert(std::is_standard_layout_v<AppliedWrite>);
static_assert(sizeof(AppliedWrite) == 12);

// fm_buffer: interleaved stereo frames, at most fm_capacity; psg_buffer: mono
// samples, at most psg_capacity. The count outputs may be null.
void apply_sound_writes(u32 frame_clocks, s16* fm_buffer, u64 fm_capacity, u64* fm_count_out, s16* psg_buffer,
                        u64 psg_capacity, u64* psg_count_out);
int applied_write_compare(const AppliedWrite* a, const AppliedWrite* b);

// Switches as read on the first call (each 0 or 1); for tests, which can set
// them explicitly instead of through the environment.
struct ApplierSwitches {
  int no_spread, no_pairguard, no_leftover, no_clamp;
};
ApplierSwitches applier_switches();
void applier_set_switches_for_test(ApplierSwitches s);
// Every applied write from now on has its line in out's open file
// (QUARVEL_AUDIO_APPLIEDDUMP), while it is open; null: none.
void applier_dump_to(RunOutput* out);
