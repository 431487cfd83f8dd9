// The PSG: register writes, tone and noise generators, volume table, output
// filter, master-clock accounting, save block and rollback section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/common/le.h"
#include "runtime/sound/psg.h"

namespace {

std::vector<u8> section() {
  std::vector<u8> v(static_cast<size_t>(psg_section_save(nullptr, 0)));
  EXPECT_EQ(psg_section_save(v.data(), v.size()), v.size());
  return v;
}

// Stores a little-endian field of 1, 2 or 4 bytes into a byte image.
void put(std::vector<u8>& b, size_t offset, int width, u32 value) {
  for (int i = 0; i < width; ++i) b.at(offset + size_t(i)) = u8(value >> (8 * i));
}

std::vector<s16> drain_all() {
  std::vector<s16> v(static_cast<size_t>(psg_pending()));
  v.resize(size_t(psg_drain(v.data(), v.size())));
  return v;
}

TEST(Psg, WritesReachTheirRegisters) {
  struct Case {
    std::vector<u8> bytes;
    u16 period[3];
    u8 att[4];
    u8 noise;
    u8 latch;
  } cases[] = {
      {{0x80, 0x10}, {0x100, 1, 1}, {15, 15, 15, 15}, 0, 0},
      {{0x80, 0x10, 0x8F}, {0x10F, 1, 1}, {15, 15, 15, 15}, 0, 0},
      {{0x9F}, {1, 1, 1}, {15, 15, 15, 15}, 0, 1},
      {{0x9F, 0x05}, {1, 1, 1}, {5, 15, 15, 15}, 0, 1},
      {{0xA3, 0x22}, {1, 0x223, 1}, {15, 15, 15, 15}, 0, 2},
      {{0xC5, 0x3F}, {1, 1, 0x3F5}, {15, 15, 15, 15}, 0, 4},
      {{0xD0, 0x0A}, {1, 1, 1}, {15, 15, 10, 15}, 0, 5},
      {{0xE4}, {1, 1, 1}, {15, 15, 15, 15}, 4, 6},
      {{0xE0, 0x03}, {1, 1, 1}, {15, 15, 15, 15}, 3, 6},
      {{0xF7}, {1, 1, 1}, {15, 15, 15, 7}, 0, 7},
      // A data byte right after power-on goes to tone 0's period.
      {{0x3F}, {0x3F1, 1, 1}, {15, 15, 15, 15}, 0, 0},
      // Data bytes keep going to the latched register; high bits replace.
      {{0x81, 0x3F, 0x01}, {0x011, 1, 1}, {15, 15, 15, 15}, 0, 0},
  };
  for (const Case& k : cases) {
    psg_reset();
    for (u8 b : k.bytes) psg_write(b);
    const PsgState* s = psg_state();
    char what[64] = "bytes";
    for (u8 b : k.bytes) {
      const size_t len = std::strlen(what);
      std::snprintf(what + len, sizeof what - len, " $%02X", unsigned(b));
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s->tone_period[i], k.period[i]) << what;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s->attenuation[i], k.att[i]) << what;
    EXPECT_EQ(s->noise_control, k.noise) << what;
    EXPECT_EQ(s->latched_register, k.latch) << what;
  }
}

TEST(Psg, EveryNoiseWriteRestartsTheShiftRegister) {
  for (const std::vector<u8>& w : {std::vector<u8>{0xE4}, std::vector<u8>{0xE4, 0x04}, std::vector<u8>{0xE0}}) {
    psg_reset();
    psg_write(0xE4);
    for (int i = 0; i < 500; ++i) psg_step();
    ASSERT_NE(psg_state()->lfsr, 0x8000);
    for (u8 b : w) psg_write(b);
    EXPECT_EQ(psg_state()->lfsr, 0x8000);
  }
}

TEST(Psg, PowerOnOutputIsSilence) {
  psg_reset();
  psg_clock(895780);
  const auto v = drain_all();
  ASSERT_EQ(v.size(), 3732u);
  for (s16 x : v) ASSERT_EQ(x, 0);
}

