// Behaviour of our YM2612 model, measured from its output and its envelope
// levels against the chip's documented figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/sound/ym2612.h"
#include "tests/sound/ym2612_test_patch.h"

using namespace ymtest;

namespace {

constexpr double kSampleRate = 53693175.0 / 1008.0;

Ym2612 fresh() {
  Ym2612 c;
  ym2612_reset(&c);
  return c;
}

TEST(Ym2612Tone, FrequencyFollowsFnumBlockAndMultiple) {
  struct Case {
    u32 fnum, block, mul;
  } cases[] = {
      {1083, 4, 1}, {644, 4, 1}, {2047, 7, 1}, {600, 2, 1}, {1083, 4, 2},
      {1083, 4, 0}, {1000, 3, 5}, {700, 1, 1}, {1500, 5, 3}, {1200, 6, 1},
  };
  for (const Case& k : cases) {
    Ym2612 c = fresh();
    Op s1;
    s1.dt_mul = u8(k.mul);
    single_tone(&c, 0, k.fnum, k.block, s1);
    const double mul = k.mul ? double(k.mul) : 0.5;
    const double expected_hz = k.fnum * std::ldexp(1.0, int(k.block) - 1) * kSampleRate / 1048576.0 * mul;
    const auto v = run(&c, 120000);
    const double hz = crossing_frequency(v) * kSampleRate;
    EXPECT_NEAR(hz / expected_hz, 1.0, 0.005) << "fnum " << k.fnum << " block " << k.block << " mul " << k.mul;
  }
}

TEST(Ym2612Tone, DetuneMovesThePhaseIncrementByTheTableUnits) {
  // kc 31 (block 7, high F-number): the largest detune is 22 units; at kc 0
  // the three magnitudes are 0, 1 and 2 units. MUL 1 leaves them unscaled.
  struct Case {
    u32 fnum, block;
    u8 dt;
    int delta;
  } cases[] = {
      {2047, 7, 3, 22}, {2047, 7, 7, -22}, {2047, 7, 1, 8}, {2047, 7, 5, -8},
      {100, 0, 2, 1},   {100, 0, 3, 2},    {100, 0, 4, 0},  {1083, 4, 2, 6},
      // A subtractive detune larger than the increment wraps within 17 bits.
      {1, 0, 7, 0x20000 - 2},
  };
  for (const Case& k : cases) {
    u32 inc[2];
    for (int withdt = 0; withdt < 2; ++withdt) {
      Ym2612 c = fresh();
      Op s1;
      s1.dt_mul = u8((withdt ? k.dt << 4 : 0) | 1);
      single_tone(&c, 0, k.fnum, k.block, s1);
      s32 s[2];
      ym2612_generate(&c, s, kYmStageClean);
      inc[withdt] = ym2612_phase(&c, 0, 0);  // key-on cleared it, one sample added one increment
    }
    EXPECT_EQ(int(inc[1]) - int(inc[0]), k.delta) << "fnum " << k.fnum << " dt " << int(k.dt);
  }
}

TEST(Ym2612Level, TotalLevelStepsAreThreeQuartersOfADecibel) {
  // RMS over many cycles of a tone high enough to be well sampled.
  auto level = [](u8 tl) {
    Ym2612 c = fresh();
    Op s1;
    s1.tl = tl;
    single_tone(&c, 0, 1800, 5, s1);
    return rms(run(&c, 40000), 1000);
  };
  const double ref = level(0);
  for (u8 tl : {1, 2, 4, 8, 12, 16, 24}) {
    const double db = 20.0 * std::log10(ref / level(tl));
    EXPECT_NEAR(db, 0.75 * tl, 0.12) << "TL " << int(tl);
  }
  // Beyond the point where the total attenuation reaches $340 the operator is
  // exactly silent.
  EXPECT_EQ(level(127), 0.0);
}

TEST(Ym2612Level, FullScaleCarrierReachesTheNineBitPeaks) {
  Ym2612 c = fresh();
  single_tone(&c, 0, 1083, 4);
  const auto v = run(&c, 4000);
  s32 lo = 0, hi = 0;
  for (s32 x : v) {
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  // +8168 >> 5 = 255, -8168 >> 5 = -256, 32 output units per 9-bit step.
  EXPECT_EQ(hi, 255 * 32);
  EXPECT_EQ(lo, -256 * 32);
}

// Samples until slot S1 of channel 0 reaches `target` (or the limit).
int samples_until(Ym2612* c, u32 target, bool falling, int limit) {
  for (int i = 1; i <= limit; ++i) {
    s32 s[2];
    ym2612_generate(c, s, kYmStageClean);
    const u32 lvl = ym2612_envelope_level(c, 0, 0);
    if (falling ? lvl <= target : lvl >= target) return i;
  }
  return -1;
}

TEST(Ym2612Envelope, AttackDecayAndReleaseTakeTheirDocumentedTimes) {
  // EG cycles from the chip's rate tables; one EG cycle is 3 samples. The
  // global counter's phase at key-on shifts a run by up to one step period.
  struct Case {
    const char* what;
    u32 fnum, block;
    u8 rs_ar, d1r, d2r, sl_rr;
    u32 target;
    bool falling;
    bool release;  // key off at once and time the release
    int eg_cycles;
    int slack_cycles;
  } cases[] = {
      // Attack from $3FF to 0 at effective rates 32, 40, 48 and 56 (kc 0).
      {"attack 32", 100, 0, 16, 0, 0, 0x0F, 0, true, false, 1160, 9},
      {"attack 40", 100, 0, 20, 0, 0, 0x0F, 0, true, false, 290, 3},
      {"attack 48", 100, 0, 24, 0, 0, 0x0F, 0, true, false, 73, 1},
      {"attack 56", 100, 0, 28, 0, 0, 0x0F, 0, true, false, 21, 1},
      // Key scaling: kc 16 with RS 3 adds 16 to the rate, AR 16 -> 48.
      {"attack 48 via RS 3", 0x100, 4, 0xC0 | 16, 0, 0, 0x0F, 0, true, false, 73, 1},
      // ... while RS 0 adds only kc >> 3 = 2: rate 34 (pattern of 34 is 6/8
      // of rate 32's steps, so 1160 / 1.5).
      {"attack 34 via RS 0", 0x100, 4, 16, 0, 0, 0x0F, 0, true, false, 773, 9},
      // Decay (second decay rate with SL 0) from 0 to $3FF.
      {"decay 40", 100, 0, 31, 0, 20, 0x0F, 0x3FF, false, false, 4090, 3},
      {"decay 48", 100, 0, 31, 0, 24, 0x0F, 0x3FF, false, false, 1023, 1},
      {"decay 56", 100, 0, 31, 0, 28, 0x0F, 0x3FF, false, false, 256, 1},
      // First decay to the sustain level: SL 4 = 128 units at rate 48.
      {"decay to SL", 100, 0, 31, 24, 0, 0x4F, 128, false, false, 128, 1},
      // Release at 2 x RR + 1: RR 15 -> 62 (8 per cycle), RR 11 -> 46 (6/8
      // per cycle), RR 9 -> 38 (6/8 every 4th cycle).
      {"release 62", 100, 0, 31, 0, 0, 0x0F, 0x3FF, false, true, 128, 1},
      {"release 46", 100, 0, 31, 0, 0, 0x0B, 0x3FF, false, true, 1364, 2},
      {"release 38", 100, 0, 31, 0, 0, 0x09, 0x3FF, false, true, 5456, 5},
  };
  for (const Case& k : cases) {
    Ym2612 c = fresh();
    Op s1;
    s1.rs_ar = k.rs_ar;
    s1.am_d1r = k.d1r;
    s1.d2r = k.d2r;
    s1.sl_rr = k.sl_rr;
    single_tone(&c, 0, k.fnum, k.block, s1);
    if (k.release) {
      ASSERT_EQ(ym2612_envelope_level(&c, 0, 0), 0u) << k.what;  // AR 31: full at once
      key(&c, 0, 0);
    }
    const int n = samples_until(&c, k.target, k.falling, 200000);
    ASSERT_GT(n, 0) << k.what;
    EXPECT_NEAR(n, 3 * k.eg_cycles, 3 * k.slack_cycles) << k.what;
  }
}

TEST(Ym2612Envelope, KeyOffDecaysToSilenceAndTheRestLevel) {
  Ym2612 c = fresh();
  s32 rest[2];
  ym2612_generate(&c, rest, kYmStageLadder);
  Op s1;
  s1.sl_rr = 0x08;  // RR 8 -> rate 34: 6 steps per 64 EG cycles
  single_tone(&c, 0, 1083, 4, s1);
  const auto loud = run(&c, 2000, 0, kYmStageLadder);
  EXPECT_GT(rms(loud), 1000.0);
  key(&c, 0, 0);
  // 1023 units at 6 per 64 cycles are 10,912 EG cycles; give it room.
  run(&c, 3 * 11200, 0, kYmStageLadder);
  EXPECT_EQ(ym2612_envelope_level(&c, 0, 0), 0x3FFu);
  for (int i = 0; i < 500; ++i) {
    s32 s[2];
    ym2612_generate(&c, s, kYmStageLadder);
    ASSERT_EQ(s[0], rest[0]);
    ASSERT_EQ(s[1], rest[1]);
  }
}

TEST(Ym2612Envelope, KeyOnRestartsAttackFromTheCurrentLevelAndClearsThePhase) {
  Ym2612 c = fresh();
  Op s1;
  s1.rs_ar = 10;     // slow attack
  s1.sl_rr = 0x0F;
  single_tone(&c, 0, 1083, 4, s1);
  run(&c, 3000);
  const u32 mid = ym2612_envelope_level(&c, 0, 0);
  ASSERT_LT(mid, 0x3FFu);
  ASSERT_GT(mid, 0u);
  key(&c, 0, 0);
  s32 s[2];
  ym2612_generate(&c, s, kYmStageClean);  // release moves a little at most
  const u32 before = ym2612_envelope_level(&c, 0, 0);
  key(&c, 0, 0xF);
  EXPECT_EQ(ym2612_phase(&c, 0, 0), 0u);
  EXPECT_EQ(c.op[0].eg_state, kYmAttack);
  EXPECT_EQ(ym2612_envelope_level(&c, 0, 0), before);  // no jump back to $3FF
  // Rewriting the same key state is not an edge.
  run(&c, 10);
  const u32 phase = ym2612_phase(&c, 0, 0);
  key(&c, 0, 0xF);
  EXPECT_EQ(ym2612_phase(&c, 0, 0), phase);
}

TEST(Ym2612Algorithms, CarriersAndModulationEdges) {
  // For each algorithm: which slots are heard, and which slot directly
  // modulates which carrier. Everything else is muted with TL 127, which also
  // mutes an operator's output as a modulator, so only direct edges remain.
  struct Alg {
    u8 carriers;                // bit n: S(n+1)
    u8 modulates[4];            // per carrier slot: bits of its direct modulators
  } algs[8] = {
      {0x8, {0, 0, 0, 0x4}},       // S1->S2->S3->S4
      {0x8, {0, 0, 0, 0x4}},       // (S1+S2)->S3->S4
      {0x8, {0, 0, 0, 0x5}},       // (S1+(S2->S3))->S4
      {0x8, {0, 0, 0, 0x6}},       // ((S1->S2)+S3)->S4
      {0xA, {0, 0x1, 0, 0x4}},     // (S1->S2)+(S3->S4)
      {0xE, {0, 0x1, 0x1, 0x1}},   // S1->S2, S1->S3, S1->S4
      {0xE, {0, 0x1, 0, 0}},       // (S1->S2)+S3+S4
      {0xF, {0, 0, 0, 0}},         // all carriers
  };
  auto render = [](u8 alg, u8 audible) {
    Ym2612 c = fresh();
    set_alg(&c, 0, alg, 0);
    for (int s = 0; s < 4; ++s) {
      Op o;
      o.dt_mul = u8(1 + s);  // distinct multiples make modulation obvious
      o.tl = (audible >> s) & 1 ? 0 : 127;
      set_op(&c, 0, s, o);
    }
    set_freq(&c, 0, 1083, 4);
    key(&c, 0, 0xF);
    return run(&c, 3000);
  };
  for (u8 alg = 0; alg < 8; ++alg) {
    for (int s = 0; s < 4; ++s) {
      const auto alone = render(alg, u8(1 << s));
      const bool heard = rms(alone) > 100.0;
      EXPECT_EQ(heard, bool((algs[alg].carriers >> s) & 1)) << "alg " << int(alg) << " slot S" << s + 1;
    }
    for (int c = 0; c < 4; ++c) {
      if (!((algs[alg].carriers >> c) & 1)) continue;
      const auto carrier_alone = render(alg, u8(1 << c));
      for (int m = 0; m < 4; ++m) {
        if (m == c || ((algs[alg].carriers >> m) & 1)) continue;
        const auto pair = render(alg, u8((1 << c) | (1 << m)));
        const bool modulated = pair != carrier_alone;
        EXPECT_EQ(modulated, bool((algs[alg].modulates[c] >> m) & 1))
            << "alg " << int(alg) << " S" << m + 1 << " -> S" << c + 1;
      }
    }
  }
}

TEST(Ym2612Algorithms, FeedbackReshapesSlotOneAndGrowsWithItsSetting) {
  // FB n feeds slot 1's last two outputs back at a modulation index of
  // pi/16 x 2^(n-1). Roughness (energy of the second difference against the
  // signal's) is tiny for the plain sine of FB 0, grows with FB up to 4 and
  // is large from FB 5 on; the output stays within the 9-bit range.
  auto roughness = [](u8 fb) {
    Ym2612 c = fresh();
    single_tone(&c, 0, 1083, 4);
    set_alg(&c, 0, 7, fb);
    const auto v = run(&c, 6000);
    double d2 = 0, e = 0;
    for (size_t i = 2; i < v.size(); ++i) {
      const double x = double(v[i]) - 2.0 * v[i - 1] + v[i - 2];
      d2 += x * x;
      e += double(v[i]) * v[i];
      EXPECT_LE(v[i], 255 * 32);
      EXPECT_GE(v[i], -256 * 32);
    }
    return d2 / e;
  };
  double r[8];
  for (u8 fb = 0; fb < 8; ++fb) r[fb] = roughness(fb);
  EXPECT_LT(r[0], 1e-4);
  for (int fb = 1; fb <= 4; ++fb) EXPECT_GT(r[fb], r[fb - 1]) << "FB " << fb;
  for (int fb = 5; fb <= 7; ++fb) EXPECT_GT(r[fb], 100.0 * r[4]) << "FB " << fb;
}

TEST(Ym2612Algorithms, CarrierSumsClipInsteadOfWrapping) {
  Ym2612 c = fresh();
  set_alg(&c, 0, 7, 0);
  for (int s = 0; s < 4; ++s) set_op(&c, 0, s, Op{});
  set_freq(&c, 0, 1083, 4);
  key(&c, 0, 0xF);
  const auto v = run(&c, 2000);
  s32 hi = 0, lo = 0;
  for (s32 x : v) {
    hi = std::max(hi, x);
    lo = std::min(lo, x);
  }
  EXPECT_EQ(hi, 255 * 32);
  EXPECT_EQ(lo, -256 * 32);
}

TEST(Ym2612Output, PanSelectsTheSides) {
  struct Case {
    u8 pan;
    bool left, right;
  } cases[] = {{0xC0, true, true}, {0x80, true, false}, {0x40, false, true}, {0x00, false, false}};
  for (const Case& k : cases) {
    Ym2612 c = fresh();
    single_tone(&c, 3, 1083, 4);  // a part II channel
    set_alg(&c, 3, 7, 0, k.pan);
    const auto l = run(&c, 2000, 0);
    Ym2612 d = fresh();
    single_tone(&d, 3, 1083, 4);
    set_alg(&d, 3, 7, 0, k.pan);
    const auto r = run(&d, 2000, 1);
    EXPECT_EQ(rms(l) > 1000.0, k.left) << int(k.pan);
    EXPECT_EQ(rms(r) > 1000.0, k.right) << int(k.pan);
    if (k.left && k.right) {
      EXPECT_EQ(l, r);
    }
  }
}

TEST(Ym2612Output, DacLevelIsProportionalToItsValue) {
  for (int v : {0, 1, 64, 127, 128, 129, 200, 255}) {
    for (int ninth = 0; ninth < 2; ++ninth) {
      Ym2612 c = fresh();
      reg(&c, 0, 0x2B, 0x80);
      reg(&c, 0, 0x2A, u8(v));
      reg(&c, 0, 0x2C, u8(ninth << 3));
      s32 s[2];
      ym2612_generate(&c, s, kYmStageClean);
      const s32 expected = (2 * v + ninth - 256) * 32;
      EXPECT_EQ(s[0], expected) << v;
      EXPECT_EQ(s[1], expected) << v;
    }
  }
  // Channel 6's pan still applies, and with the DAC off channel 6 is FM again.
  Ym2612 c = fresh();
  reg(&c, 0, 0x2B, 0x80);
  reg(&c, 0, 0x2A, 0xFF);
  reg(&c, 1, 0xB6, 0x80);
  s32 s[2];
  ym2612_generate(&c, s, kYmStageClean);
  EXPECT_EQ(s[0], 254 * 32);
  EXPECT_EQ(s[1], 0);
  reg(&c, 0, 0x2B, 0x00);
  ym2612_generate(&c, s, kYmStageClean);
  EXPECT_EQ(s[0], 0);
  // The DAC registers answer only in part I.
  Ym2612 d = fresh();
  reg(&d, 1, 0x2B, 0x80);
  reg(&d, 1, 0x2A, 0xFF);
  ym2612_generate(&d, s, kYmStageClean);
  EXPECT_EQ(s[0], 0);
}

TEST(Ym2612Output, TheTwoStagesDifferOnlyByTheLadder) {
  // One sounding channel (0, left only) and five silent ones. The ladder adds
  // +4 to a sample >= 0 and -3 to a negative one on an enabled side, and +4 or
  // -4 by sign on a disabled side; silent channels sit at 0 (+4 each).
  Ym2612 a = fresh();
  single_tone(&a, 0, 1083, 4);
  set_alg(&a, 0, 7, 0, 0x80);
  int negatives = 0;
  for (int i = 0; i < 3000; ++i) {
    Ym2612 b = a;  // the same state through the other stage
    s32 clean[2], ladder[2];
    ym2612_generate(&a, clean, kYmStageClean);
    ym2612_generate(&b, ladder, kYmStageLadder);
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "the stage must not change the state";
    ASSERT_EQ(clean[0] % 32, 0);
    const s32 v = clean[0] / 32;
    if (v < 0) ++negatives;
    EXPECT_EQ(ladder[0], clean[0] + 32 * (5 * 4 + (v >= 0 ? 4 : -3))) << i;
    EXPECT_EQ(clean[1], 0);
    EXPECT_EQ(ladder[1], 32 * (5 * 4 + (v >= 0 ? 4 : -4))) << i;
  }
  EXPECT_GT(negatives, 1000);
}

TEST(Ym2612Lfo, TremoloDepthFollowsAms) {
  // LFO rate 7 (one step per 5 samples, 640 samples a cycle). The tone's
  // increment is a quarter cycle per sample (F-number 1,024, block 7, MUL 4),
  // so every 4 samples hit the positive peak exactly; the quietest and
  // loudest peaks give the depth.
  struct Case {
    u8 ams;
    double db;
  } cases[] = {{0, 0.0}, {1, 1.41}, {2, 5.93}, {3, 11.85}};
  for (const Case& k : cases) {
    Ym2612 c = fresh();
    Op s1;
    s1.am_d1r = 0x80;
    s1.dt_mul = 4;
    single_tone(&c, 0, 1024, 7, s1);
    set_alg(&c, 0, 7, 0, 0xC0, k.ams, 0);
    reg(&c, 0, 0x22, 0x08 | 7);
    const auto v = run(&c, 640 * 4);
    double lo = 1e9, hi = 0;
    for (size_t w = 0; w + 4 <= v.size(); w += 4) {
      s32 peak = 0;
      for (size_t i = w; i < w + 4; ++i) peak = std::max(peak, v[i]);
      lo = std::min(lo, double(peak));
      hi = std::max(hi, double(peak));
    }
    EXPECT_NEAR(20.0 * std::log10(hi / lo), k.db, 0.25) << "AMS " << int(k.ams);
  }
}

TEST(Ym2612Lfo, RateSettingsGiveTheirCycleFrequencies) {
  // The same quarter-cycle tone as above, full tremolo depth: the loudest
  // peak comes back once per LFO cycle, so the distance between the starts of
  // two loudest stretches is one cycle. Frequencies from the chip's dividers.
  const double hz[8] = {3.853, 5.405, 5.861, 6.211, 6.712, 9.458, 52.02, 83.23};
  for (u8 rate = 0; rate < 8; ++rate) {
    Ym2612 c = fresh();
    Op s1;
    s1.am_d1r = 0x80;
    s1.dt_mul = 4;
    single_tone(&c, 0, 1024, 7, s1);
    set_alg(&c, 0, 7, 0, 0xC0, 3, 0);
    reg(&c, 0, 0x22, u8(0x08 | rate));
    const int cycle_guess = int(kSampleRate / hz[rate]);
    const auto v = run(&c, 4 * (3 * cycle_guess / 4 + 8));
    std::vector<s32> peaks;
    for (size_t w = 0; w + 4 <= v.size(); w += 4) {
      s32 peak = 0;
      for (size_t i = w; i < w + 4; ++i) peak = std::max(peak, v[i]);
      peaks.push_back(peak);
    }
    const s32 loudest = *std::max_element(peaks.begin(), peaks.end());
    std::vector<size_t> starts;
    for (size_t k = 1; k < peaks.size(); ++k) {
      if (peaks[k] == loudest && peaks[k - 1] != loudest) starts.push_back(k);
    }
    ASSERT_GE(starts.size(), 2u) << "rate " << int(rate);
    const double cycle = 4.0 * double(starts[1] - starts[0]);
    EXPECT_NEAR(kSampleRate / cycle / hz[rate], 1.0, 0.005) << "rate " << int(rate);
  }
}

TEST(Ym2612Lfo, VibratoSwingsTheIncrementByThePmsDepth) {
  // F-number $400 (only bit 10 set) uses the bit-9 table doubled: at PMS 7
  // +-48/1,024 at the peaks (+-80 cents), at PMS 1 +-2/1,024 (3.4 cents).
  struct Case {
    u8 pms;
    double swing;
  } cases[] = {{7, 48.0 / 1024.0}, {4, 8.0 / 1024.0}, {1, 2.0 / 1024.0}, {0, 0.0}};
  for (const Case& k : cases) {
    Ym2612 c = fresh();
    single_tone(&c, 0, 0x400, 4);
    set_alg(&c, 0, 7, 0, 0xC0, 0, k.pms);
    reg(&c, 0, 0x22, 0x08 | 7);
    const u32 base_inc = c.op[0].inc;
    u32 lo = ~0u, hi = 0;
    u32 prev = ym2612_phase(&c, 0, 0);
    for (int i = 0; i < 1280; ++i) {
      s32 s[2];
      ym2612_generate(&c, s, kYmStageClean);
      const u32 inc = (ym2612_phase(&c, 0, 0) - prev) & 0xFFFFF;
      prev = ym2612_phase(&c, 0, 0);
      lo = std::min(lo, inc);
      hi = std::max(hi, inc);
    }
    EXPECT_NEAR(double(hi) / base_inc - 1.0, k.swing, 0.0005) << "PMS " << int(k.pms);
    EXPECT_NEAR(1.0 - double(lo) / base_inc, k.swing, 0.0005) << "PMS " << int(k.pms);
  }
}

TEST(Ym2612Lfo, DisabledLfoLeavesTremoloAndVibratoOut) {
  Ym2612 a = fresh();
  Op s1;
  s1.am_d1r = 0x80;
  single_tone(&a, 0, 1083, 4, s1);
  set_alg(&a, 0, 7, 0, 0xC0, 3, 7);
  Ym2612 b = fresh();
  single_tone(&b, 0, 1083, 4);
  EXPECT_EQ(run(&a, 3000), run(&b, 3000));
}

TEST(Ym2612Channel3, SpecialModeGivesSlotsTheirOwnFrequencies) {
  // S1 alone audible on channel 3; its own frequency pair is $A9/$AD.
  auto measure = [](u8 mode) {
    Ym2612 c = fresh();
    single_tone(&c, 2, 1083, 4);
    reg(&c, 0, 0x27, mode);
    reg(&c, 0, 0xAD, u8((5 << 3) | (700 >> 8)));
    reg(&c, 0, 0xA9, u8(700 & 0xFF));
    return crossing_frequency(run(&c, 60000)) * kSampleRate;
  };
  const double normal = 1083 * 8.0 * kSampleRate / 1048576.0;
  const double special = 700 * 16.0 * kSampleRate / 1048576.0;
  EXPECT_NEAR(measure(0x00) / normal, 1.0, 0.005);
  EXPECT_NEAR(measure(0x40) / special, 1.0, 0.005);
  // S4 keeps the channel's own pair in special mode.
  Ym2612 c = fresh();
  Op mute;
  mute.tl = 127;
  set_alg(&c, 2, 7, 0);
  for (int s = 0; s < 3; ++s) set_op(&c, 2, s, mute);
  set_op(&c, 2, 3, Op{});
  set_freq(&c, 2, 1083, 4);
  reg(&c, 0, 0x27, 0x40);
  reg(&c, 0, 0xAD, u8((5 << 3) | (700 >> 8)));
  reg(&c, 0, 0xA9, u8(700 & 0xFF));
  key(&c, 2, 0xF);
  EXPECT_NEAR(crossing_frequency(run(&c, 60000)) * kSampleRate / normal, 1.0, 0.005);
  // The mode bits do nothing when written through part II.
  Ym2612 d = fresh();
  single_tone(&d, 2, 1083, 4);
  reg(&d, 1, 0x27, 0x40);
  reg(&d, 0, 0xAD, u8((5 << 3) | (700 >> 8)));
  reg(&d, 0, 0xA9, u8(700 & 0xFF));
  EXPECT_NEAR(crossing_frequency(run(&d, 60000)) * kSampleRate / normal, 1.0, 0.005);
}

TEST(Ym2612Registers, BlockAndFnumHighWaitForTheLowByte) {
  Ym2612 c = fresh();
  single_tone(&c, 1, 1083, 4);
  const u32 inc = c.op[4].inc;
  reg(&c, 0, 0xA5, u8((2 << 3) | 1));
  EXPECT_EQ(c.op[4].inc, inc);  // latched, not applied
  reg(&c, 0, 0xA1, 0x00);
  EXPECT_EQ(c.op[4].fnum, 0x100u);
  EXPECT_EQ(c.op[4].block, 2u);
}

TEST(Ym2612Ssg, ShapesFollowTheirDocumentedCourse) {
  // AR 31, first decay rate 28 (fast), SL 15 so the SSG boundary comes first.
  // Levels as heard: 0 full, $200 and above quiet. For each shape: the level
  // after the first swing settles, and whether the swing repeats.
  struct Case {
    u8 shape;
    int hold_level;   // -1: keeps swinging
    bool starts_loud; // first sample after key-on is at full level
  } cases[] = {
      {0x8, -1, true}, {0x9, 0x3FF, true}, {0xA, -1, true}, {0xB, 0, true},
      {0xC, -1, false}, {0xD, 0, false}, {0xE, -1, false}, {0xF, 0x3FF, false},
  };
  for (const Case& k : cases) {
    Ym2612 c = fresh();
    Op s1;
    s1.am_d1r = 28;
    s1.d2r = 28;
    s1.sl_rr = 0xF0 | 0x0F;
    s1.ssg = k.shape;
    single_tone(&c, 0, 1083, 4, s1);
    s32 s[2];
    ym2612_generate(&c, s, kYmStageClean);
    const u32 first = ym2612_envelope_level(&c, 0, 0);
    EXPECT_EQ(first < 0x100, k.starts_loud) << std::hex << int(k.shape) << " first " << first;
    int loud_returns = 0, quiet_returns = 0;
    bool was_loud = first < 0x100;
    std::vector<u32> tail;
    for (int i = 0; i < 6000; ++i) {
      ym2612_generate(&c, s, kYmStageClean);
      const u32 lvl = ym2612_envelope_level(&c, 0, 0);
      const bool loud = lvl < 0x40, quiet = lvl >= 0x1C0;
      if (loud && !was_loud) ++loud_returns;
      if (quiet && was_loud) ++quiet_returns;
      if (loud) was_loud = true;
      if (quiet) was_loud = false;
      if (i >= 5000) tail.push_back(lvl);
    }
    if (k.hold_level < 0) {
      EXPECT_GE(loud_returns + quiet_returns, 4) << std::hex << int(k.shape);
    } else {
      for (u32 lvl : tail) ASSERT_EQ(lvl, u32(k.hold_level)) << std::hex << int(k.shape);
    }
  }
}

TEST(Ym2612Ssg, TriangleRisesGraduallyWhereSawtoothJumps) {
  // $A (fall/rise) comes back up through intermediate levels; $8 (repeated
  // fall) jumps from quiet straight back to full.
  auto max_step_up = [](u8 shape) {
    Ym2612 c = fresh();
    Op s1;
    s1.am_d1r = 24;
    s1.d2r = 24;
    s1.sl_rr = 0xFF;
    s1.ssg = shape;
    single_tone(&c, 0, 1083, 4, s1);
    u32 prev = ym2612_envelope_level(&c, 0, 0);
    u32 biggest = 0;
    for (int i = 0; i < 5000; ++i) {
      s32 s[2];
      ym2612_generate(&c, s, kYmStageClean);
      const u32 lvl = ym2612_envelope_level(&c, 0, 0);
      if (lvl < prev) biggest = std::max(biggest, prev - lvl);
      prev = lvl;
    }
    return biggest;
  };
  EXPECT_GE(max_step_up(0x8), 0x1C0u);
  EXPECT_LT(max_step_up(0xA), 0x40u);
}

}  // namespace

namespace {

// Block generation equals sample-by-sample generation in every state: in
// play, while releasing, and once silent (where it takes its fast path),
// with vibrato and tremolo running so the counters and phases must agree.
TEST(Ym2612Frames, BlocksMatchSingleSamplesSilentOrNot) {
  for (const YmOutputStage stage : {kYmStageClean, kYmStageLadder}) {
    Ym2612 a = fresh();
    reg(&a, 0, 0x22, 0x0B);  // LFO on, a fast rate
    Op tone;
    tone.sl_rr = 0x0F;  // the fastest release
    single_tone(&a, 1, 1083, 4, tone);
    set_alg(&a, 1, 7, 3, 0x80, 3, 7);
    set_alg(&a, 4, 4, 0, 0x40, 0, 5);
    Ym2612 b = a;
    std::vector<s32> one, many(2 * 4000);
    auto step = [&](int n, size_t at) {
      for (int i = 0; i < n; ++i) {
        s32 s[2];
        ym2612_generate(&a, s, stage);
        one.push_back(s[0]);
        one.push_back(s[1]);
      }
      ym2612_generate_frames(&b, u32(n), many.data() + at, stage);
    };
    step(1000, 0);         // playing
    key(&a, 1, 0);         // released on both
    key(&b, 1, 0);
    step(1000, 2000);      // releasing
    step(2000, 4000);      // silent by now
    u8 sa[kYmStateBytes], sb[kYmStateBytes];
    ym2612_save(&a, sa);
    ym2612_save(&b, sb);
    EXPECT_EQ(std::memcmp(sa, sb, sizeof sa), 0);
    EXPECT_EQ(one, many);
    EXPECT_EQ(many[2 * 3999], stage == kYmStageClean ? 0 : (4 * 6) << 5);
  }
}

}  // namespace
