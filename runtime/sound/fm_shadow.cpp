/*
 * Runs a second YM2612 beside the canonical one and decides, block by block, whether its output
 * may replace the canonical FM frames. shadow_write and shadow_clock drive it with its own
 * remainder, DAC stage and filter into a float buffer. shadow_substitute compares both outputs'
 * envelopes window by window, and shadow_decide calibrates a gain and switches substitution on or
 * off. The clock, write and substitute calls, and the post-load resync, do nothing beyond emptying
 * the buffer until shadow_arm has armed it from QUARVEL_AUDIO_SHADOW.
 */
#include "runtime/sound/fm_shadow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/common/env.h"
#include "runtime/sound/fm_chip.h"
#include "runtime/sound/ym2612.h"

namespace {

constexpr u32 kShadowCapacity = 8192;
constexpr u32 kWindowPoints = 1024;
// One window point is an envelope value taken every 64 samples, so 1024 points span 65,536
// samples.
constexpr u32 kDecimation = 64;
constexpr u32 kLagSpan = 56;

struct FmShadow {
  int armed;
  int ladder_free;
  int initialised;
  Ym2612 chip;
  u32 remainder;
  s32 y_prev[2];
  // Float samples after the shadow filter, before the calibrated gain is applied.
  float buffer[kShadowCapacity][2];
  u64 fill;
  u64 read;
  ShadowTracker tracker;
};

FmShadow g_shadow;

void shadow_empty_buffer() {
  g_shadow.fill = 0;
  g_shadow.read = 0;
}

void ensure_init() {
  if (!g_shadow.initialised) shadow_init();
}

double mean_of(const float (*w)[2], int ch, u32 from, u32 count) {
  double s = 0.0;
  for (u32 i = 0; i < count; ++i) s += w[from + i][ch];
  return s / double(count);
}

// Pearson correlation of the canonical points 56..1023 with the shadow points
// taken `lag` points earlier, one channel. 0 with *counted = 0 when either
// series is flat.
double lag_correlation(const ShadowTracker* t, int ch, u32 lag, int* counted) {
  // This compares 968 points: canonical 56..1023 against shadow points starting 56 - lag. A
  // positive lag therefore matches shadow output that runs ahead of the canonical output, by up to
  // 56 * 64 = 3,584 samples.
  const u32 n = kWindowPoints - kLagSpan;
  const u32 c0 = kLagSpan;
  const u32 s0 = kLagSpan - lag;
  const double mc = mean_of(t->window_canon, ch, c0, n);
  const double ms = mean_of(t->window_shadow, ch, s0, n);
  double sxy = 0.0, sxx = 0.0, syy = 0.0;
  for (u32 i = 0; i < n; ++i) {
    const double a = double(t->window_canon[c0 + i][ch]) - mc;
    const double b = double(t->window_shadow[s0 + i][ch]) - ms;
    sxy += a * b;
    sxx += a * a;
    syy += b * b;
  }
  if (sxx > 1e-12 && syy > 1e-12) {
    *counted = 1;
    return sxy / std::sqrt(sxx * syy);
  }
  *counted = 0;
  return 0.0;
}

}  // namespace

void shadow_tracker_reset(ShadowTracker* t) {
  std::memset(t, 0, sizeof *t);
  t->gain = 1.0f;
  t->required_good = 1;
}

void shadow_arm() {
  g_shadow.armed = env_switch_on("QUARVEL_AUDIO_SHADOW") ? 1 : 0;
  const char* ladder = std::getenv("QUARVEL_FM_LADDER");
  // QUARVEL_FM_LADDER=off selects the clean DAC stage, and only for the shadow chip.
  g_shadow.ladder_free = (ladder && std::strcmp(ladder, "off") == 0) ? 1 : 0;
  if (!g_shadow.armed) return;
  shadow_init();
  std::fprintf(stderr,
               "[AUDIO-SHADOW] FM shadow ARMED (DAC=%s). Canon FM remains authoritative + oracle; substitution only "
               "after a proven window.\n",
               g_shadow.ladder_free ? "ym3438 ladder-free" : "ym2612 (authentic ladder)");
}

void shadow_init() {
  ym2612_reset(&g_shadow.chip);
  shadow_empty_buffer();
  g_shadow.remainder = 0;
  g_shadow.y_prev[0] = g_shadow.y_prev[1] = 0;
  shadow_tracker_reset(&g_shadow.tracker);
  g_shadow.initialised = 1;
}

