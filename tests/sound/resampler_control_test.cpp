// The bridge's depth controller in virtual time: a producer pushing one
// emulated frame (3,732 frames at 223,721 Hz) per 1/59.94 s and a consumer
// pulling 1,024 frames per 1,024/48,000 s, with no wall clock and no SDL.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/sound/audio_output.h"
#include "runtime/sound/resampler.h"
#include "tests/sound/resampler_signal.h"

namespace {

constexpr double kIn = 223721.0;
constexpr double kOut = 48000.0;
constexpr int kFrameBlock = 3732;
constexpr int kPullFrames = 1024;
constexpr double kFramePeriod = 1.0 / 59.94;
constexpr double kPullPeriod = kPullFrames / kOut;

struct PullRecord {
  double t;        // virtual seconds
  double fill_ms;  // depth as the pull began
  double adjust;   // correction after the pull
  double rms;      // left-channel level of the pulled block
};

struct Simulation {
  DrcBridge b;
  ToneSource tone{440.0, kIn, 12000.0};
  double push_period;
  double t_push = 0.0;
  double t_pull = 0.0;
  std::vector<PullRecord> pulls;

  // rate_offset: the producer runs this much faster (positive) or slower than
  // its nominal 59.94 frames a second.
  explicit Simulation(double rate_offset) : push_period(kFramePeriod / (1.0 + rate_offset)) {
    const DrcBridgeConfig c = audio_bridge_config(223721, 48000);
    init_code = rab_init(&b, &c);
  }
  ~Simulation() { rab_free(&b); }
  int init_code;

  // Runs until virtual time t_end. Pushes due inside [stall_from, stall_from +
  // stall_len) are held back until the stall ends (a hitch of the frame loop).
  void run(double t_end, double stall_from = -1.0, double stall_len = 0.0) {
    std::vector<s16> in(kFrameBlock * 2);
    std::vector<s16> out(kPullFrames * 2);
    while (t_push < t_end || t_pull < t_end) {
      if (t_push <= t_pull) {
        if (stall_from >= 0.0 && t_push >= stall_from && t_push < stall_from + stall_len) {
          t_push = stall_from + stall_len;
          continue;
        }
        tone.fill(in.data(), kFrameBlock);
        rab_push(&b, in.data(), kFrameBlock);
        t_push += push_period;
      } else {
        PullRecord r;
        r.t = t_pull;
        r.fill_ms = rab_depth_ms(&b);
        rab_pull(&b, out.data(), kPullFrames);
        r.adjust = b.adjust;
        r.rms = rms(left_channel(out, 0, kPullFrames));
        pulls.push_back(r);
        t_pull += kPullPeriod;
      }
    }
  }

