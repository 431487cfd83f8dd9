#include "runtime/sound/resampler.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

s64 ring_slot(const DrcBridge* b, s64 frame) {
  s64 m = frame % b->capacity;
  return m < 0 ? m + b->capacity : m;
}

double clamp_d(double v, double lo, double hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

void build_table(DrcBridge* b) {
  const DrcBridgeConfig& c = b->config;
  const int taps = c.taps;
  const int half = b->half_taps;
  const double cutoff = 0.92 * (c.in_rate > c.out_rate ? c.out_rate / c.in_rate : 1.0);
  for (int i = 0; i < c.phases; ++i) {
    const double frac = static_cast<double>(i) / c.phases;
    float* row = b->table + static_cast<size_t>(i) * taps;
    double sum = 0.0;
    for (int j = 0; j < taps; ++j) {
      const double x = static_cast<double>(j - half + 1) - frac;
      const double u = x / half;
      double w = 0.0;
      if (u > -1.0 && u < 1.0) {
        w = 0.42 - 0.5 * std::cos(kPi * (u + 1.0)) + 0.08 * std::cos(2.0 * kPi * (u + 1.0));
      }
      const double y = x * cutoff;
      const double s = (y > -1e-9 && y < 1e-9) ? 1.0 : std::sin(kPi * y) / (kPi * y);
      const double coef = s * cutoff * w;
      row[j] = static_cast<float>(coef);
      sum += coef;
    }
    // Unity DC gain for every phase, so a constant input never wobbles with
    // the fractional position.
    if (sum > 1e-12) {
      const float inv = static_cast<float>(1.0 / sum);
      for (int j = 0; j < taps; ++j) row[j] *= inv;
    }
  }
}

}  // namespace

int rab_init(DrcBridge* bridge, const DrcBridgeConfig* config) {
  if (bridge == nullptr || config == nullptr) return kRabNullArgument;
  const DrcBridgeConfig& c = *config;
  if (c.channels != 1 && c.channels != 2) return kRabBadChannels;
  if (c.taps < 4 || (c.taps & 1) != 0) return kRabBadTaps;
  if (c.phases < 16) return kRabBadPhases;
  // Written as negations so that NaN rates are refused as well.
  if (!(c.in_rate > 0.0) || !(c.out_rate > 0.0)) return kRabBadRate;

  std::memset(bridge, 0, sizeof(*bridge));
  bridge->config = c;
  bridge->half_taps = c.taps / 2;

  // Tables and rings far beyond any sane configuration are refused outright
  // rather than left to the allocator's optimism.
  constexpr double kMaxTableCoefs = 64.0 * 1024 * 1024;
  constexpr double kMaxRingSamples = 1024.0 * 1024 * 1024;
  const size_t table_len = static_cast<size_t>(c.phases) * static_cast<size_t>(c.taps);
  if (static_cast<double>(c.phases) * c.taps <= kMaxTableCoefs) {
    bridge->table = static_cast<float*>(std::malloc(table_len * sizeof(float)));
  }
  if (bridge->table == nullptr) return kRabNoTable;
  build_table(bridge);

  double span_ms = c.preroll_ms + 40.0;
  if (c.target_ms + 40.0 > span_ms) span_ms = c.target_ms + 40.0;
  if (c.max_ms > span_ms) span_ms = c.max_ms;
  double span = std::floor(span_ms * c.in_rate / 1000.0);
  if (!(span >= 0.0)) span = 0.0;
  const double cap = static_cast<double>(c.taps) + span + 2.0;
  void* ring = nullptr;
  if (cap * c.channels <= kMaxRingSamples) {
    bridge->capacity = static_cast<s64>(cap);
    ring = std::calloc(static_cast<size_t>(bridge->capacity) * static_cast<size_t>(c.channels),
                       sizeof(float));
  }
  if (ring == nullptr) {
    std::free(bridge->table);
    bridge->table = nullptr;
    bridge->capacity = 0;
    return kRabNoRing;
  }
  bridge->ring = static_cast<float*>(ring);
  rab_reset(bridge);
  return kRabOk;
}

void rab_free(DrcBridge* bridge) {
  if (bridge == nullptr) return;
  std::free(bridge->table);
  std::free(bridge->ring);
  bridge->table = nullptr;
  bridge->ring = nullptr;
}

namespace {
// Integral gain per unit of proportional gain, per second: with the gain of
// 0.02 the loop settles in about 20 s, lightly damped. A gain of 0 holds the
// correction at 0.
constexpr double kIntegralPerGain = 0.2;
}  // namespace

