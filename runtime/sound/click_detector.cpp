/*
 * Looks for clicks by recording, per frame, the largest sample-to-sample jump in the FM block (the
 * larger of left and right) and in the PSG block, plus the sum of squared jumps. At each frame
 * end, once 60 frames of history exist, the peaks are compared with the median of up to 120
 * earlier peaks. A line goes to stderr when either peak stands out, and the peaks then join the
 * history ring. Feeding and history only run while enabled is set.
 */
#include "runtime/sound/click_detector.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

BoopDetector g_boop;

void clear_frame(BoopSource* s) {
  s->peak = 0;
  s->sum_sq = 0;
  s->count = 0;
}

void feed_one(BoopSource* s, s32 left, s32 right, int stereo) {
  // The first sample after a reset has no predecessor, so it only sets prev.
  if (s->first) {
    s->first = 0;
  } else {
    s32 jump = std::abs(left - s->prev[0]);
    if (stereo) {
      const s32 jr = std::abs(right - s->prev[1]);
      if (jr > jump) jump = jr;
    }
    if (jump > s->peak) s->peak = jump;
    // jump is at most 65,535, so its square fits easily in u64.
    s->sum_sq += u64(u32(jump)) * u64(u32(jump));
    s->count += 1;
  }
  s->prev[0] = left;
  s->prev[1] = right;
}

// Example: with a median of 1,000, a peak of 9,000 exceeds 8x the median but not 10,000, so it is
// not reported. Any peak above 20,000 is reported regardless of the median.
bool stands_out(s32 peak, s32 median) { return (peak > 8 * median && peak > 10000) || peak > 20000; }

}  // namespace

void boop_reset() {
  const u8 enabled = g_boop.enabled;
  std::memset(&g_boop, 0, sizeof g_boop);
  g_boop.enabled = enabled;
  g_boop.fm.first = 1;
  g_boop.psg.first = 1;
}

void boop_feed_fm(const s16* frames, u64 n) {
  if (!g_boop.enabled || !frames || n == 0) return;
  for (u64 i = 0; i < n; ++i) feed_one(&g_boop.fm, frames[2 * i], frames[2 * i + 1], 1);
}

void boop_feed_psg(const s16* samples, u64 n) {
  if (!g_boop.enabled || !samples || n == 0) return;
  for (u64 i = 0; i < n; ++i) feed_one(&g_boop.psg, samples[i], 0, 0);
}

s32 boop_median(const s32* history, u32 fill) {
  if (!history || fill == 0) return 0;
  s32 copy[120];
  const u32 n = fill < 120 ? fill : 120;
  std::memcpy(copy, history, n * sizeof(s32));
  for (u32 i = 1; i < n; ++i) {
    const s32 v = copy[i];
    u32 j = i;
    while (j > 0 && copy[j - 1] > v) {
      copy[j] = copy[j - 1];
      --j;
    }
    copy[j] = v;
  }
  // This is the upper median: with 4 values it takes index 2, the third smallest.
  return copy[n / 2];
}

void boop_frame_end(u64 frame, u32 intframe, u8 game_mode) {
  if (g_boop.enabled) {
    // The current peaks join the history only after this check, so a click is never measured
    // against itself.
    if (g_boop.fill >= 60) {
      const s32 fm_med = boop_median(g_boop.history_fm, g_boop.fill);
      const s32 psg_med = boop_median(g_boop.history_psg, g_boop.fill);
      if (stands_out(g_boop.fm.peak, fm_med) || stands_out(g_boop.psg.peak, psg_med)) {
        const unsigned long long fm_ms = g_boop.fm.count ? g_boop.fm.sum_sq / g_boop.fm.count : 0;
        const unsigned long long psg_ms = g_boop.psg.count ? g_boop.psg.sum_sq / g_boop.psg.count : 0;
        std::fprintf(stderr,
                     "[BOOP] frame=%llu gmode=0x%02X intframe=%u  fm_peak=%d (med=%d)  psg_peak=%d (med=%d)  "
                     "fm_rms^2=%llu  psg_rms^2=%llu\n",
                     (unsigned long long)frame, unsigned(game_mode), unsigned(intframe), g_boop.fm.peak, fm_med,
                     g_boop.psg.peak, psg_med, fm_ms, psg_ms);
      }
    }
    g_boop.history_fm[g_boop.index] = g_boop.fm.peak;
    g_boop.history_psg[g_boop.index] = g_boop.psg.peak;
    g_boop.index = (g_boop.index + 1) % 120;
    if (g_boop.fill < 120) g_boop.fill += 1;
  }
  // The accumulators clear every frame, whether or not detection is enabled.
  clear_frame(&g_boop.fm);
  clear_frame(&g_boop.psg);
}

const BoopDetector* boop_detector() { return &g_boop; }
