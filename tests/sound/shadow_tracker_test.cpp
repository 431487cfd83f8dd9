// The FM shadow: arming from the environment, the tracker's measurement and
// decisions, substitution of the delivered frames, and what a state load
// does to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/sound/audio_chips.h"
#include "runtime/sound/audio_queue.h"
#include "runtime/sound/fm_chip.h"
#include "runtime/sound/fm_shadow.h"
#include "runtime/sound/sound_applier.h"
#include "runtime/sound/ym2612.h"
#include "tests/sound/ym2612_test_patch.h"

namespace {

void set_env(const char* name, const char* value) {
  if (value) ::setenv(name, value, 1);
  else ::unsetenv(name);
}

// Arms (or disarms) the shadow with the given variables; returns stderr.
std::string arm_with(const char* shadow, const char* ladder) {
  set_env("QUARVEL_AUDIO_SHADOW", shadow);
  set_env("QUARVEL_FM_LADDER", ladder);
  testing::internal::CaptureStderr();
  shadow_arm();
  return testing::internal::GetCapturedStderr();
}

struct ShadowOff : testing::Test {
  void TearDown() override { arm_with(nullptr, nullptr); }
};

using ShadowArm = ShadowOff;
using ShadowSubstitute = ShadowOff;

TEST_F(ShadowArm, EnvironmentValues) {
  struct Case {
    const char* shadow;
    const char* ladder;
    int armed;
    const char* dac;  // nullptr: no line
  } cases[] = {
      {nullptr, nullptr, 0, nullptr},
      {"", "off", 0, nullptr},
      {"0", nullptr, 0, nullptr},
      {"0x", "off", 0, nullptr},
      {"1", nullptr, 1, "ym2612 (authentic ladder)"},
      {"yes", "off", 1, "ym3438 ladder-free"},
      {"1", "OFF", 1, "ym2612 (authentic ladder)"},
      {"1", "off ", 1, "ym2612 (authentic ladder)"},
      {"1", "of", 1, "ym2612 (authentic ladder)"},
      {"2", "off", 1, "ym3438 ladder-free"},
  };
  for (const Case& k : cases) {
    const std::string err = arm_with(k.shadow, k.ladder);
    const std::string what = std::string(k.shadow ? k.shadow : "(unset)") + " / " + (k.ladder ? k.ladder : "(unset)");
    EXPECT_EQ(shadow_armed(), k.armed) << what;
    if (k.dac) {
      EXPECT_EQ(err, std::string("[AUDIO-SHADOW] FM shadow ARMED (DAC=") + k.dac +
                         "). Canon FM remains authoritative + oracle; substitution only after a proven window.\n")
          << what;
      EXPECT_EQ(shadow_ladder_free(), std::string(k.dac) == "ym3438 ladder-free") << what;
    } else {
      EXPECT_EQ(err, "") << what;
    }
  }
}

ShadowTracker fresh_tracker() {
  ShadowTracker t;
  shadow_tracker_reset(&t);
  return t;
}

TEST(ShadowDecide, CalibrationTakesThreeConsistentRatios) {
  ShadowTracker t = fresh_tracker();
  EXPECT_EQ(t.gain, 1.0f);
  EXPECT_EQ(t.required_good, 1u);
  for (float r : {0.5f, 0.52f, 0.49f}) shadow_decide(&t, {0.8f, r});
  EXPECT_EQ(t.calibrated, 1);
  EXPECT_NEAR(t.gain, 1.0f / ((0.5f + 0.52f + 0.49f) / 3.0f), 1e-4f);
  EXPECT_EQ(t.calibration_count, 3u);
  // Calibration verdicts are neither good nor bad.
  EXPECT_EQ(t.good_count, 0u);
  EXPECT_EQ(t.substituting, 0);
  // Calibrated: the same verdict is now simply bad, and a good one counts.
  shadow_decide(&t, {0.8f, 0.5f});
  EXPECT_EQ(t.calibration_count, 3u);
  EXPECT_EQ(t.substituting, 0);
  shadow_decide(&t, {0.8f, 1.0f});
  EXPECT_EQ(t.substituting, 1);
}

TEST(ShadowDecide, InconsistentRatiosUseUpSixAttemptsAndClampTheGain) {
  ShadowTracker t = fresh_tracker();
  for (float r : {0.5f, 1.5f, 0.3f, 3.0f, 0.25f, 4.5f}) shadow_decide(&t, {0.9f, r});
  EXPECT_EQ(t.calibrated, 0);
  EXPECT_EQ(t.calibration_count, 6u);
  EXPECT_EQ(t.gain, 1.0f);
  // The seventh such verdict is judged normally (bad: ratio 0.5).
  shadow_decide(&t, {0.9f, 0.5f});
  EXPECT_EQ(t.calibration_count, 6u);
  EXPECT_EQ(t.good_count, 0u);

  // Consistent ratios near the lower limit: the gain is clamped to 4.
  ShadowTracker u = fresh_tracker();
  for (int i = 0; i < 3; ++i) shadow_decide(&u, {0.9f, 0.21f});
  EXPECT_EQ(u.calibrated, 1);
  EXPECT_EQ(u.gain, 4.0f);
  // Weak correlation or a ratio inside 0.85 ... 1.15 is not for calibration.
  ShadowTracker v = fresh_tracker();
  shadow_decide(&v, {0.6f, 0.5f});
  shadow_decide(&v, {0.9f, 1.1f});
  shadow_decide(&v, {0.9f, 6.0f});
  EXPECT_EQ(v.calibration_count, 0u);
}

TEST(ShadowDecide, SubstitutionAndDegrade) {
  ShadowTracker t = fresh_tracker();
  t.calibrated = 1;  // judge every verdict
  const ShadowVerdict good{0.9f, 1.0f}, low_corr{0.4f, 1.0f}, low_ratio{0.9f, 0.5f};
  shadow_decide(&t, good);
  ASSERT_EQ(t.substituting, 1);

  // A good verdict between bad ones takes one back.
  shadow_decide(&t, low_corr);
  shadow_decide(&t, low_ratio);
  shadow_decide(&t, good);
  EXPECT_EQ(t.bad_count, 1u);
  shadow_decide(&t, low_ratio);
  EXPECT_EQ(t.substituting, 1);
  EXPECT_EQ(t.message[0], '\0');
  shadow_decide(&t, low_corr);
  EXPECT_EQ(t.substituting, 0);
  EXPECT_EQ(t.required_good, 2u);
  EXPECT_EQ(t.bad_count, 0u);
  EXPECT_STREQ(t.message, "shadow/canon correlation 0.40, level ratio 1.00 (driver variant or unsupported feature)");

  // Now two good windows in a row are needed; a bad one starts over.
  shadow_decide(&t, good);
  shadow_decide(&t, low_corr);
  shadow_decide(&t, good);
  EXPECT_EQ(t.substituting, 0);
  shadow_decide(&t, good);
  EXPECT_EQ(t.substituting, 1);

  // Each degrade doubles the requirement, up to 16.
  for (u32 expected : {4u, 8u, 16u, 16u}) {
    t.substituting = 1;
    for (int i = 0; i < 3; ++i) shadow_decide(&t, low_ratio);
    EXPECT_EQ(t.required_good, expected);
  }
}

// Feeds n samples of two envelopes through the tracker; returns the verdicts.
template <typename Canon, typename Shadow>
std::vector<ShadowVerdict> feed(ShadowTracker* t, int n, Canon canon, Shadow shadow) {
  std::vector<ShadowVerdict> out;
  for (int i = 0; i < n; ++i) {
    const float sign = (i & 1) ? 1.0f : -1.0f;  // the envelope takes |x|
    const float c = canon(i), s = shadow(i);
    ShadowVerdict v;
    if (shadow_measure(t, sign * c, sign * c, sign * s, sign * s, &v)) out.push_back(v);
  }
  return out;
}

TEST(ShadowMeasure, WindowsAndVerdicts) {
  const double kPi = 3.14159265358979;
  auto wave = [kPi](double shift) {
    return [kPi, shift](int i) { return float(0.3 + 0.2 * std::sin(2 * kPi * (i + shift) / 40000.0)); };
  };
  {
    // Silence: a full window gives no verdict and leaves the counters.
    ShadowTracker t = fresh_tracker();
    auto zero = [](int) { return 0.0f; };
    EXPECT_TRUE(feed(&t, 65536, zero, zero).empty());
    EXPECT_EQ(t.fill, 0u);
    EXPECT_EQ(t.decimation, 0u);
    EXPECT_EQ(t.good_count, 0u);
  }
  {
    // The same sound: one verdict per 65,536 samples, correlated, level 1.
    ShadowTracker t = fresh_tracker();
    const auto v = feed(&t, 2 * 65536, wave(0), wave(0));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_GT(v[1].correlation, 0.99f);
    EXPECT_NEAR(v[1].level_ratio, 1.0f, 1e-3f);
  }
  {
    // Half as loud: ratio 0.5, still correlated.
    ShadowTracker t = fresh_tracker();
    const auto v = feed(&t, 65536, wave(0), [&](int i) { return 0.5f * wave(0)(i); });
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0].level_ratio, 0.5f, 0.01f);
    EXPECT_GT(v[0].correlation, 0.99f);
  }
  {
    // Opposite course: poorly correlated.
    ShadowTracker t = fresh_tracker();
    const auto v = feed(&t, 2 * 65536, wave(0), wave(20000));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_LT(v[1].correlation, 0.5f);
  }
  {
    // A shadow running 20 points (1,280 samples) ahead is found by the lag
    // search; at 200 points ahead it is far outside the search.
    ShadowTracker t = fresh_tracker();
    const auto near = feed(&t, 2 * 65536, wave(0), wave(1280));
    ASSERT_EQ(near.size(), 2u);
    EXPECT_GT(near[1].correlation, 0.98f);
    ShadowTracker u = fresh_tracker();
    const auto far = feed(&u, 2 * 65536, wave(0), wave(12800));
    ASSERT_EQ(far.size(), 2u);
    EXPECT_LT(far[1].correlation, 0.5f);
  }
  {
    // A steady canonical level has no spread: correlation 1.
    ShadowTracker t = fresh_tracker();
    const auto v = feed(&t, 2 * 65536, [](int) { return 0.25f; }, wave(0));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].correlation, 1.0f);
  }
}

