// The YM2612 model against its frozen reference copy (tests/support): long
// seeded streams of register writes (every register group of both parts:
// LFO, timers and the channel-3 mode with CSM, key on and off in the middle
// of envelopes, the DAC, operator registers with SSG-EG, block/F-number
// latches, algorithms and pan) with runs of samples between them. Every
// sample of both output stages must be the same, and so must the saved
// state and the heard envelope levels after every burst.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/sound/ym2612.h"
#include "tests/sound/ym2612_test_patch.h"
#include "tests/support/ym2612_reference.h"

namespace {

struct Rng {
  u64 s;
  u32 next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return u32(s >> 33);
  }
  u32 below(u32 n) { return next() % n; }
  bool chance(u32 percent) { return below(100) < percent; }
};

// Both models side by side, fed the same writes and asked for the same
// samples.
struct Pair {
  Ym2612 model;
  ymref::Ym2612 ref;

  Pair() {
    ym2612_reset(&model);
    ymref::ym2612_reset(&ref);
  }
  void write(u8 port, u8 value) {
    ym2612_write(&model, port, value);
    ymref::ym2612_write(&ref, port, value);
  }
  void reg(int part, u8 r, u8 v) {
    write(u8(part * 2), r);
    write(u8(part * 2 + 1), v);
  }
};

// A register write of the kind a sound driver makes, weighted so that
// channels are keyed on often enough to be heard. Without SSG the SSG-EG
// enable bit is never written: the model then makes quiet runs of samples
// in blocks, which an SSG envelope (checked every sample) prevents.
void random_write(Pair& p, Rng& r, bool ssg = true) {
  const u8 ssg_mask = ssg ? 0xFF : 0x07;
  const int part = int(r.below(2));
  const u32 kind = r.below(100);
  const u8 ch = u8(r.below(3));
  const u8 slot_off = ymtest::kSlotOffset[r.below(4)];
  if (kind < 14) {  // key on/off, any slot mask, sometimes an invalid channel
    const u8 sel = u8(r.chance(95) ? (r.below(2) * 4 + r.below(3)) : r.below(8));
    p.reg(0, 0x28, u8((r.below(16) << 4) | sel));
  } else if (kind < 18) {  // LFO on/off and rate
    p.reg(0, 0x22, u8(r.below(16)));
  } else if (kind < 21) {  // channel-3 mode (special, CSM) and timer control
    p.reg(0, 0x27, u8(r.below(256)));
  } else if (kind < 23) {  // timer A and B values
    p.reg(0, u8(0x24 + r.below(3)), u8(r.below(256)));
  } else if (kind < 28) {  // DAC data, enable, and the test register's low bit
    const u8 which = u8(r.below(3));
    p.reg(0, which == 0 ? 0x2A : (which == 1 ? 0x2B : 0x2C), u8(r.below(256)));
  } else if (kind < 36) {  // multiple and detune
    p.reg(part, u8(0x30 + slot_off + ch), u8(r.below(128)));
  } else if (kind < 46) {  // total level, mostly loud
    p.reg(part, u8(0x40 + slot_off + ch), u8(r.chance(70) ? r.below(40) : r.below(128)));
  } else if (kind < 52) {  // key scale and attack rate
    p.reg(part, u8(0x50 + slot_off + ch), u8(r.below(256)));
  } else if (kind < 58) {  // tremolo on and first decay rate
    p.reg(part, u8(0x60 + slot_off + ch), u8(r.below(256)));
  } else if (kind < 62) {  // second decay rate
    p.reg(part, u8(0x70 + slot_off + ch), u8(r.below(32)));
  } else if (kind < 68) {  // sustain level and release rate
    p.reg(part, u8(0x80 + slot_off + ch), u8(r.below(256)));
  } else if (kind < 75) {  // SSG-EG, on more often than not
    p.reg(part, u8(0x90 + slot_off + ch),
          u8((r.chance(60) ? 8 + r.below(8) : r.below(16)) & ssg_mask));
  } else if (kind < 83) {  // block/F-number, high byte first as drivers do
    p.reg(part, u8(0xA4 + ch), u8(r.below(64)));
    if (r.chance(90)) p.reg(part, u8(0xA0 + ch), u8(r.below(256)));
  } else if (kind < 88) {  // channel-3 slot frequencies (part II ignores them)
    p.reg(part, u8(0xAC + ch), u8(r.below(64)));
    if (r.chance(90)) p.reg(part, u8(0xA8 + ch), u8(r.below(256)));
  } else if (kind < 93) {  // algorithm and feedback
    p.reg(part, u8(0xB0 + ch), u8(r.below(64)));
  } else if (kind < 98) {  // pan, AMS, PMS
    p.reg(part, u8(0xB4 + ch), u8(r.below(256)));
  } else {  // anything, the unused addresses included
    const u8 reg = u8(r.below(256));
    const u8 v = u8(r.below(256));
    p.reg(part, reg, (reg & 0xF0) == 0x90 ? u8(v & ssg_mask) : v);
  }
}

