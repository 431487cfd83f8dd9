// The frame mixer's arithmetic: FM stretched over the PSG count by index, the
// PSG divisor, 16-bit clamping and the master volume.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/sound/mixer.h"

namespace {

TEST(MixerMix, StretchesTheFmBlockOverThePsgCountByIndex) {
  const u64 n = 3732;
  const u64 fm_frames = 889;
  std::vector<s16> fm(fm_frames * 2);
  for (u64 j = 0; j < fm_frames; ++j) {
    fm[2 * j] = static_cast<s16>(j);
    fm[2 * j + 1] = static_cast<s16>(-static_cast<int>(j));
  }
  std::vector<s16> psg(n, 0);
  std::vector<s16> out(n * 2);
  mixer_mix(out.data(), fm.data(), fm_frames, psg.data(), n, 8);
  for (u64 i = 0; i < n; ++i) {
    const int j = static_cast<int>(i * fm_frames / n);
    ASSERT_EQ(out[2 * i], j) << "output " << i;
    ASSERT_EQ(out[2 * i + 1], -j) << "output " << i;
  }
  // FM frame 0 serves outputs 0-4, frame 1 starts at 5, the last output uses 888.
  EXPECT_EQ(out[2 * 4], 0);
  EXPECT_EQ(out[2 * 5], 1);
  EXPECT_EQ(out[2 * (n - 1)], 888);
  // Every FM frame is used at least once when FM is the shorter block.
  std::vector<bool> used(fm_frames, false);
  for (u64 i = 0; i < n; ++i) used[static_cast<size_t>(out[2 * i])] = true;
  for (u64 j = 0; j < fm_frames; ++j) EXPECT_TRUE(used[j]) << "FM frame " << j << " skipped";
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
