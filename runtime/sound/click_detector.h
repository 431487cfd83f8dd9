// Click ("boop") detector over the frame's FM and PSG blocks. Its enable flag
// is never set in this build, so the feeds return at once and the frame end
// only clears the per-frame accumulators.
#pragma once
#include "runtime/common/types.h"

struct BoopSource {
  s32 prev[2];
  u8 first;
  s32 peak;
  u64 sum_sq;
  u32 count;
};

struct BoopDetector {
  u8 enabled;
  BoopSource fm;
  BoopSource psg;
  s32 history_fm[120];
  s32 history_psg[120];
  u32 index;
  u32 fill;
};

void boop_reset();
void boop_feed_fm(const s16* frames, u64 n);
void boop_feed_psg(const s16* samples, u64 n);
void boop_frame_end(u64 frame, u32 intframe, u8 game_mode);
s32 boop_median(const s32* history, u32 fill);
const BoopDetector* boop_detector();
