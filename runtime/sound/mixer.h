// The frame mixer: one stereo output frame per PSG sample, the FM stream
// stretched over the PSG count by index, PSG scaled down by its divisor.
#pragma once
#include "runtime/common/types.h"

// out receives n interleaved L,R frames. fm (interleaved, may be null) holds
// fm_frames frames; fm frame (i * fm_frames) / n serves output frame i.
void mixer_mix(s16* out, const s16* fm, u64 fm_frames, const s16* psg, u64 n, int psg_divisor);
// sample = sample * volume / 256 (volume 0..256), truncating toward zero.
void mixer_apply_volume(s16* samples, u64 count, int volume);
// Percent (clamped to 0..100) to 1/256 units: 100 -> 256, 50 -> 128, 1 -> 2.
int mixer_volume_from_percent(int percent);