TEST(Psg, MasterClocksBecomeSamplesEvery240) {
  psg_reset();
  psg_clock(239);
  EXPECT_EQ(psg_pending(), 0u);
  psg_clock(1);
  EXPECT_EQ(psg_pending(), 1u);
  EXPECT_EQ(psg_remainder(), 0u);
  psg_reset();
  psg_clock(895780);
  EXPECT_EQ(psg_pending(), 3732u);
  EXPECT_EQ(psg_remainder(), 100u);
  psg_drop_remainder();
  EXPECT_EQ(psg_remainder(), 0u);
  drain_all();
  // Without dropping, the remainder adds up to an extra sample now and then.
  u64 total = 0;
  for (int f = 0; f < 3; ++f) {
    psg_clock(895780);
    total += drain_all().size();
  }
  EXPECT_EQ(total, 3 * 3732u + 1);
  EXPECT_EQ(psg_remainder(), 60u);
}

TEST(Psg, FullBufferDropsStepsWithoutAdvancingTheChannels) {
  psg_reset();
  psg_write(0x90);
  psg_write(0x85);
  psg_clock(240u * kPsgBufferCapacity);
  ASSERT_EQ(psg_pending(), u64(kPsgBufferCapacity));
  const u64 print = psg_fingerprint();
  psg_clock(240u * 1000);
  EXPECT_EQ(psg_fingerprint(), print);
  EXPECT_EQ(psg_pending(), u64(kPsgBufferCapacity));
}

TEST(Psg, ToneFlipsEveryPeriodStepsAndZeroActsAsOne) {
  for (u16 period : {1, 2, 7, 100}) {
    psg_reset();
    psg_write(0x90);  // tone 0 full volume
    psg_write(u8(0x80 | (period & 15)));
    psg_write(u8(period >> 4));
    std::vector<int> flips;
    u8 prev = psg_state()->tone_output[0];
    for (int i = 0; i < 2000; ++i) {
      psg_step();
      if (psg_state()->tone_output[0] != prev) flips.push_back(i);
      prev = psg_state()->tone_output[0];
    }
    ASSERT_GT(flips.size(), 5u);
    for (size_t i = 2; i < flips.size(); ++i) EXPECT_EQ(flips[i] - flips[i - 1], period) << period;
  }
  auto render = [](u8 low) {
    psg_reset();
    psg_write(0x90);
    psg_write(u8(0x80 | low));
    psg_write(0x00);
    std::vector<s16> v;
    for (int i = 0; i < 300; ++i) v.push_back(psg_step());
    return v;
  };
  EXPECT_EQ(render(0), render(1));
}

// At period 0 or 1 the output stays high, so writing the volume plays a
// sample: a channel switched between attenuation 0 and 15 every 100 steps
// swings the filtered output between about 0 and the full level 8191.
TEST(Psg, PeriodZeroOrOneHoldsTheOutputHigh) {
  for (u8 period : {0, 1}) {
    psg_reset();
    psg_write(u8(0x80 | period));
    psg_write(0x00);
    s16 high = 0, low = 32767;
    for (int burst = 0; burst < 10; ++burst) {
      psg_write(burst % 2 ? 0x9F : 0x90);
      s16 last = 0;
      for (int i = 0; i < 100; ++i) last = psg_step();
      if (burst % 2) low = std::min(low, last);
      else high = std::max(high, last);
    }
    EXPECT_NEAR(high, 8191, 100) << int(period);
    EXPECT_NEAR(low, 0, 100) << int(period);
  }
  // A period of 2 still flips, and the filter keeps little of it.
  psg_reset();
  psg_write(0x82);
  psg_write(0x00);
  psg_write(0x90);
  for (int i = 0; i < 500; ++i) psg_step();
  s16 peak = 0;
  for (int i = 0; i < 500; ++i) peak = std::max<s16>(peak, s16(std::abs(psg_step())));
  EXPECT_LT(peak, 8191 / 4);
}

