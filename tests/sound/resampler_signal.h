// Small signal helpers shared by the sound-output tests: tone generation and
// frequency/level measurement of interleaved s16 stereo.
#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

#include "runtime/common/types.h"

// Continuous-phase sine source writing interleaved stereo frames.
struct ToneSource {
  double freq_hz;
  double rate_hz;
  double amplitude;
  double phase = 0.0;  // cycles

  void fill(s16* out, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
      const double v = amplitude * std::sin(2.0 * M_PI * phase);
      const s16 s = static_cast<s16>(std::lrint(v));
      out[2 * i] = s;
      out[2 * i + 1] = s;
      phase += freq_hz / rate_hz;
      if (phase >= 1.0) phase -= 1.0;
    }
  }
};

// Left channel of interleaved stereo as doubles.
inline std::vector<double> left_channel(const std::vector<s16>& stereo, size_t first_frame,
                                        size_t frames) {
  std::vector<double> x(frames);
  for (size_t i = 0; i < frames; ++i) x[i] = stereo[2 * (first_frame + i)];
  return x;
}

inline double rms(const std::vector<double>& x) {
  double s = 0.0;
  for (double v : x) s += v * v;
  return x.empty() ? 0.0 : std::sqrt(s / static_cast<double>(x.size()));
}

// Frequency from the first and last rising zero crossings (linearly
// interpolated) of x sampled at rate_hz; 0 when fewer than two crossings.
inline double zero_crossing_hz(const std::vector<double>& x, double rate_hz) {
  double first = -1.0;
  double last = -1.0;
  int count = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0.0 && x[i] >= 0.0) {
      const double t = static_cast<double>(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
      if (first < 0.0) first = t;
      last = t;
      ++count;
    }
  }
  if (count < 2) return 0.0;
  return (count - 1) * rate_hz / (last - first);
}
