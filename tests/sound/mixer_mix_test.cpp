// The frame mixer's arithmetic: FM stretched over the PSG count by index, the
// PSG divisor, 16-bit clamping and the master volume.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/sound/mixer.h"

namespace {

// Frames of one tone as the FM chip makes them: a sample every 1,008 master
// clocks, 895,780 clocks a frame, the remainder carried (888 or 889 a frame).
struct ToneFrames {
  double hz;
  u64 remainder = 0;
  u64 index = 0;
  std::vector<s16> next() {
    const u64 total = remainder + 895780;
    const u64 count = total / 1008;
    remainder = total % 1008;
    std::vector<s16> v(2 * count);
    for (u64 j = 0; j < count; ++j, ++index) {
      const double t = double(index) * 1008.0 / 53693175.0;
      const s16 s = static_cast<s16>(std::lround(12000.0 * std::sin(2 * M_PI * hz * t)));
      v[2 * j] = s;
      v[2 * j + 1] = static_cast<s16>(-s);
    }
    return v;
  }
};

// Level in dB of frequency hz in x (rate fs), Hann window, against a full
// sine of amplitude 12,000.
double level_db(const std::vector<double>& x, double fs, double hz) {
  const size_t n = x.size();
  const double w = 2 * M_PI * hz / fs;
  double re = 0, im = 0;
  for (size_t i = 0; i < n; ++i) {
    const double win = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
    re += x[i] * win * std::cos(w * double(i));
    im -= x[i] * win * std::sin(w * double(i));
  }
  const double amp = 2 * std::sqrt(re * re + im * im) / (0.5 * double(n));
  return 20 * std::log10(amp / 12000.0 + 1e-12);
}

// A pure FM tone through frame after frame of mixing keeps its pitch: with
// the FM frames placed by a carried phase there are no sidebands at the
// three-frame pattern of 888/889 counts (19.98 Hz apart) or anywhere else in
// the audible band, down to -60 dB.
TEST(MixerMix, AnFmToneKeepsItsPitchAcrossFrames) {
  const double frame_s = 895780.0 / 53693175.0;
  const double fs = 3732.0 / frame_s;  // the output timeline's rate
  for (double hz : {440.0, 1000.0, 4900.0}) {
    ToneFrames tone{hz};
    MixerPhase phase;
    mixer_phase_reset(&phase);
    std::vector<s16> psg(3732, 0), out(2 * 3732);
    std::vector<double> left;
    for (int f = 0; f < 40; ++f) {
      const std::vector<s16> fm = tone.next();
      mixer_mix(out.data(), fm.data(), fm.size() / 2, psg.data(), 3732, 8, &phase);
      if (f < 4) continue;  // past the start
      for (u64 i = 0; i < 3732; ++i) left.push_back(out[2 * i]);
    }
    EXPECT_NEAR(level_db(left, fs, hz), 0.0, 0.5) << hz;
    double worst = -200, worst_at = 0;
    std::vector<double> probes;
    for (int k = 1; k <= 6; ++k) {
      probes.push_back(hz - 19.98 * k);
      probes.push_back(hz + 19.98 * k);
    }
    for (double f = 50; f < 20000; f += 97.3) probes.push_back(f);
    for (double f : probes) {
      if (std::fabs(f - hz) < 15) continue;
      const double db = level_db(left, fs, f);
      if (db > worst) {
        worst = db;
        worst_at = f;
      }
    }
    EXPECT_LT(worst, -60.0) << hz << " Hz tone: " << worst << " dB at " << worst_at << " Hz";
  }
}

// A block of another size than one frame's is stretched over the outputs:
// the first output takes FM frame 0, the last one the last FM frame's
// neighbourhood, values rising in between.
TEST(MixerMix, OddSizedBlocksAreStretched) {
  const u64 n = 3732, fm_frames = 500;
  std::vector<s16> fm(fm_frames * 2);
  for (u64 j = 0; j < fm_frames; ++j) {
    fm[2 * j] = static_cast<s16>(10 * j);
    fm[2 * j + 1] = static_cast<s16>(-10 * static_cast<int>(j));
  }
  std::vector<s16> psg(n, 0), out(n * 2);
  mixer_mix(out.data(), fm.data(), fm_frames, psg.data(), n, 8);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_GE(out[2 * (n - 1)], 4980);
  for (u64 i = 1; i < n; ++i) ASSERT_GE(out[2 * i], out[2 * i - 2]) << i;
  for (u64 i = 0; i < n; ++i) ASSERT_LE(std::abs(out[2 * i + 1] + out[2 * i]), 1) << i;
}

TEST(MixerMix, PsgDivisorTruncatesTowardZeroAndFeedsBothChannels) {
  struct Case {
    s16 psg;
    int divisor;
    s16 expect;
  } cases[] = {
      {-32768, 8, -4096}, {32767, 8, 4095}, {7, 8, 0},     {-7, 8, 0},
      {-9, 8, -1},        {100, 1, 100},    {32767, 64, 511}, {-32768, 64, -512},
  };
  for (const Case& tc : cases) {
    s16 out[2] = {0x7777, 0x7777};
    // No FM block at all, and an FM pointer with zero frames, act the same.
    mixer_mix(out, nullptr, 0, &tc.psg, 1, tc.divisor);
    EXPECT_EQ(out[0], tc.expect) << tc.psg << "/" << tc.divisor;
    EXPECT_EQ(out[1], tc.expect) << tc.psg << "/" << tc.divisor;
    const s16 fm[2] = {1000, 1000};
    mixer_mix(out, fm, 0, &tc.psg, 1, tc.divisor);
    EXPECT_EQ(out[0], tc.expect);
    EXPECT_EQ(out[1], tc.expect);
  }
}

TEST(MixerMix, ClampsTheSumToSixteenBits) {
  struct Case {
    s16 psg;
    s16 fm_l, fm_r;
    int divisor;
    s16 l, r;
  } cases[] = {
      {32767, 32767, 32767, 1, 32767, 32767},
      {-32768, -32768, -1, 1, -32768, -32768},
      {32767, 32767, -32768, 8, 32767, -28673},
      {-32768, -29000, 29000, 8, -32768, 24904},
  };
  for (const Case& tc : cases) {
    const s16 fm[2] = {tc.fm_l, tc.fm_r};
    s16 out[2];
    mixer_mix(out, fm, 1, &tc.psg, 1, tc.divisor);
    EXPECT_EQ(out[0], tc.l);
    EXPECT_EQ(out[1], tc.r);
  }
}

TEST(MixerVolume, PercentMapsToTheVolumeTable) {
  struct Case {
    int percent;
    int volume;
  } cases[] = {{100, 256}, {50, 128}, {1, 2}, {99, 253}, {0, 0}, {150, 256}, {-5, 0}, {33, 84}};
  for (const Case& tc : cases) EXPECT_EQ(mixer_volume_from_percent(tc.percent), tc.volume) << tc.percent;
}

TEST(MixerVolume, ScalesEverySampleTruncatingTowardZero) {
  s16 s[] = {32767, -32768, -3, 3, 255, -255, 0};
  mixer_apply_volume(s, 7, 128);
  const s16 expect[] = {16383, -16384, -1, 1, 127, -127, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s[i], expect[i]) << i;
  s16 silent[] = {32767, -32768};
  mixer_apply_volume(silent, 2, 0);
  EXPECT_EQ(silent[0], 0);
  EXPECT_EQ(silent[1], 0);
  s16 unity[] = {-32768, 12345};
  mixer_apply_volume(unity, 2, 256);
  EXPECT_EQ(unity[0], -32768);
  EXPECT_EQ(unity[1], 12345);
}

}  // namespace
