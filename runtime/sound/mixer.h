// The frame mixer: one stereo output frame per PSG sample, the FM stream
// placed on the output timeline by a phase carried across frames, PSG scaled
// down by its divisor.
#pragma once
#include "runtime/common/types.h"

// The mix's rate, which the host opens the output with: one frame per PSG
// sample.
constexpr int kAudioInternalRate = 223721;

// Where the FM stream stands against the output timeline between frames.
struct MixerPhase {
  s64 position;     // next output frame's place in the next FM block, 32.32 frames
  s16 tail[4][2];   // the previous block's last four FM frames, oldest first
};

// A fresh timeline: silence before the first block.
void mixer_phase_reset(MixerPhase* phase);

// out receives n interleaved L,R frames. fm (interleaved, may be null) holds
// fm_frames frames. A block of the size one emulated frame makes (888 or 889
// for 3,732 outputs) is placed by time: output frames are spread evenly over
// the frame, FM frames sit every 1,008 master clocks, and the phase carries
// on into the next call, so a tone keeps its pitch across frame boundaries;
// values between FM frames are interpolated linearly, three FM frames late.
// A block of any other size is stretched over the n outputs and restarts the
// timeline. A null phase means a fresh one.
void mixer_mix(s16* out, const s16* fm, u64 fm_frames, const s16* psg, u64 n, int psg_divisor,
               MixerPhase* phase = nullptr);
// sample = sample * volume / 256 (volume 0..256), truncating toward zero.
void mixer_apply_volume(s16* samples, u64 count, int volume);
// Percent (clamped to 0..100) to 1/256 units: 100 -> 256, 50 -> 128, 1 -> 2.
int mixer_volume_from_percent(int percent);