void shadow_clock(u32 master_clocks) {
  if (!g_shadow.armed) return;
  ensure_init();
  if (master_clocks == 0) return;
  u64 total = u64(g_shadow.remainder) + master_clocks;
  const YmOutputStage stage = g_shadow.ladder_free ? kYmStageClean : kYmStageLadder;
  while (total >= kYmMasterClocksPerSample) {
    total -= kYmMasterClocksPerSample;
    // Past capacity a sample is skipped but its clocks are still consumed, so shadow time keeps
    // pace.
    if (g_shadow.fill >= kShadowCapacity) continue;
    s32 s[2];
    ym2612_generate(&g_shadow.chip, s, stage);
    for (int ch = 0; ch < 2; ++ch) {
      const s32 x = s32(s[ch] * 195) / 256;
      const s64 y = (s64(x) * 58982 + s64(g_shadow.y_prev[ch]) * 6554) / 65536;
      g_shadow.y_prev[ch] = s32(y);
      g_shadow.buffer[g_shadow.fill][ch] = float(y);
    }
    g_shadow.fill += 1;
  }
  g_shadow.remainder = u32(total);
}

void shadow_write(u8 port, u8 value) {
  if (!g_shadow.armed) return;
  ensure_init();
  if (port > 3) return;
  ym2612_write(&g_shadow.chip, port, value);
}

int shadow_measure(ShadowTracker* t, float cl, float cr, float sl, float sr, ShadowVerdict* out) {
  const float in[4] = {cl, cr, sl, sr};
  // A one-pole envelope follower per signal: each sample moves it 0.75% of the way toward that
  // sample's magnitude.
  for (int i = 0; i < 4; ++i) t->envelope[i] = t->envelope[i] + (std::fabs(in[i]) - t->envelope[i]) * 0.0075f;
  t->decimation += 1;
  if (t->decimation < kDecimation) return 0;
  t->decimation = 0;
  t->window_canon[t->fill][0] = t->envelope[0];
  t->window_canon[t->fill][1] = t->envelope[1];
  t->window_shadow[t->fill][0] = t->envelope[2];
  t->window_shadow[t->fill][1] = t->envelope[3];
  t->fill += 1;
  if (t->fill < kWindowPoints) return 0;

  const double canon_level =
      (mean_of(t->window_canon, 1, 0, kWindowPoints) + mean_of(t->window_canon, 0, 0, kWindowPoints)) * 0.5;
  // Near-silent canonical windows give no verdict and are discarded.
  if (canon_level < 0.002) {
    t->fill = 0;
    return 0;
  }
  const double shadow_level =
      (mean_of(t->window_shadow, 1, 0, kWindowPoints) + mean_of(t->window_shadow, 0, 0, kWindowPoints)) * 0.5;
  ShadowVerdict v;
  // The shadow inputs were already scaled by the calibrated gain, so the ratio measures what
  // remains after it.
  v.level_ratio = float(shadow_level / canon_level);

  double spread = 0.0;
  for (int ch = 0; ch < 2; ++ch) {
    const double m = mean_of(t->window_canon, ch, 0, kWindowPoints);
    for (u32 i = 0; i < kWindowPoints; ++i) {
      const double d = double(t->window_canon[i][ch]) - m;
      spread += d * d;
    }
  }
  spread /= double(kWindowPoints);
  // A flat canonical envelope cannot be correlated, so it counts as a full match.
  if (spread <= 1e-10) {
    v.correlation = 1.0f;
  } else {
    float best = 0.0f;
    int any = 0;
    // Tries 29 lags (0, 2, ... 56). Each lag scores the mean over its non-flat channels, and the
    // best score is kept.
    for (u32 lag = 0; lag <= kLagSpan; lag += 2) {
      double sum = 0.0;
      int channels = 0;
      for (int ch = 0; ch < 2; ++ch) {
        int counted = 0;
        const double r = lag_correlation(t, ch, lag, &counted);
        if (counted) {
          sum += r;
          channels += 1;
        }
      }
      if (channels == 0) continue;
      const float r = float(sum / channels);
      if (!any || r > best) best = r;
      any = 1;
    }
    v.correlation = any ? best : 0.0f;
  }
  t->fill = 0;
  if (out) *out = v;
  return 1;
}