// The shadow chip's filter, computed here from the chip model for the
// expected substituted frames.
struct ShadowReference {
  Ym2612 chip;
  s32 y_prev[2] = {0, 0};
  ShadowReference() { ym2612_reset(&chip); }
  std::vector<float> frames(int n) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) {
      s32 s[2];
      ym2612_generate(&chip, s, kYmStageLadder);
      for (int ch = 0; ch < 2; ++ch) {
        const s32 x = s[ch] * 195 / 256;
        y_prev[ch] = s32((s64(x) * 58982 + s64(y_prev[ch]) * 6554) / 65536);
        v.push_back(float(y_prev[ch]));
      }
    }
    return v;
  }
};

void shadow_tone() {
  ymtest::busy_patch([](u8 port, u8 value) { shadow_write(port, value); });
}

TEST_F(ShadowSubstitute, ReplacesFramesWithTheShadowTimesTheGain) {
  arm_with("1", nullptr);
  ShadowTracker* t = shadow_tracker();
  for (int i = 0; i < 3; ++i) shadow_decide(t, {0.9f, 0.5f});  // gain 2
  ASSERT_EQ(t->gain, 2.0f);
  shadow_decide(t, {0.9f, 1.0f});
  ASSERT_EQ(t->substituting, 1);

  ShadowReference ref;
  ymtest::busy_patch(&ref.chip);
  shadow_tone();
  shadow_clock(1008 * 40);
  ASSERT_EQ(shadow_pending(), 40u);
  const auto expected = ref.frames(40);
  // One canonical frame more than the shadow has: it stays as it was.
  std::vector<s16> fm(2 * 41, 1234);
  shadow_substitute(fm.data(), 41);
  for (int i = 0; i < 80; ++i) {
    const float want = std::trunc(2.0f * expected[size_t(i)]);
    ASSERT_EQ(fm[size_t(i)], s16(std::max(-32768.0f, std::min(32767.0f, want)))) << i;
  }
  EXPECT_EQ(fm[80], 1234);
  EXPECT_EQ(fm[81], 1234);
  EXPECT_EQ(shadow_pending(), 0u);

  // Not substituting: the frames are left alone (and the shadow emptied).
  t->substituting = 0;
  shadow_clock(1008 * 5);
  std::vector<s16> keep(10, 77);
  shadow_substitute(keep.data(), 5);
  EXPECT_EQ(keep, std::vector<s16>(10, 77));
  EXPECT_EQ(shadow_pending(), 0u);
  // No frames delivered: only the emptying.
  shadow_clock(1008 * 3);
  shadow_substitute(nullptr, 3);
  EXPECT_EQ(shadow_pending(), 0u);
}