  // Mean depth and correction over pulls in [from, to).
  void window_means(double from, double to, double* fill_ms, double* adjust) const {
    double f = 0.0, a = 0.0;
    int n = 0;
    for (const PullRecord& r : pulls) {
      if (r.t >= from && r.t < to) {
        f += r.fill_ms;
        a += r.adjust;
        ++n;
      }
    }
    *fill_ms = n ? f / n : 0.0;
    *adjust = n ? a / n : 0.0;
  }
};

// Relative surplus of the producer over the consumer's nominal intake.
double producer_surplus(double rate_offset) {
  return kFrameBlock * (1.0 + rate_offset) / kFramePeriod / kIn - 1.0;
}

// One controller step at a known depth (the bridge is not started, so pulls
// do not move the reader and the depth stays put).
TEST(ResamplerControl, EachPullMovesTheCorrectionByTheSmoothedErrorWithinItsSlewLimit) {
  struct Case {
    double depth_ms;
    double err_before;
    double err_after;
    double adjust_after;
  } cases[] = {
      // 100 ms queued: err 1, smoothed moves 12/87 of the way, the slew caps the step.
      {100.0, 0.0, 12.0 / 87.0, 0.00009},
      // Inside the 1 ms deadband the error counts as 0 and the filter decays by 75/87.
      {50.6, 0.5, 0.5 * 75.0 / 87.0, 0.00009},
      {49.5, -0.5, -0.5 * 75.0 / 87.0, -0.00009},
      // 25 ms: err -0.5, again capped by the slew.
      {25.0, 0.0, -0.5 * 12.0 / 87.0, -0.00009},
      // A small error asks for less than the slew allows: gain x smoothed error.
      {51.5, 0.0, 0.03 * 12.0 / 87.0, 0.02 * 0.03 * 12.0 / 87.0},
  };
  for (const Case& tc : cases) {
    Simulation sim(0.0);
    ASSERT_EQ(sim.init_code, kRabOk);
    const int frames = static_cast<int>(std::lrint(tc.depth_ms * kIn / 1000.0)) + 15;
    std::vector<s16> in(static_cast<size_t>(frames) * 2, 0);
    rab_push(&sim.b, in.data(), frames);
    sim.b.err_smoothed = tc.err_before;
    s16 out[2];
    rab_pull(&sim.b, out, 1);
    EXPECT_NEAR(sim.b.err_smoothed, tc.err_after, 1e-4) << tc.depth_ms;
    EXPECT_NEAR(sim.b.adjust, tc.adjust_after, 2e-7) << tc.depth_ms;
    EXPECT_DOUBLE_EQ(sim.b.step, kIn / kOut * (1.0 + sim.b.adjust));
  }
  // Held at 100 ms the correction climbs to its clamp and stays there.
  Simulation sim(0.0);
  const int frames = static_cast<int>(0.1 * kIn) + 15;
  std::vector<s16> in(static_cast<size_t>(frames) * 2, 0);
  rab_push(&sim.b, in.data(), frames);
  s16 out[2];
  double prev = 0.0;
  for (int i = 0; i < 200; ++i) {
    rab_pull(&sim.b, out, 1);
    ASSERT_LE(sim.b.adjust - prev, 0.00009 + 1e-12);
    ASSERT_LE(sim.b.adjust, 0.005 + 1e-12);
    prev = sim.b.adjust;
  }
  EXPECT_NEAR(sim.b.adjust, 0.005, 1e-12);
}

TEST(ResamplerControl, NominalPacingSettlesAtFiftyMillisecondsWithoutGlitches) {
  Simulation sim(0.0);
  ASSERT_EQ(sim.init_code, kRabOk);
  sim.run(120.0);
  double fill = 0.0, adjust = 0.0;
  sim.window_means(90.0, 120.0, &fill, &adjust);
  EXPECT_NEAR(fill, 50.0, 2.0);
  EXPECT_NEAR(adjust, producer_surplus(0.0), 2e-4);
  for (const PullRecord& r : sim.pulls) ASSERT_LE(std::fabs(r.adjust), 0.005 + 1e-12);
  EXPECT_EQ(sim.b.underruns, 0u);
  EXPECT_EQ(sim.b.conceal_events, 0u);
  EXPECT_EQ(sim.b.overflow_drops, 0u);
}

// The controller's integral term carries the standing correction a producer
// off its nominal rate needs, so the depth settles at 50 +/- 2 ms for rate
// errors within the correction limit (a proportional controller alone would
// sit at 50 x (1 + r / 0.02) ms: 42 to 57 ms at +/-0.3 %).
TEST(ResamplerControl, ProducerRateOffsetsSettleAtTheTargetDepth) {
  const double offsets[] = {-0.0045, -0.003, -0.001, 0.0005, 0.003, 0.0045};
  for (double off : offsets) {
    Simulation sim(off);
    ASSERT_EQ(sim.init_code, kRabOk);
    sim.run(150.0);
    const double r = producer_surplus(off);
    double fill = 0.0, adjust = 0.0;
    sim.window_means(100.0, 150.0, &fill, &adjust);
    EXPECT_NEAR(fill, 50.0, 2.0) << "offset " << off;
    EXPECT_NEAR(adjust, r, 2e-4) << "offset " << off;
    for (const PullRecord& p : sim.pulls) ASSERT_LE(std::fabs(p.adjust), 0.005 + 1e-12);
    // Settled: every second from 100 s on averages within the band (a
    // single pull sees the depth move by a pushed block).
    for (double t = 100.0; t < 150.0; t += 1.0) {
      sim.window_means(t, t + 1.0, &fill, &adjust);
      ASSERT_NEAR(fill, 50.0, 2.0) << "offset " << off << " at " << t;
    }
    EXPECT_EQ(sim.b.underruns, 0u) << "offset " << off;
    EXPECT_EQ(sim.b.conceal_events, 0u) << "offset " << off;
    EXPECT_EQ(sim.b.overflow_drops, 0u) << "offset " << off;
  }
}

// After a reset (fast-forward toggled, a menu closed, a state loaded) the
// bridge waits for its pre-roll and then plays from the target depth, not
// 8.6 cents sharp for half a minute while a 200 ms pre-roll drains at the
// correction limit.
TEST(ResamplerControl, PitchIsTrueWithinSecondsOfAReset) {
  // The reset moments fall at different points of the push/pull pattern, so
  // the pull that ends the pre-roll sees the depth at different points of
  // its sawtooth. With the producer off its nominal rate the bridge has
  // settled first: what it learned of that rate outlives the reset.
  struct Case {
    double rate_offset;
    double reset_moment;
  };
  const Case cases[] = {{0.0, 40.0},   {0.0, 40.004},   {0.0, 40.009}, {0.0, 40.013},
                        {0.0, 40.031}, {0.003, 40.0},   {0.003, 40.011},
                        {-0.003, 40.0}, {-0.003, 40.011}};
  for (const Case& tc : cases) {
    Simulation sim(tc.rate_offset);
    ASSERT_EQ(sim.init_code, kRabOk);
    sim.run(tc.reset_moment);
    rab_reset(&sim.b);
    const double reset_at = sim.t_pull;
    sim.pulls.clear();
    sim.run(reset_at + 12.0);
    const double nominal = producer_surplus(tc.rate_offset);
    // Pitch and depth averaged over each second from one second on.
    for (double t = reset_at + 1.0; t + 1.0 <= reset_at + 12.0; t += 1.0) {
      double fill = 0.0, adjust = 0.0;
      sim.window_means(t, t + 1.0, &fill, &adjust);
      const double cents = 1200.0 * std::log2((1.0 + adjust) / (1.0 + nominal));
      EXPECT_LT(std::fabs(cents), 1.0) << "offset " << tc.rate_offset << ", reset at "
                                       << tc.reset_moment << ", " << t - reset_at << " s after";
      EXPECT_NEAR(fill, 50.0, 2.0) << "offset " << tc.rate_offset << ", reset at "
                                   << tc.reset_moment << ", " << t - reset_at << " s after";
    }
    EXPECT_EQ(sim.b.underruns, 0u);
  }
}

TEST(ResamplerControl, AHundredMillisecondStallIsConcealedWithoutUnderrun) {
  Simulation sim(0.0);
  ASSERT_EQ(sim.init_code, kRabOk);
  sim.run(60.0);
  ASSERT_EQ(sim.b.conceal_events, 0u);
  const double stall_at = sim.t_push;
  sim.run(65.0, stall_at, 0.100);
  EXPECT_EQ(sim.b.underruns, 0u);
  EXPECT_EQ(sim.b.conceal_events, 1u);
  // Roughly the 50 ms the queue could not cover plus the refill to target.
  EXPECT_GT(sim.b.concealed_frames, static_cast<u64>(0.040 * kOut));
  EXPECT_LT(sim.b.concealed_frames, static_cast<u64>(0.200 * kOut));
  std::printf("  concealed %llu frames\n", static_cast<unsigned long long>(sim.b.concealed_frames));
  // The tone never drops out: every pulled block around the stall keeps its level.
  const double tone_rms = 12000.0 / std::sqrt(2.0);
  for (const PullRecord& p : sim.pulls) {
    if (p.t > stall_at - 0.1 && p.t < stall_at + 0.5) {
      EXPECT_GT(p.rms, 0.8 * tone_rms) << "at t=" << p.t;
      EXPECT_LT(p.rms, 1.2 * tone_rms) << "at t=" << p.t;
    }
  }
  // And it recovers to the target depth afterwards.
  double fill = 0.0, adjust = 0.0;
  sim.window_means(stall_at + 3.0, 65.0, &fill, &adjust);
  EXPECT_NEAR(fill, 50.0, 3.0);
}

}  // namespace