// A chip whose channels are all at attenuation 15 and whose filter has come
// to rest runs its counters in one go: the same counters, tone outputs and
// noise register as stepping sample by sample, whatever the periods, the
// noise mode and how the clock arrives in pieces.
TEST(Psg, SilentChipRunsItsCountersExactly) {
  struct Case {
    u16 periods[3];
    u8 noise;  // noise control: rate, bit 2 white
    std::vector<u32> pieces;  // samples per psg_clock call
  };
  const Case cases[] = {
      {{0x053, 7, 0x201}, 7, {5000}},
      {{0, 1, 2}, 3, {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89}},
      {{0x3FF, 16, 32}, 0, {15, 16, 17, 1000, 1}},
      {{5, 0x3FE, 0x100}, 4, {31, 32, 33, 63, 64, 65, 4000}},
      {{2, 3, 0}, 6, {7, 1, 4096, 4095}},
      {{9, 10, 11}, 1, {3729, 3730, 3729}},
  };
  for (const Case& c : cases) {
    auto setup = [&c] {
      psg_reset();
      for (int ch = 0; ch < 3; ++ch) {
        psg_write(u8(0x80 | (ch << 5) | (c.periods[ch] & 0x0F)));
        psg_write(u8((c.periods[ch] >> 4) & 0x3F));
      }
      psg_write(u8(0xE0 | c.noise));
      // Some sound first, so counters, outputs and the noise register are
      // somewhere in their runs before the chip falls silent.
      psg_write(0x90);
      psg_write(0xF0);
      for (int i = 0; i < 777; ++i) psg_step();
      psg_write(0x9F);
      psg_write(0xBF);
      psg_write(0xDF);
      psg_write(0xFF);
      // The filter comes to rest after a few hundred silent samples.
      for (int i = 0; i < 2000; ++i) psg_step();
      drain_all();
    };
    u32 total = 0;
    for (u32 n : c.pieces) total += n;
    setup();
    std::vector<s16> fast;
    for (u32 n : c.pieces) {
      psg_clock(240 * n);
      const std::vector<s16> piece = drain_all();
      fast.insert(fast.end(), piece.begin(), piece.end());
    }
    const std::vector<u8> fast_state = section();
    setup();
    std::vector<s16> slow;
    for (u32 i = 0; i < total; ++i) slow.push_back(psg_step());
    EXPECT_EQ(fast, slow) << c.periods[0];
    EXPECT_EQ(fast, std::vector<s16>(total, 0)) << c.periods[0];
    const std::vector<u8> slow_state = section();
    EXPECT_EQ(std::vector<u8>(fast_state.begin(), fast_state.begin() + 48),
              std::vector<u8>(slow_state.begin(), slow_state.begin() + 48))
        << c.periods[0] << " noise " << int(c.noise);
  }
  // Waking up: a volume write makes the next samples sound again.
  psg_write(0x90);
  psg_clock(240 * 50);
  const std::vector<s16> woke = drain_all();
  ASSERT_EQ(woke.size(), 50u);
  EXPECT_NE(woke.back(), 0);
}

TEST(Psg, WhiteNoiseShiftsEvery32StepsWithItsTapsAndPeriod) {
  psg_reset();
  psg_write(0xE4);  // white, rate 0
  // The output bit as the register stands, then after each shift.
  std::string bits(1, char('0' + (psg_state()->lfsr & 1)));
  std::vector<int> shift_steps;
  u16 prev = psg_state()->lfsr;
  for (int i = 0; bits.size() < 48; ++i) {
    psg_step();
    if (psg_state()->lfsr != prev) {
      shift_steps.push_back(i);
      bits += char('0' + psg_state()->noise_output);
    }
    prev = psg_state()->lfsr;
  }
  EXPECT_EQ(bits, "000000000000000100000000000010010000000001000001");
  for (size_t i = 1; i < shift_steps.size(); ++i) EXPECT_EQ(shift_steps[i] - shift_steps[i - 1], 32);

  // The sequence from $8000 with taps 0 and 3 repeats after 57,337 shifts.
  psg_reset();
  psg_write(0xE4);
  u64 shifts = 0;
  prev = psg_state()->lfsr;
  do {
    psg_step();
    if (psg_state()->lfsr != prev) ++shifts;
    prev = psg_state()->lfsr;
  } while ((shifts == 0 || psg_state()->lfsr != 0x8000) && shifts < 70000);
  EXPECT_EQ(shifts, 57337u);
}

TEST(Psg, PeriodicNoiseAndRates) {
  struct Case {
    std::vector<u8> setup;
    int steps_per_shift;
  } cases[] = {
      {{0xE0}, 32},
      {{0xE1}, 64},
      {{0xE2}, 128},
      // Rate 3 follows tone 2's period (50 here): a shift every 100 steps.
      {{0xC2, 0x03, 0xE3}, 100},
  };
  for (const Case& k : cases) {
    psg_reset();
    for (u8 b : k.setup) psg_write(b);
    std::vector<int> shift_steps;
    std::string bits(1, char('0' + (psg_state()->lfsr & 1)));
    u16 prev = psg_state()->lfsr;
    for (int i = 0; shift_steps.size() < 33; ++i) {
      psg_step();
      if (psg_state()->lfsr != prev) {
        shift_steps.push_back(i);
        bits += char('0' + psg_state()->noise_output);
      }
      prev = psg_state()->lfsr;
    }
    for (size_t i = 1; i < shift_steps.size(); ++i) EXPECT_EQ(shift_steps[i] - shift_steps[i - 1], k.steps_per_shift);
    // Periodic noise: a single 1 circulating through 16 bits.
    EXPECT_EQ(bits.substr(0, 32), "00000000000000010000000000000001");
  }
}