// Compares the saved states and the heard levels; the message names the
// first differing byte.
void expect_same_state(const Pair& p, int burst) {
  u8 a[kYmStateBytes], b[kYmStateBytes];
  ym2612_save(&p.model, a);
  ymref::ym2612_save(&p.ref, b);
  for (u32 i = 0; i < kYmStateBytes; ++i) {
    ASSERT_EQ(a[i], b[i]) << "saved state byte " << i << " after burst " << burst;
  }
  for (int ch = 0; ch < 6; ++ch) {
    for (int s = 0; s < 4; ++s) {
      ASSERT_EQ(ym2612_envelope_level(&p.model, ch, s), ymref::ym2612_envelope_level(&p.ref, ch, s))
          << "channel " << ch << " slot " << s << " after burst " << burst;
    }
  }
}

// Runs n samples through both models, one at a time or as a block, and
// compares every one. Returns the number of nonzero samples seen.
u64 run_and_compare(Pair& p, u32 n, bool block, YmOutputStage stage, int burst) {
  std::vector<s32> a(2 * n), b(2 * n);
  if (block) {
    ym2612_generate_frames(&p.model, n, a.data(), stage);
    ymref::ym2612_generate_frames(&p.ref, n, b.data(), stage);
  } else {
    for (u32 i = 0; i < n; ++i) {
      ym2612_generate(&p.model, &a[2 * i], stage);
      ymref::ym2612_generate(&p.ref, &b[2 * i], stage);
    }
  }
  u64 heard = 0;
  for (u32 i = 0; i < 2 * n; ++i) {
    EXPECT_EQ(a[i], b[i]) << "sample " << i / 2 << (i & 1 ? " right" : " left") << " of burst "
                          << burst;
    if (a[i] != b[i]) return heard;
    // The ladder stage offsets silence; count what differs from it.
    heard += a[i] != a[i & 1] ? 1 : 0;
  }
  return heard;
}

struct StreamCase {
  const char* name;
  u64 seed;
  int bursts;
  bool busy_start;  // start from the busy patch (all channels sounding)
  bool round_trip;  // now and then put the model through save and restore
  bool ssg = true;  // SSG envelopes may be switched on
};