void shadow_decide(ShadowTracker* t, ShadowVerdict v) {
  const float r = v.level_ratio;
  // Calibration: a well-correlated window whose level is off by more than 15%, but within 0.2..5,
  // stores its ratio in a ring of three, for up to six tries. Such windows count as neither good
  // nor bad.
  if (!t->calibrated && v.correlation >= 0.7f && (r < 0.85f || r > 1.15f) && r >= 0.2f && r <= 5.0f &&
      t->calibration_count < 6) {
    t->calibration_ratio[t->calibration_count % 3] = r;
    t->calibration_count += 1;
    if (t->calibration_count >= 3) {
      const float mean = (t->calibration_ratio[0] + t->calibration_ratio[1] + t->calibration_ratio[2]) / 3.0f;
      int close = 1;
      for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(t->calibration_ratio[i] / mean - 1.0f) < 0.1f)) close = 0;
      }
      // When the three ratios lie within 10% of their mean, the gain is divided by that mean.
      // Example: ratios 2.0, 2.1 and 1.9 give a mean of 2.0, so a gain of 1.0 becomes 0.5.
      if (close) {
        float g = t->gain / mean;
        if (g < 0.25f) g = 0.25f;
        if (g > 4.0f) g = 4.0f;
        t->gain = g;
        t->calibrated = 1;
        t->bad_count = 0;
      }
    }
    return;
  }
  const bool good = v.correlation >= 0.5f && r >= 0.55f && r <= 1.6f;
  if (t->substituting) {
    if (good) {
      // While substituting, a good window cancels one earlier bad one. Substitution therefore ends
      // after three bad windows net of good ones.
      if (t->bad_count > 0) t->bad_count -= 1;
      return;
    }
    t->bad_count += 1;
    if (t->bad_count >= 3) {
      std::snprintf(t->message, sizeof t->message,
                    "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)",
                    double(v.correlation), double(v.level_ratio));
      t->substituting = 0;
      t->good_count = 0;
      t->bad_count = 0;
      // Each fallback doubles the run of good windows needed next time: 1, 2, 4, 8, then at most
      // 16.
      t->required_good = t->required_good * 2 < 16 ? t->required_good * 2 : 16;
    }
    return;
  }
  if (good) {
    t->good_count += 1;
    if (t->good_count >= t->required_good) {
      t->substituting = 1;
      t->bad_count = 0;
    }
  } else {
    // A bad window restarts the count, so the good windows must be consecutive.
    t->good_count = 0;
  }
}

void shadow_substitute(s16* fm, u64 h) {
  if (!g_shadow.armed || !fm || h == 0) {
    shadow_empty_buffer();
    return;
  }
  ShadowTracker* t = &g_shadow.tracker;
  const u64 avail = g_shadow.fill - g_shadow.read;
  // Only frames that both buffers hold are measured or replaced; extra canonical frames stay as
  // they are.
  const u64 m = h < avail ? h : avail;
  const float gain = t->gain;
  for (u64 i = 0; i < m; ++i) {
    const float* s = g_shadow.buffer[g_shadow.read + i];
    ShadowVerdict v;
    if (shadow_measure(t, fm[2 * i] / 32768.0f, fm[2 * i + 1] / 32768.0f, s[0] / 32768.0f * gain,
                       s[1] / 32768.0f * gain, &v)) {
      shadow_decide(t, v);
    }
  }
  if (t->message[0] != '\0') {
    std::fprintf(stderr, "[AUDIO-SHADOW] DEGRADED \u2014 reverting to canon FM: %s\n", t->message);
    t->message[0] = '\0';
  }
  // A decision reached while measuring this block already applies to the same block.
  if (t->substituting) {
    for (u64 i = 0; i < m; ++i) {
      const float* s = g_shadow.buffer[g_shadow.read + i];
      for (int ch = 0; ch < 2; ++ch) {
        float v = std::trunc(gain * s[ch]);
        if (v < -32768.0f) v = -32768.0f;
        if (v > 32767.0f) v = 32767.0f;
        fm[2 * i + ch] = s16(v);
      }
    }
  }
  // Unused shadow samples are discarded as well.
  shadow_empty_buffer();
}

void shadow_after_state_load() {
  if (!g_shadow.armed) return;
  ensure_init();
  ShadowTracker* t = &g_shadow.tracker;
  // The calibrated gain and the degrade history describe the sound driver,
  // not the timeline, so they survive; everything measured on the abandoned
  // timeline goes.
  const float gain = t->gain;
  const u8 calibrated = t->calibrated;
  float ratios[3];
  std::memcpy(ratios, t->calibration_ratio, sizeof ratios);
  const u32 calibration_count = t->calibration_count;
  const u32 required_good = t->required_good;
  // This also clears substituting and the good and bad counts, so substitution must be earned
  // again after a load.
  shadow_tracker_reset(t);
  t->gain = gain;
  t->calibrated = calibrated;
  std::memcpy(t->calibration_ratio, ratios, sizeof ratios);
  t->calibration_count = calibration_count;
  t->required_good = required_good;
  // Put the shadow chip on the restored timeline so that it can follow the
  // canonical chip again.
  u8 state[kYmStateBytes];
  fm_chip_state(state);
  ym2612_restore(&g_shadow.chip, state, kYmStateBytes);
  g_shadow.remainder = fm_remainder();
  // Filter memory restarts at zero; the canonical filter's history is not copied.
  g_shadow.y_prev[0] = g_shadow.y_prev[1] = 0;
  shadow_empty_buffer();
}

int shadow_armed() { return g_shadow.armed; }
int shadow_ladder_free() { return g_shadow.ladder_free; }
ShadowTracker* shadow_tracker() { return &g_shadow.tracker; }
u64 shadow_pending() { return g_shadow.fill - g_shadow.read; }

void shadow_chip_state(u8* out) { ym2612_save(&g_shadow.chip, out); }