TEST(Psg, VolumeTableStepsTwoDecibelsAndSetsTheOutputLevel) {
  const s16 expected[16] = {8191, 6506, 5168, 4105, 3261, 2590, 2057, 1634, 1298, 1031, 819, 650, 516, 410, 326, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(kPsgVolumeTable[i], expected[i]);
  for (int i = 1; i < 15; ++i) {
    EXPECT_NEAR(20.0 * std::log10(double(kPsgVolumeTable[i - 1]) / kPsgVolumeTable[i]), 2.0, 0.01) << i;
  }
  // A slow square wave at attenuation k settles at +-table[k] through the
  // filter (unit gain at DC); the truncating division stops it up to 13
  // units short, less the higher the level.
  for (int k : {0, 3, 8, 14, 15}) {
    psg_reset();
    psg_write(u8(0x90 | k));
    psg_write(0x8F);
    psg_write(0x3F);  // period $3FF: 1,023 steps per half wave
    s16 last = 0;
    for (int i = 0; i < 1000; ++i) last = psg_step();
    EXPECT_LE(last, kPsgVolumeTable[k]) << k;
    EXPECT_GE(last, kPsgVolumeTable[k] - 13) << k;
  }
}

// A crafted rollback section: all four channels held at +full for a long
// time, so the raw sum is the constant 32,764.
std::vector<u8> held_at_full() {
  psg_reset();
  auto b = section();
  for (int i = 0; i < 3; ++i) {
    put(b, 8 + 4 * size_t(i), 4, 1000000);
    put(b, 20 + size_t(i), 1, 1);
  }
  for (int i = 0; i < 4; ++i) put(b, 23 + size_t(i), 1, 0);
  put(b, 28, 4, 1000000);
  put(b, 35, 1, 1);
  return b;
}

TEST(Psg, FilterRisesToTheLargestSumWithoutClamping) {
  const auto b = held_at_full();
  ASSERT_EQ(psg_section_load(b.data(), b.size()), 1);
  s16 prev = psg_state()->filter_state;
  for (int i = 0; i < 20000; ++i) {
    const s16 y = psg_step();
    ASSERT_GE(y, prev);
    ASSERT_LE(y, 32764);
    prev = y;
  }
  EXPECT_EQ(prev, 32764);
  EXPECT_EQ(psg_state()->previous_sum, 32764);
}

TEST(Psg, SectionRoundTripRestoresStateAndPendingSamples) {
  psg_reset();
  for (u8 w : {0x90, 0x8A, 0x05, 0xB4, 0xA7, 0x02, 0xF2, 0xE5}) psg_write(w);
  psg_clock(240 * 500 + 17);
  std::vector<s16> skip(380);
  psg_drain(skip.data(), skip.size());
  const auto sec = section();
  EXPECT_EQ(sec.size(), 56 + 2 * 120u);
  const u64 print = psg_fingerprint();
  psg_clock(895780);
  const auto a = drain_all();
  ASSERT_EQ(psg_section_load(sec.data(), sec.size()), 1);
  EXPECT_EQ(psg_fingerprint(), print);
  EXPECT_EQ(psg_pending(), 120u);
  psg_clock(895780);
  EXPECT_EQ(drain_all(), a);
}

TEST(Psg, MalformedSectionsAreRefusedWithoutChange) {
  psg_reset();
  psg_write(0x93);
  psg_clock(240 * 30);
  const auto good = section();
  struct Case {
    const char* what;
    u32 offset;
    int width;
    u32 value;
  } fields[] = {
      {"tone period beyond 10 bits", 2, 2, 0x400}, {"tone output 2", 21, 1, 2},
      {"attenuation 16", 24, 1, 16},              {"noise attenuation 255", 26, 1, 255},
      {"noise control 8", 27, 1, 8},              {"noise toggle 2", 34, 1, 2},
      {"noise output 2", 35, 1, 2},               {"latch 8", 36, 1, 8},
      {"filter beyond 16 bits", 40, 4, 40000},    {"raw sum beyond four channels", 44, 4, 40000},
      {"remainder 240", 48, 4, 240},
      {"tone counter at the most negative value", 8, 4, 0x80000000u},
      {"tone counter 0", 12, 4, 0},
      {"tone counter -1", 16, 4, 0xFFFFFFFFu},
      {"noise counter at the most negative value", 28, 4, 0x80000000u},
  };
  std::vector<std::pair<std::string, std::vector<u8>>> cases;
  for (const auto& f : fields) {
    auto b = good;
    put(b, f.offset, f.width, f.value);
    cases.push_back({f.what, b});
  }
  {
    auto b = good;
    put(b, 52, 4, 8193);
    b.resize(56 + 2 * 8193);
    cases.push_back({"count 8193", b});
  }
  {
    auto b = good;
    b.push_back(0);
    cases.push_back({"size 57 + 2 x count", b});
  }
  cases.push_back({"55 bytes", std::vector<u8>(good.begin(), good.begin() + 55)});

  psg_write(0xB1);
  const u64 print = psg_fingerprint();
  const u64 pending = psg_pending();
  for (const auto& [what, bytes] : cases) {
    EXPECT_EQ(psg_section_load(bytes.data(), bytes.size()), 0) << what;
    EXPECT_EQ(psg_fingerprint(), print) << what;
    EXPECT_EQ(psg_pending(), pending) << what;
  }
  EXPECT_EQ(psg_section_load(nullptr, 56), 0);
}

TEST(Psg, SaveFileBlockRoundTripAndRefusals) {
  psg_reset();
  for (u8 w : {0x92, 0x81, 0x10, 0xE6, 0xF0}) psg_write(w);
  psg_clock(240 * 77 + 99);
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(psg_state_write(f), 1);
  EXPECT_EQ(std::ftell(f), long(kPsgBlockBytes));
  const u64 print = psg_fingerprint();
  psg_clock(240 * 1000);
  psg_write(0x9F);
  std::rewind(f);
  ASSERT_EQ(psg_state_read(f), 1);
  EXPECT_EQ(psg_fingerprint(), print);
  EXPECT_EQ(psg_pending(), 0u);

  // Read the good block back as bytes and corrupt it field by field.
  std::rewind(f);
  u8 good[kPsgBlockBytes];
  ASSERT_EQ(std::fread(good, 1, sizeof good, f), sizeof good);
  std::fclose(f);
  struct Case {
    const char* what;
    u32 offset;
    u8 value;
    u32 size;
  } cases[] = {
      {"attenuation 16", 23, 16, kPsgBlockBytes}, {"tone period high bits", 1, 0x04, kPsgBlockBytes},
      {"noise control 9", 27, 9, kPsgBlockBytes}, {"latch 12", 36, 12, kPsgBlockBytes},
      {"remainder 300", 49, 1, kPsgBlockBytes},   {"short block", 0, good[0], kPsgBlockBytes - 1},
      {"negative tone counter", 11, 0x80, kPsgBlockBytes}, {"negative noise counter", 31, 0x80, kPsgBlockBytes},
  };
  psg_clock(240 * 3);
  const u64 live = psg_fingerprint();
  for (const Case& k : cases) {
    u8 b[kPsgBlockBytes];
    std::memcpy(b, good, sizeof b);
    b[k.offset] = k.value;
    FILE* t = std::tmpfile();
    std::fwrite(b, 1, k.size, t);
    std::rewind(t);
    EXPECT_EQ(psg_state_read(t), 0) << k.what;
    EXPECT_EQ(psg_fingerprint(), live) << k.what;
    std::fclose(t);
  }
}

TEST(Psg, FingerprintSkipsTheBufferAndReservedBytes) {
  psg_reset();
  psg_write(0x90);
  psg_clock(240 * 10);
  const u64 a = psg_fingerprint();
  drain_all();
  EXPECT_EQ(psg_fingerprint(), a);
  auto sec = section();
  sec[6] = 0x55;
  sec[38] = 0xAA;
  ASSERT_EQ(psg_section_load(sec.data(), sec.size()), 1);
  EXPECT_EQ(psg_fingerprint(), a);
  psg_clock(1);
  EXPECT_NE(psg_fingerprint(), a);
}

}  // namespace