class Ym2612Equivalence : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Ym2612Equivalence, EverySampleAndStateMatchTheReference) {
  const StreamCase& sc = GetParam();
  Rng r{sc.seed};
  Pair p;
  if (sc.busy_start) ymtest::busy_patch([&p](u8 port, u8 value) { p.write(port, value); });
  if (!sc.ssg) {
    for (int part = 0; part < 2; ++part)
      for (u8 reg = 0x90; reg < 0xA0; ++reg) p.reg(part, reg, 0);
  }
  u64 heard = 0, samples = 0;
  for (int burst = 0; burst < sc.bursts; ++burst) {
    const u32 writes = r.chance(20) ? 1 + r.below(40) : r.below(4);
    for (u32 w = 0; w < writes; ++w) random_write(p, r, sc.ssg);
    if (sc.round_trip && r.chance(5)) {
      u8 st[kYmStateBytes];
      ym2612_save(&p.model, st);
      ASSERT_EQ(ym2612_restore(&p.model, st, kYmStateBytes), 1);
    }
    const u32 n = r.chance(10) ? 200 + r.below(1500) : 1 + r.below(60);
    const YmOutputStage stage = r.chance(70) ? kYmStageLadder : kYmStageClean;
    heard += run_and_compare(p, n, r.chance(50), stage, burst);
    samples += n;
    if (::testing::Test::HasFailure()) return;
    expect_same_state(p, burst);
    if (::testing::Test::HasFailure()) return;
  }
  // The stream must have made sound for most of its length, or it proves
  // little about the operator path.
  EXPECT_GT(heard, samples / 2) << sc.name;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Ym2612Equivalence,
    ::testing::Values(StreamCase{"from_reset", 0x5EED0001ull, 6000, false, false},
                      StreamCase{"from_busy_patch", 0x5EED0002ull, 6000, true, false},
                      StreamCase{"with_restores", 0x5EED0003ull, 6000, false, true},
                      StreamCase{"long_from_busy_patch", 0x5EED0004ull, 20000, true, true},
                      StreamCase{"without_ssg", 0x5EED0005ull, 6000, false, false, false},
                      StreamCase{"without_ssg_from_busy_patch", 0x5EED0006ull, 12000, true, true,
                                 false}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// A channel muted for a single sample and heard again: its feedback history
// then holds the last output from before the mute, on every algorithm and
// with each run of silent samples from one to three.
TEST(Ym2612EquivalenceBlocks, ShortMutesKeepTheFeedbackHistory) {
  for (u8 alg = 0; alg < 8; ++alg) {
    for (u32 muted_for = 1; muted_for <= 3; ++muted_for) {
      Pair p;
      for (int s = 0; s < 4; ++s) {
        const u8 base = ymtest::kSlotOffset[s];
        p.reg(0, u8(0x30 + base), u8(1 + s));
        p.reg(0, u8(0x40 + base), u8(4 * s));
        p.reg(0, u8(0x50 + base), 0x1F);
        p.reg(0, u8(0x80 + base), 0x0F);
      }
      p.reg(0, 0xB0, u8(0x38 | alg));  // feedback 7
      p.reg(0, 0xA4, 0x22);
      p.reg(0, 0xA0, 0x69);
      p.reg(0, 0x28, 0xF0);
      const int burst = alg * 4 + int(muted_for);
      run_and_compare(p, 301, true, kYmStageLadder, burst);
      for (int round = 0; round < 20; ++round) {
        for (int s = 0; s < 4; ++s) p.reg(0, u8(0x40 + ymtest::kSlotOffset[s]), 127);
        run_and_compare(p, muted_for, true, kYmStageLadder, burst);
        expect_same_state(p, burst);
        for (int s = 0; s < 4; ++s) p.reg(0, u8(0x40 + ymtest::kSlotOffset[s]), u8(4 * s));
        run_and_compare(p, 3 + u32(round), true, kYmStageClean, burst);
        expect_same_state(p, burst);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

// Each SSG-EG shape, held and released at chosen points, on every
// algorithm: the envelope paths that random writes reach only by chance.
TEST(Ym2612EquivalenceSsg, EveryShapeKeyedOffMidEnvelope) {
  for (u8 shape = 8; shape < 16; ++shape) {
    for (u8 alg = 0; alg < 8; ++alg) {
      Pair p;
      ymtest::Op o;
      o.rs_ar = 0x9C;
      o.am_d1r = 0x8C;
      o.d2r = 9;
      o.sl_rr = 0x47;
      o.ssg = shape;
      p.reg(0, 0x22, 0x0D);
      for (int s = 0; s < 4; ++s) {
        const int part = 0;
        const u8 base = u8(1 + ymtest::kSlotOffset[s]);
        p.reg(part, u8(0x30 + base), u8(0x10 * s + 1 + s));
        p.reg(part, u8(0x40 + base), u8(o.tl + 6 * s));
        p.reg(part, u8(0x50 + base), o.rs_ar);
        p.reg(part, u8(0x60 + base), o.am_d1r);
        p.reg(part, u8(0x70 + base), o.d2r);
        p.reg(part, u8(0x80 + base), o.sl_rr);
        p.reg(part, u8(0x90 + base), o.ssg);
      }
      p.reg(0, 0xB1, u8(0x28 | alg));
      p.reg(0, 0xB5, 0xF5);
      p.reg(0, 0xA5, 0x22);
      p.reg(0, 0xA1, 0x69);
      p.reg(0, 0x28, 0xF1);
      run_and_compare(p, 3000, false, kYmStageLadder, shape * 8 + alg);
      p.reg(0, 0x28, 0x51);  // S2 and S4 off in the middle of their cycle
      run_and_compare(p, 700, false, kYmStageLadder, shape * 8 + alg);
      p.reg(0, 0x28, 0xF1);
      run_and_compare(p, 500, true, kYmStageClean, shape * 8 + alg);
      p.reg(0, 0x28, 0x01);
      run_and_compare(p, 4000, false, kYmStageLadder, shape * 8 + alg);
      if (::testing::Test::HasFailure()) return;
      expect_same_state(p, shape * 8 + alg);
    }
  }
}

}  // namespace

namespace {

// Channel 1 of part I (or part II) with each slot at its own total level,
// every slot keyed on at once.
void voice(Pair& p, int part, u8 alg, u8 fb, const u8 tl[4], u8 rs_ar = 0x1F, u8 sl_rr = 0x0F) {
  for (int s = 0; s < 4; ++s) {
    const u8 base = ymtest::kSlotOffset[s];
    p.reg(part, u8(0x30 + base), u8(0x10 * s + 1 + s));
    p.reg(part, u8(0x40 + base), tl[s]);
    p.reg(part, u8(0x50 + base), rs_ar);
    p.reg(part, u8(0x80 + base), sl_rr);
  }
  p.reg(part, 0xB0, u8((fb << 3) | alg));
  p.reg(part, 0xA4, 0x22);
  p.reg(part, 0xA0, 0x69);
  p.reg(0, 0x28, u8(0xF0 | (part * 4)));
}

}  // namespace

// Slots at an attenuation that outputs 0 beside slots that are heard, in
// every combination, on every algorithm, with and without feedback, under
// each pan: a silent slot adds and modulates nothing, but its phase and the
// feedback history still move. Runs longer than 256 samples are included. The silent slots sit at
// the first total level that outputs 0 and the heard ones partly one step above it, or louder.
TEST(Ym2612EquivalenceBlocks, SilentSlotsBesideHeardOnes) {
  struct Levels {
    u8 heard, silent;
  };
  constexpr Levels kLevels[] = {{0x10, 127}, {103, 104}};
  constexpr u32 kRuns[] = {1, 2, 3, 97, 1, 400, 2};
  for (u8 alg = 0; alg < 8; ++alg) {
    for (u8 fb : {u8(0), u8(6)}) {
      for (u32 live = 0; live < 16; ++live) {
        for (const Levels& lv : kLevels) {
          Pair p;
          u8 tl[4];
          for (int s = 0; s < 4; ++s)
            tl[s] = (live >> s) & 1 ? u8(lv.heard - 4 * (s & 1)) : lv.silent;
          const int part = int(live & 1);
          voice(p, part, alg, fb, tl);
          // Both pan bits, one of them, or none: each side's sum is made
          // apart when the two differ.
          constexpr u8 kPans[4] = {0xC0, 0x80, 0x40, 0x00};
          p.reg(part, 0xB4, kPans[(live >> 1) & 3]);
          const int burst = (alg * 2 + (fb != 0)) * 16 + int(live);
          for (u32 n : kRuns) {
            run_and_compare(p, n, true, kYmStageLadder, burst);
            expect_same_state(p, burst);
          }
          run_and_compare(p, 50, true, kYmStageClean, burst);
          // The silent slots heard and the heard ones silenced, back and
          // forth, for runs of each length.
          bool flipped = false;
          for (u32 n : kRuns) {
            flipped = !flipped;
            for (int s = 0; s < 4; ++s) {
              const bool heard = (((live >> s) & 1) != 0) != flipped;
              p.reg(part, u8(0x40 + ymtest::kSlotOffset[s]),
                    heard ? u8(lv.heard - 4 * (s & 1)) : lv.silent);
            }
            run_and_compare(p, n, true, kYmStageLadder, burst);
            expect_same_state(p, burst);
          }
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

// Slots that cross into and out of silence by their own envelopes in the
// middle of runs: a slow attack from full attenuation, then a release back
// to it, with other slots of the channel held loud or silent.
TEST(Ym2612EquivalenceBlocks, SlotsFallSilentAndWakeByEnvelope) {
  for (u8 alg = 0; alg < 8; ++alg) {
    for (u8 fb : {u8(0), u8(7)}) {
      u64 heard = 0;  // every algorithm has S4 as a carrier, so some masks are heard
      for (u8 keyed : {u8(0xF), u8(0x9), u8(0x6), u8(0x1), u8(0x8)}) {
        Pair p;
        const u8 tl[4] = {0x08, 0x0C, 0x10, 0x04};
        voice(p, 0, alg, fb, tl, 0x0B, 0x09);  // attack rate 11, release rate 9
        p.reg(0, 0x28, u8(keyed << 4));
        const int burst = (alg * 2 + (fb != 0)) * 16 + keyed;
        for (int round = 0; round < 60; ++round)
          heard += run_and_compare(p, 150 + 7 * round, true, kYmStageLadder, burst);
        expect_same_state(p, burst);
        p.reg(0, 0x28, 0x00);
        for (int round = 0; round < 60; ++round)
          run_and_compare(p, 150 + 7 * round, true, kYmStageLadder, burst);
        expect_same_state(p, burst);
        if (::testing::Test::HasFailure()) return;
      }
      EXPECT_GT(heard, 5000u) << "alg " << int(alg) << " feedback " << int(fb);
    }
  }
}