TEST_F(ShadowSubstitute, DegradeLineIsPrintedOnceOnItsFrame) {
  arm_with("1", nullptr);
  ShadowTracker* t = shadow_tracker();
  t->calibrated = 1;
  shadow_decide(t, {0.9f, 1.0f});
  for (int i = 0; i < 3; ++i) shadow_decide(t, {0.3f, 1.0f});
  std::vector<s16> fm(2, 5);
  testing::internal::CaptureStderr();
  shadow_substitute(fm.data(), 1);
  shadow_substitute(fm.data(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[AUDIO-SHADOW] DEGRADED \u2014 reverting to canon FM: shadow/canon correlation 0.30, level ratio 1.00 "
            "(driver variant or unsupported feature)\n");
}

TEST_F(ShadowSubstitute, SameChipEarnsSubstitutionAfterOneWindow) {
  // The shadow on the same model and output stage follows the canonical chip
  // exactly, differing only by its filter: one 65,536-sample window (74
  // frames) proves it, and from then on the delivered frames are the shadow's.
  audio_queue_reset();
  arm_with("1", nullptr);
  audio_chips_init();
  ymtest::busy_patch([](u8 port, u8 value) { audio_queue_push(0, port, value); });
  std::vector<s16> fm(2 * 4096), psg(16384);
  int frames = 0;
  while (!shadow_tracker()->substituting && frames < 100) {
    apply_sound_writes(kAudioFrameClocks, fm.data(), 4096, nullptr, psg.data(), 16384, nullptr);
    ++frames;
  }
  EXPECT_EQ(frames, 74);
  EXPECT_EQ(shadow_tracker()->substituting, 1);
  // The canonical chip is untouched by the substitution.
  const u64 print = fm_fingerprint();
  std::vector<u8> canon(kYmStateBytes), shadow(kYmStateBytes);
  fm_chip_state(canon.data());
  shadow_chip_state(shadow.data());
  EXPECT_EQ(canon, shadow);
  EXPECT_EQ(fm_fingerprint(), print);
}

TEST_F(ShadowSubstitute, StateLoadStopsSubstitutionAndPutsTheShadowOnTheRestoredState) {
  arm_with("1", nullptr);
  audio_chips_init();
  ymtest::busy_patch([](u8 port, u8 value) {
    fm_write(port, value);
    shadow_write(port, value);
  });
  fm_clock(1008 * 100);
  shadow_clock(1008 * 100);
  std::vector<u8> sec(size_t(fm_section_save(nullptr, 0)));
  ASSERT_EQ(fm_section_save(sec.data(), sec.size()), sec.size());
  // Move on, then make the tracker substitute with a calibrated gain.
  fm_clock(1008 * 333);
  shadow_clock(1008 * 333);
  ShadowTracker* t = shadow_tracker();
  for (int i = 0; i < 3; ++i) shadow_decide(t, {0.9f, 0.5f});
  t->required_good = 4;
  for (int i = 0; i < 4; ++i) shadow_decide(t, {0.9f, 1.0f});
  ASSERT_EQ(t->substituting, 1);
  t->fill = 500;

  ASSERT_EQ(fm_section_load(sec.data(), sec.size()), 1);
  EXPECT_EQ(t->substituting, 0);
  EXPECT_EQ(t->good_count, 0u);
  EXPECT_EQ(t->fill, 0u);
  EXPECT_EQ(t->gain, 2.0f);
  EXPECT_EQ(t->calibrated, 1);
  EXPECT_EQ(t->required_good, 4u);
  EXPECT_EQ(shadow_pending(), 0u);
  std::vector<u8> canon(kYmStateBytes), shadow(kYmStateBytes);
  fm_chip_state(canon.data());
  shadow_chip_state(shadow.data());
  EXPECT_EQ(canon, shadow);

  // The same through a save-file block.
  FILE* f = std::tmpfile();
  ASSERT_EQ(fm_state_write(f), 1);
  for (int i = 0; i < 4; ++i) shadow_decide(t, {0.9f, 1.0f});
  ASSERT_EQ(t->substituting, 1);
  shadow_write(0, 0x28);
  shadow_write(1, 0x00);
  std::rewind(f);
  ASSERT_EQ(fm_state_read(f), 1);
  std::fclose(f);
  EXPECT_EQ(t->substituting, 0);
  shadow_chip_state(shadow.data());
  fm_chip_state(canon.data());
  EXPECT_EQ(canon, shadow);
}

TEST(ShadowOffCost, EntryPointsDoNothingWhenNotArmed) {
  arm_with(nullptr, nullptr);
  ASSERT_EQ(shadow_armed(), 0);
  const u64 before = shadow_pending();
  shadow_clock(1008 * 10);
  shadow_write(0, 0x28);
  EXPECT_EQ(shadow_pending(), before);
  std::vector<s16> fm(20, 9);
  shadow_substitute(fm.data(), 10);
  EXPECT_EQ(fm, std::vector<s16>(20, 9));
}

}  // namespace