void rab_reset(DrcBridge* b) {
  if (b == nullptr) return;
  if (b->ring != nullptr) {
    std::memset(b->ring, 0,
                static_cast<size_t>(b->capacity) * static_cast<size_t>(b->config.channels) *
                    sizeof(float));
  }
  b->written = 0;
  b->err_smoothed = 0.0;
  // The integral is kept: it holds what the producer's rate differs from its
  // nominal one, which a reset does not change.
  b->out_gain = 0.0;
  b->started = 0;
  b->concealing = 0;
  b->loop_start = 0.0;
  b->period = 0.0;
  b->conceal_pos = 0.0;
  b->step = b->config.in_rate / b->config.out_rate;
  // The first output frame needs frames 0 .. taps-1.
  b->read_pos = static_cast<double>(b->half_taps - 1);
  b->start_ms =
      b->config.preroll_ms > b->config.target_ms ? b->config.preroll_ms : b->config.target_ms;
  b->preroll_reader = 0.0;
  b->preroll_lead_sum = 0.0;
  b->preroll_pulls = 0;
  b->last[0] = 0.0f;
  b->last[1] = 0.0f;
  b->total_pushed = 0;
  b->underruns = 0;
  b->overflow_drops = 0;
  b->concealed_frames = 0;
  b->conceal_events = 0;
}

void rab_push(DrcBridge* b, const s16* frames, int n) {
  if (b == nullptr || b->ring == nullptr || frames == nullptr || n <= 0) return;
  const int ch = b->config.channels;
  const double full = static_cast<double>(b->capacity - 1);
  constexpr float kScale = 1.0f / 32768.0f;
  for (int i = 0; i < n; ++i) {
    if (static_cast<double>(b->written) - b->read_pos >= full) {
      // Give up the oldest frame; the reader keeps its fractional phase.
      ++b->overflow_drops;
      b->read_pos += 1.0;
    }
    float* slot = b->ring + static_cast<size_t>(b->written % static_cast<u64>(b->capacity)) * ch;
    for (int c = 0; c < ch; ++c) slot[c] = static_cast<float>(frames[i * ch + c]) * kScale;
    ++b->written;
  }
  b->total_pushed += static_cast<u64>(n);
}

void rab_interpolate(const DrcBridge* b, double pos, float out[2]) {
  const int ch = b->config.channels;
  const int taps = b->config.taps;
  const int phases = b->config.phases;
  const double ipd = std::floor(pos);
  const s64 ip = static_cast<s64>(ipd);
  s64 phase = static_cast<s64>((pos - ipd) * phases);
  if (phase < 0) phase = 0;
  if (phase > phases - 1) phase = phases - 1;
  const float* row = b->table + static_cast<size_t>(phase) * taps;
  float l = 0.0f;
  float r = 0.0f;
  for (int k = 0; k < taps; ++k) {
    s64 f = ip - b->half_taps + 1 + k;
    if (f < 0) f = 0;
    const float* src = b->ring + static_cast<size_t>(ring_slot(b, f)) * ch;
    l += row[k] * src[0];
    if (ch == 2) r += row[k] * src[1];
  }
  out[0] = l;
  out[1] = r;
}

double rab_period_score(const DrcBridge* b, s64 anchor, int lag, int window, int stride) {
  const int ch = b->config.channels;
  if (stride < 1) stride = 1;
  double sxy = 0.0;
  double sxx = 0.0;
  double syy = 0.0;
  for (int k = 0; k < window; k += stride) {
    const double x = b->ring[static_cast<size_t>(ring_slot(b, anchor - lag - k)) * ch];
    const double y = b->ring[static_cast<size_t>(ring_slot(b, anchor - k)) * ch];
    sxy += x * y;
    sxx += x * x;
    syy += y * y;
  }
  return sxy / (std::sqrt(sxx * syy) + 1e-9);
}

