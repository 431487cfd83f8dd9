// The DRC bridge on its own: configuration checks, start-up, overflow, drain
// behaviour and the interpolator's frequency response.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/sound/audio_output.h"
#include "runtime/sound/resampler.h"
#include "tests/sound/resampler_signal.h"

namespace {

constexpr double kIn = 223721.0;
constexpr double kOut = 48000.0;

DrcBridgeConfig default_config() { return audio_bridge_config(223721, 48000); }

struct Bridge {
  DrcBridge b;
  explicit Bridge(const DrcBridgeConfig& c) { init_code = rab_init(&b, &c); }
  ~Bridge() { rab_free(&b); }
  int init_code;
};

void push_constant(DrcBridge* b, s16 l, s16 r, int frames) {
  std::vector<s16> buf(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    buf[2 * i] = l;
    buf[2 * i + 1] = r;
  }
  rab_push(b, buf.data(), frames);
}

std::vector<s16> pull(DrcBridge* b, int frames) {
  std::vector<s16> out(static_cast<size_t>(frames) * 2, 0x5A5A);
  rab_pull(b, out.data(), frames);
  return out;
}

// Frames needed for the bridge to start: 200 ms of input beyond the reader's
// initial position of 15 frames.
int preroll_frames() { return static_cast<int>(std::ceil(0.200 * kIn)) + 15; }

TEST(ResamplerInit, RefusesBadConfigurationsWithTheirCodeAndLeavesTheRecordAlone) {
  struct Case {
    const char* what;
    void (*mutate)(DrcBridgeConfig&);
    int code;
  } cases[] = {
      {"channels 3", [](DrcBridgeConfig& c) { c.channels = 3; }, kRabBadChannels},
      {"channels 0", [](DrcBridgeConfig& c) { c.channels = 0; }, kRabBadChannels},
      {"taps 31", [](DrcBridgeConfig& c) { c.taps = 31; }, kRabBadTaps},
      {"taps 2", [](DrcBridgeConfig& c) { c.taps = 2; }, kRabBadTaps},
      {"phases 15", [](DrcBridgeConfig& c) { c.phases = 15; }, kRabBadPhases},
      {"out_rate 0", [](DrcBridgeConfig& c) { c.out_rate = 0; }, kRabBadRate},
      {"in_rate -1", [](DrcBridgeConfig& c) { c.in_rate = -1; }, kRabBadRate},
      {"out_rate NaN", [](DrcBridgeConfig& c) { c.out_rate = std::nan(""); }, kRabBadRate},
      // Channel count is checked before taps, taps before phases.
      {"channels and taps", [](DrcBridgeConfig& c) { c.channels = 5; c.taps = 7; }, kRabBadChannels},
      {"taps and phases", [](DrcBridgeConfig& c) { c.taps = 3; c.phases = 1; }, kRabBadTaps},
  };
  for (const Case& tc : cases) {
    DrcBridgeConfig c = default_config();
    tc.mutate(c);
    DrcBridge b;
    std::memset(&b, 0xAB, sizeof(b));
    DrcBridge before;
    std::memcpy(&before, &b, sizeof(b));
    EXPECT_EQ(rab_init(&b, &c), tc.code) << tc.what;
    EXPECT_EQ(std::memcmp(&b, &before, sizeof(b)), 0) << tc.what << ": record changed";
  }
  DrcBridgeConfig c = default_config();
  DrcBridge b;
  EXPECT_EQ(rab_init(nullptr, &c), kRabNullArgument);
  EXPECT_EQ(rab_init(&b, nullptr), kRabNullArgument);
}

TEST(ResamplerInit, AllocationFailuresLeaveAClearedRecordWithTheConfiguration) {
  DrcBridgeConfig huge_table = default_config();
  huge_table.phases = 1 << 30;
  DrcBridge b;
  std::memset(&b, 0xAB, sizeof(b));
  EXPECT_EQ(rab_init(&b, &huge_table), kRabNoTable);
  EXPECT_EQ(b.table, nullptr);
  EXPECT_EQ(b.ring, nullptr);
  EXPECT_EQ(b.half_taps, 16);
  EXPECT_EQ(b.config.phases, 1 << 30);
  EXPECT_EQ(b.written, 0u);

  DrcBridgeConfig huge_ring = default_config();
  huge_ring.max_ms = 1e9;  // days of audio
  std::memset(&b, 0xAB, sizeof(b));
  EXPECT_EQ(rab_init(&b, &huge_ring), kRabNoRing);
  EXPECT_EQ(b.table, nullptr) << "the table is freed again";
  EXPECT_EQ(b.ring, nullptr);
  EXPECT_EQ(b.config.max_ms, 1e9);
  EXPECT_EQ(b.half_taps, 16);
}

TEST(ResamplerInit, DefaultSettingsGiveTheDocumentedGeometry) {
  Bridge br(default_config());
  ASSERT_EQ(br.init_code, kRabOk);
  EXPECT_EQ(br.b.capacity, 53727);  // 32 + floor(240 ms of input) + 2
  EXPECT_EQ(br.b.read_pos, 15.0);
  EXPECT_NEAR(br.b.step, kIn / kOut, 1e-12);
  EXPECT_EQ(br.b.start_ms, 200.0);
  // Every phase of the table has unity DC gain.
  for (int p = 0; p < 512; p += 37) {
    double sum = 0.0;
    for (int k = 0; k < 32; ++k) sum += br.b.table[p * 32 + k];
    EXPECT_NEAR(sum, 1.0, 1e-5) << "phase " << p;
  }
}

TEST(ResamplerPull, FreshBridgeGivesSilenceWhileTheControllerDriftsNegative) {
  Bridge br(default_config());
  ASSERT_EQ(br.init_code, kRabOk);
  for (int call = 0; call < 3; ++call) {
    const std::vector<s16> out = pull(&br.b, 1024);
    for (s16 s : out) ASSERT_EQ(s, 0);
  }
  EXPECT_EQ(br.b.started, 0);
  EXPECT_EQ(br.b.underruns, 0u);
  EXPECT_EQ(br.b.conceal_events, 0u);
  EXPECT_EQ(br.b.concealed_frames, 0u);
  EXPECT_LT(br.b.err_smoothed, 0.0);
  EXPECT_LT(br.b.adjust, 0.0);
  EXPECT_GE(br.b.adjust, -3 * 0.00009 - 1e-12) << "slew limit per pull";
}

TEST(ResamplerPull, PrerollStartsOutputWithAThreeMillisecondRamp) {
  Bridge br(default_config());
  ASSERT_EQ(br.init_code, kRabOk);
  const s16 level = 16384;
  // Just short of the preroll: still silent, not started.
  push_constant(&br.b, level, -level, preroll_frames() - 100);
  for (s16 s : pull(&br.b, 256)) ASSERT_EQ(s, 0);
  EXPECT_EQ(br.b.started, 0);
  push_constant(&br.b, level, -level, 100);
  const std::vector<s16> out = pull(&br.b, 400);
  EXPECT_EQ(br.b.started, 1);
  // Gain reaches 1 after 144 frames at 48 kHz; the input is DC.
  for (int i = 0; i < 400; ++i) {
    const double g = std::min(1.0, (i + 1) / 144.0);
    EXPECT_NEAR(out[2 * i], level * g, 2.0) << "frame " << i;
    EXPECT_NEAR(out[2 * i + 1], -level * g, 2.0) << "frame " << i;
  }
}

TEST(ResamplerPush, OverflowDropsTheOldestFramesAndKeepsTheDepthBelowCapacity) {
  Bridge br(default_config());
  ASSERT_EQ(br.init_code, kRabOk);
  const s64 cap = br.b.capacity;
  const int old_frames = 2000;
  const int extra = old_frames + 100;
  push_constant(&br.b, -8000, -8000, old_frames);
  push_constant(&br.b, 8000, 8000, static_cast<int>(cap + 14 + extra - old_frames));
  EXPECT_EQ(br.b.overflow_drops, static_cast<u64>(extra));
  EXPECT_EQ(rab_depth_frames(&br.b), static_cast<double>(cap - 1));
  EXPECT_EQ(br.b.total_pushed, static_cast<u64>(cap + 14 + extra));
  // What plays now is the newest audio only: the old (negative) frames are gone.
  const std::vector<s16> out = pull(&br.b, 600);
  for (int i = 0; i < 600; ++i) ASSERT_GE(out[2 * i], 0) << "old frame reached the output at " << i;
  EXPECT_NEAR(out[2 * 500], 8000, 2);
  // Started, the bridge plays from its target depth; pushes that fill it
  // again are pinned just below capacity.
  push_constant(&br.b, 8000, 8000, static_cast<int>(cap) + 5000);
  EXPECT_LT(rab_depth_frames(&br.b), static_cast<double>(cap));
  EXPECT_GE(rab_depth_frames(&br.b), static_cast<double>(cap - 1));
}

// Drain a started bridge: with concealment the output keeps looping the last
// period; without it, the last frame is held and faded, and counted.
TEST(ResamplerPull, DrainConcealsOrHoldsDependingOnTheSwitch) {
  for (int conceal : {1, 0}) {
    DrcBridgeConfig c = default_config();
    c.conceal = conceal;
    Bridge br(c);
    ASSERT_EQ(br.init_code, kRabOk);
    ToneSource tone{440.0, kIn, 12000.0};
    std::vector<s16> in(static_cast<size_t>(preroll_frames()) * 2);
    tone.fill(in.data(), static_cast<size_t>(preroll_frames()));
    rab_push(&br.b, in.data(), preroll_frames());
    // 200 ms in, 300 ms out: the last 100 ms or so find the ring dry.
    std::vector<s16> out(14400 * 2);
    for (int i = 0; i < 14400 / 1024 + 1; ++i) {
      const int n = std::min(1024, 14400 - i * 1024);
      if (n > 0) rab_pull(&br.b, out.data() + 2 * i * 1024, n);
    }
    const std::vector<double> tail = left_channel(out, 12000, 2400);
    if (conceal) {
      EXPECT_EQ(br.b.conceal_events, 1u);
      EXPECT_GT(br.b.concealed_frames, 2000u);
      EXPECT_EQ(br.b.underruns, 0u);
      EXPECT_GT(rms(tail), 0.6 * 12000.0 / std::sqrt(2.0)) << "concealment went quiet";
      EXPECT_NEAR(zero_crossing_hz(tail, kOut), 440.0 * (1 + br.b.adjust), 5.0);
    } else {
      EXPECT_EQ(br.b.conceal_events, 0u);
      EXPECT_EQ(br.b.concealed_frames, 0u);
      EXPECT_GT(br.b.underruns, 2000u);
      // Held and faded out: the tail is silent.
      for (double v : tail) ASSERT_EQ(v, 0.0);
    }
  }
}

// Stereo frames of a sine whose period is exactly `period` input frames, on
// top of a level that climbs by `drift` per frame from `base`.
std::vector<s16> periodic_signal(int frames, int period, double amplitude, double base = 0.0,
                                 double drift = 0.0) {
  std::vector<s16> v(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const double x = base + drift * i + amplitude * std::sin(2.0 * M_PI * (i % period) / period);
    v[2 * i] = v[2 * i + 1] = static_cast<s16>(std::lrint(x));
  }
  return v;
}

TEST(ResamplerConceal, PeriodSearchPicksTheFirstBestLagWithinTheHistoryItHas) {
  struct Case {
    int pushed;  // frames of history
    int period;  // of the pushed tone
    double expect;
  } cases[] = {
      {45000, 2000, 2000.0},  // coarse steps of 10 miss it; the refinement lands on it
      // The coarse grid lands exactly on four periods before the refinement
      // could reach one: the first lag with the highest score wins.
      {45000, 1337, 5348.0},
      {45000, 5000, 5000.0},
      {4000, 2000, 2000.0},  // longest lag cut to what the history holds
      {2000, 2000, 1118.0},  // not even one search window behind the shortest lag
  };
  for (const Case& tc : cases) {
    Bridge br(default_config());
    ASSERT_EQ(br.init_code, kRabOk);
    const std::vector<s16> in = periodic_signal(tc.pushed, tc.period, 12000.0);
    rab_push(&br.b, in.data(), tc.pushed);
    const s64 anchor = static_cast<s64>(br.b.written) - br.b.half_taps - 1;
    EXPECT_EQ(rab_find_period(&br.b, anchor), tc.expect)
        << tc.pushed << " frames of period " << tc.period;
  }
}

// A looped period of a signal whose level drifts does not meet itself at the
// loop's end; the cross-fade into the signal one period earlier must hide the
// seam at every wrap.
TEST(ResamplerConceal, LoopWrapsAreCrossFadedWithoutASeam) {
  Bridge br(default_config());
  ASSERT_EQ(br.init_code, kRabOk);
  const int pushed = preroll_frames() + 200;
  // -10,000 climbing to about +8,000, with a 6,000 sine of period 2,000 frames:
  // over one period the level moves by 800, the sine by at most 19 a frame.
  const std::vector<s16> in = periodic_signal(pushed, 2000, 6000.0, -10000.0, 0.4);
  rab_push(&br.b, in.data(), pushed);
  const int total = 30 * 1024;  // the 200 ms queued (9,600 frames), then a long dry spell
  std::vector<s16> out(static_cast<size_t>(total) * 2);
  for (int done = 0; done < total; done += 1024) rab_pull(&br.b, out.data() + 2 * done, 1024);
  ASSERT_EQ(br.b.conceal_events, 1u);
  ASSERT_GT(br.b.concealed_frames, 15000u);
  ASSERT_GT(br.b.period, 0.0);
  // Output frames per loop: several wraps happen in the concealed stretch.
  const double loop_frames = br.b.period / br.b.step;
  ASSERT_GT(br.b.concealed_frames, static_cast<u64>(4 * loop_frames));
  // The first concealed frame jumps back one period by design; from then on
  // every step must stay close to the signal's own slope (about 90 a frame at
  // 48 kHz), far below the 800-level step an unblended wrap would make.
  const size_t first = static_cast<size_t>(total) - br.b.concealed_frames;
  int worst = 0;
  for (size_t i = first + 1; i < static_cast<size_t>(total); ++i) {
    worst = std::max(worst, std::abs(out[2 * i] - out[2 * (i - 1)]));
  }
  EXPECT_LT(worst, 200) << "seam at a concealment loop wrap (period " << br.b.period << ")";
}

// A continuous tone through the bridge with the rate correction held at 0, so
// only the interpolator acts on it. Returns the output's left channel after
// the start-up ramp.
std::vector<double> tone_through_bridge(double freq_hz, double amplitude) {
  DrcBridgeConfig c = default_config();
  c.gain = 0.0;
  c.target_ms = 200.0;
  Bridge br(c);
  EXPECT_EQ(br.init_code, kRabOk);
  ToneSource tone{freq_hz, kIn, amplitude};
  std::vector<s16> in(4096 * 2);
  std::vector<s16> out;
  // Keep roughly 200 ms queued: push 4096-frame chunks whenever the depth
  // drops under that, pull 1024 at a time.
  const int total_out = 48 * 1024;
  out.resize(static_cast<size_t>(total_out) * 2);
  int produced = 0;
  while (produced < total_out) {
    while (rab_depth_ms(&br.b) < 210.0) {
      tone.fill(in.data(), 4096);
      rab_push(&br.b, in.data(), 4096);
    }
    rab_pull(&br.b, out.data() + 2 * produced, 1024);
    produced += 1024;
  }
  EXPECT_EQ(br.b.started, 1);
  EXPECT_EQ(br.b.conceal_events, 0u);
  EXPECT_EQ(br.b.overflow_drops, 0u);
  return left_channel(out, 2048, static_cast<size_t>(total_out - 2048));
}

TEST(ResamplerFilter, OneKilohertzKeepsItsFrequencyAndAmplitude) {
  const std::vector<double> x = tone_through_bridge(1000.0, 16000.0);
  EXPECT_NEAR(zero_crossing_hz(x, kOut), 1000.0, 0.05);
  EXPECT_NEAR(rms(x) * std::sqrt(2.0), 16000.0, 16000.0 * 0.005);
}

// Level of each tone relative to 1 kHz. The 32-tap table has its -6 dB point
// at 0.92 x the output Nyquist (22 kHz) and a transition band reaching to
// about 38 kHz; beyond it the stop band is deep.
TEST(ResamplerFilter, PassesTheAudioBandAndStronglyAttenuatesAboveTheOutputNyquist) {
  const double reference = rms(tone_through_bridge(1000.0, 16000.0));
  struct Case {
    double hz;
    double min_db;
    double max_db;
  } cases[] = {
      {5000.0, -0.5, 0.5},     {10000.0, -1.5, 0.5},    {26000.0, -200.0, -9.0},
      {30000.0, -200.0, -16.0}, {40000.0, -200.0, -55.0}, {60000.0, -200.0, -75.0},
      {90000.0, -200.0, -100.0},
  };
  for (const Case& tc : cases) {
    const double level = rms(tone_through_bridge(tc.hz, 16000.0));
    const double db = 20.0 * std::log10(std::max(level, 1e-9) / reference);
    std::printf("  %.0f Hz -> %.1f dB\n", tc.hz, db);
    EXPECT_GT(db, tc.min_db) << tc.hz << " Hz";
    EXPECT_LT(db, tc.max_db) << tc.hz << " Hz";
  }
}

}  // namespace
