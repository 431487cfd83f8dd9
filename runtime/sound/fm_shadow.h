// Optional second YM2612 run beside the canonical chip with the same clocks
// and writes. A tracker compares the two outputs; once the shadow has shown
// that it follows the canonical chip, its output replaces the canonical FM
// frames, until the two drift apart again. Off unless QUARVEL_AUDIO_SHADOW
// arms it; the canonical chip stays the only one saved and hashed. One unit
// with fm_chip.h: each file calls the other on a state load.
#pragma once
#include "runtime/common/types.h"

struct ShadowTracker {
  float envelope[4];             // canon L, canon R, shadow L, shadow R
  float window_canon[1024][2];
  float window_shadow[1024][2];
  u32 fill;
  u32 decimation;
  u32 bad_count;
  float gain;
  u8 calibrated;
  float calibration_ratio[3];
  u32 calibration_count;
  u8 substituting;
  u32 required_good;
  u32 good_count;
  char message[160];
};

struct ShadowVerdict {
  float correlation;
  float level_ratio;
};

void shadow_arm();
void shadow_init();
void shadow_clock(u32 master_clocks);
void shadow_write(u8 port, u8 value);
// Compares and possibly replaces the h interleaved stereo frames in fm.
void shadow_substitute(s16* fm, u64 h);
// One sample pair into the tracker; 1 and a verdict when a window completed.
int shadow_measure(ShadowTracker* t, float cl, float cr, float sl, float sr, ShadowVerdict* out);
void shadow_decide(ShadowTracker* t, ShadowVerdict v);
void shadow_tracker_reset(ShadowTracker* t);
// The canonical chip was restored from a state: stop substituting, put the
// shadow chip on the restored state and start the comparison over.
void shadow_after_state_load();

// Inspection for tests and diagnostics.
int shadow_armed();
int shadow_ladder_free();
ShadowTracker* shadow_tracker();
u64 shadow_pending();
// The shadow chip's saved state (kYmStateBytes bytes).
void shadow_chip_state(u8* out);