double rab_find_period(const DrcBridge* b, s64 anchor) {
  const DrcBridgeConfig& c = b->config;
  s64 min_p = static_cast<s64>(c.in_rate * c.min_period_ms / 1000.0);
  if (min_p < 1) min_p = 1;
  s64 max_p = static_cast<s64>(c.in_rate * c.max_period_ms / 1000.0);
  if (max_p < min_p) max_p = min_p;
  s64 oldest = static_cast<s64>(b->written) - b->capacity + b->half_taps + 2;
  if (oldest < b->half_taps) oldest = b->half_taps;
  // Shrink the longest lag until the window behind it is still in the ring.
  if (anchor - min_p - max_p < oldest) {
    const s64 fit = anchor - min_p - oldest;
    max_p = fit > min_p ? fit : min_p;
  }
  if (anchor - min_p - max_p < oldest) return static_cast<double>(min_p);

  s64 cstep = static_cast<s64>(std::ceil(c.in_rate / 24000.0));
  if (cstep < 1) cstep = 1;
  const int window = static_cast<int>(min_p);
  s64 best = min_p;
  double best_score = -1e30;
  for (s64 p = min_p; p <= max_p; p += cstep) {
    const double s = rab_period_score(b, anchor, static_cast<int>(p), window, static_cast<int>(cstep));
    if (s > best_score) {
      best_score = s;
      best = p;
    }
  }
  const s64 lo = best - cstep > min_p ? best - cstep : min_p;
  const s64 hi = best + cstep < max_p ? best + cstep : max_p;
  best_score = -1e30;
  for (s64 p = lo; p <= hi; ++p) {
    const double s = rab_period_score(b, anchor, static_cast<int>(p), window, 1);
    if (s > best_score) {
      best_score = s;
      best = p;
    }
  }
  return static_cast<double>(best);
}

void rab_pull(DrcBridge* b, s16* out, int n) {
  if (out == nullptr || n <= 0) return;
  if (b == nullptr || b->ring == nullptr || b->table == nullptr) {
    const int ch = b != nullptr && b->config.channels == 1 ? 1 : 2;
    std::memset(out, 0, static_cast<size_t>(n) * ch * sizeof(s16));
    return;
  }
  const DrcBridgeConfig& c = b->config;
  const int ch = c.channels;
  const int taps = c.taps;
  const int half = b->half_taps;

  // Controller, once per call.
  double avail = static_cast<double>(b->written) - b->read_pos;
  double fill_ms = (avail > 0.0 ? avail : 0.0) * 1000.0 / c.in_rate;
  if (!b->started && b->written > 0) {
    // Pushes come in blocks and pulls in blocks of another length, so the
    // depth a pull sees is a sawtooth around its mean. Track how far the
    // producer leads a reader moving at the nominal rate from the first
    // push on; the lead at the start against its mean is the sawtooth's
    // phase there.
    b->preroll_lead_sum += static_cast<double>(b->written) - b->preroll_reader;
    ++b->preroll_pulls;
  }
  if (!b->started && fill_ms >= b->start_ms) {
    b->started = 1;
    // Play from the target depth at once: draining the pre-roll's excess at
    // the correction limit would keep the pitch off for half a minute. The
    // cut keeps the target as the mean depth of the pulls to come rather
    // than the depth of this one moment of the sawtooth, which may sit
    // several milliseconds off it and pull the pitch aside while the
    // controller works the difference away.
    double keep = c.in_rate * c.target_ms / 1000.0;
    if (b->preroll_pulls >= 4) {
      const double lead_now = static_cast<double>(b->written) - b->preroll_reader;
      const double phase = lead_now - b->preroll_lead_sum / b->preroll_pulls;
      const double bound = keep * 0.5;
      keep += clamp_d(phase, -bound, bound);
    }
    if (avail > keep) {
      b->read_pos = static_cast<double>(b->written) - keep;
      avail = keep;
      fill_ms = keep * 1000.0 / c.in_rate;
    }
    // What the controller made of the filling pre-roll does not apply to
    // the depth it starts from; the standing correction learned before the
    // reset does.
    b->err_smoothed = 0.0;
    b->adjust = clamp_d(b->integral * c.gain * kIntegralPerGain, -c.max_adjust, c.max_adjust);
  }
  double err = (fill_ms - c.target_ms) / c.target_ms;
  if (fill_ms > c.target_ms - c.deadband_ms && fill_ms < c.target_ms + c.deadband_ms) err = 0.0;
  b->err_smoothed += (err - b->err_smoothed) * 12.0 / (c.smoothing + 12.0);
  // The integral term takes over the standing correction that a producer
  // running off its nominal rate needs, so the depth returns to its target
  // instead of settling off it by that rate error / gain.
  const double ki = c.gain * kIntegralPerGain;
  if (b->started && ki > 0.0) {
    const double reach = c.max_adjust / ki;
    b->integral = clamp_d(b->integral + err * n / c.out_rate, -reach, reach);
  }
  const double desired =
      clamp_d(b->err_smoothed * c.gain + b->integral * ki, -c.max_adjust, c.max_adjust);
  const double max_step = c.slew / 100.0 * 0.012;
  b->adjust += clamp_d(desired - b->adjust, -max_step, max_step);
  b->step = (c.in_rate / c.out_rate) * (1.0 + b->adjust);
  if (!b->started && b->written > 0) b->preroll_reader += n * (c.in_rate / c.out_rate);
  const double ramp = 1.0 / (c.out_rate * 0.003);
  double xfade = c.in_rate * c.crossfade_ms / 1000.0;
  if (xfade < 1.0) xfade = 1.0;
  const bool stay = b->concealing && avail < c.in_rate * c.target_ms / 1000.0;

  const s64 written = static_cast<s64>(b->written);
  const s64 cap = b->capacity;
  for (int i = 0; i < n; ++i) {
    const double ipd = std::floor(b->read_pos);
    const s64 ipos = static_cast<s64>(ipd);
    float frame[2];
    double target;
    if (b->started && !stay && ipos + half < written && ipos - half + 1 >= 0) {
      b->concealing = 0;
      s64 phase = static_cast<s64>((b->read_pos - ipd) * c.phases);
      if (phase > c.phases - 1) phase = c.phases - 1;
      const float* row = b->table + static_cast<size_t>(phase) * taps;
      s64 slot = (ipos - half + 1) % cap;
      float l = 0.0f;
      float r = 0.0f;
      if (ch == 2) {
        for (int k = 0; k < taps; ++k) {
          const float* src = b->ring + slot * 2;
          l += row[k] * src[0];
          r += row[k] * src[1];
          if (++slot == cap) slot = 0;
        }
      } else {
        for (int k = 0; k < taps; ++k) {
          l += row[k] * b->ring[slot];
          if (++slot == cap) slot = 0;
        }
      }
      frame[0] = l;
      frame[1] = r;
      b->read_pos += b->step;
      target = 1.0;
    } else if (b->started && c.conceal == 1 && written > taps + 4) {
      if (!b->concealing) {
        // Newest frame whose whole filter span lies in pushed data.
        s64 anchor = written - half - 1;
        if (anchor < half + 2) anchor = half + 2;
        b->period = rab_find_period(b, anchor);
        const double ls = static_cast<double>(anchor) - b->period;
        b->loop_start = ls > half ? ls : static_cast<double>(half);
        b->conceal_pos = b->loop_start;
        ++b->conceal_events;
        b->concealing = 1;
      }
      const double loop_end = b->loop_start + b->period;
      rab_interpolate(b, b->conceal_pos, frame);
      const double d = b->conceal_pos - (loop_end - xfade);
      if (d > 0.0 && b->period > xfade) {
        // Blend toward one period earlier, which is where the loop resumes.
        float before[2];
        rab_interpolate(b, b->conceal_pos - b->period, before);
        const double w = d / xfade < 1.0 ? d / xfade : 1.0;
        frame[0] = static_cast<float>(w * before[0] + (1.0 - w) * frame[0]);
        frame[1] = static_cast<float>(w * before[1] + (1.0 - w) * frame[1]);
      }
      b->conceal_pos += b->step;
      if (b->conceal_pos >= loop_end) b->conceal_pos -= b->period;
      ++b->concealed_frames;
      target = 1.0;
    } else {
      frame[0] = b->last[0];
      frame[1] = b->last[1];
      target = 0.0;
      if (b->started && ipos + half >= written) ++b->underruns;
    }
    b->last[0] = frame[0];
    b->last[1] = frame[1];

    if (b->out_gain < target) {
      b->out_gain = b->out_gain + ramp < target ? b->out_gain + ramp : target;
    } else if (b->out_gain > target) {
      b->out_gain = b->out_gain - ramp > target ? b->out_gain - ramp : target;
    }
    for (int k = 0; k < ch; ++k) {
      const double v =
          clamp_d(static_cast<double>(frame[k]) * b->out_gain * 32768.0, -32768.0, 32767.0);
      out[ch * i + k] = static_cast<s16>(std::nearbyint(v));
    }
  }
}

double rab_depth_frames(const DrcBridge* b) {
  const double d = static_cast<double>(b->written) - b->read_pos;
  return d > 0.0 ? d : 0.0;
}

double rab_depth_ms(const DrcBridge* b) { return rab_depth_frames(b) * 1000.0 / b->config.in_rate; }
