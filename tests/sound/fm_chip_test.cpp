// The canonical FM chip: master clocks to samples, the output filter, the
// sample buffer, and its save-file block and rollback section.
#include "runtime/sound/fm_chip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/common/le.h"
#include "runtime/sound/ym2612.h"
#include "tests/sound/ym2612_test_patch.h"

namespace {

void fm_busy() {
  fm_init();
  ymtest::busy_patch([](u8 port, u8 value) { fm_write(port, value); });
}

std::vector<u8> chip_state() {
  std::vector<u8> v(kYmStateBytes);
  fm_chip_state(v.data());
  return v;
}

std::vector<s16> drain_all() {
  std::vector<s16> v(size_t(fm_pending()) * 2);
  const u64 n = fm_drain(v.data(), fm_pending());
  v.resize(size_t(n) * 2);
  return v;
}

std::vector<u8> section() {
  std::vector<u8> v(size_t(fm_section_save(nullptr, 0)));
  EXPECT_EQ(fm_section_save(v.data(), v.size()), v.size());
  return v;
}

TEST(FmChip, MasterClocksBecomeSamplesEvery1008) {
  fm_init();
  fm_clock(1007);
  EXPECT_EQ(fm_pending(), 0u);
  EXPECT_EQ(fm_remainder(), 1007u);
  fm_clock(1);
  EXPECT_EQ(fm_pending(), 1u);
  EXPECT_EQ(fm_remainder(), 0u);
  fm_clock(0);
  EXPECT_EQ(fm_pending(), 1u);

  // Audio frames of 895,780 clocks: 888 or 889 samples, the remainder
  // carried, the total exact over many frames.
  fm_init();
  u64 total = 0;
  for (int f = 1; f <= 120; ++f) {
    fm_clock(895780);
    const u64 n = fm_pending();
    EXPECT_TRUE(n == 888 || n == 889) << n;
    total += n;
    drain_all();
    EXPECT_EQ(total, u64(f) * 895780 / 1008);
    EXPECT_EQ(fm_remainder(), u64(f) * 895780 % 1008);
  }
  fm_init();
  fm_clock(895780);
  EXPECT_EQ(fm_pending(), 888u);
  EXPECT_EQ(fm_remainder(), 676u);
  drain_all();
  fm_clock(895780);
  EXPECT_EQ(fm_pending(), 889u);
}

TEST(FmChip, GainAndFilterSettleOnTheScaledLevel) {
  // A constant DAC level: the chip's sample s becomes x = s x 195 / 256 and
  // the low-pass has unit gain at DC, so the output settles just below x.
  fm_init();
  fm_write(0, 0x2B);
  fm_write(1, 0x80);
  fm_write(0, 0x2A);
  fm_write(1, 0xFF);
  fm_clock(1008 * 400);
  const auto v = drain_all();
  // Channel 6 at 254 plus the ladder's +4, five silent channels at +4.
  const s32 s = ((254 + 4) + 5 * 4) * 32;
  const s32 x = s * 195 / 256;
  ASSERT_EQ(v.size(), 800u);
  EXPECT_LE(v[798], x);
  EXPECT_GE(v[798], x - 8);
  EXPECT_EQ(v[798], v[799]);
  // The rise is monotonic (first-order, no overshoot).
  for (size_t i = 2; i < v.size(); i += 2) EXPECT_GE(v[i], v[i - 2]);
}

// Five channels of four loud carriers in step and the DAC at its top drive
// the filter past 16 bits: each output is the chip's sample through the
// gain and the low-pass, held at +-32,767/-32,768, and the clamped value is
// what the next sample builds on. A twin model chip gives the samples.
TEST(FmChip, LoudOutputClipsAndTheFilterGoesOnFromTheClippedValue) {
  fm_init();
  Ym2612 twin;
  ym2612_reset(&twin);
  auto write = [&twin](u8 port, u8 value) {
    fm_write(port, value);
    ym2612_write(&twin, port, value);
  };
  auto reg = [&write](int part, u8 r, u8 v) {
    write(u8(2 * part), r);
    write(u8(2 * part + 1), v);
  };
  reg(0, 0x2B, 0x80);
  reg(0, 0x2A, 0xFF);
  for (int ch = 0; ch < 5; ++ch) {
    const int part = ch / 3;
    const u8 i = u8(ch % 3);
    for (int s = 0; s < 4; ++s) {
      const u8 base = u8(i + ymtest::kSlotOffset[s]);
      reg(part, u8(0x30 + base), 0x01);
      reg(part, u8(0x40 + base), 0x00);
      reg(part, u8(0x50 + base), 0x1F);
      reg(part, u8(0x80 + base), 0x0F);
    }
    reg(part, u8(0xB0 + i), 0x07);
    reg(part, u8(0xA4 + i), 0x12);
    reg(part, u8(0xA0 + i), 0x34);
  }
  for (u8 sel : {0, 1, 2, 4, 5}) reg(0, 0x28, u8(0xF0 | sel));
  constexpr u32 kSamples = 3000;
  fm_clock(1008 * kSamples);
  const auto v = drain_all();
  ASSERT_EQ(v.size(), 2 * kSamples);
  std::vector<s32> raw(2 * kSamples);
  ym2612_generate_frames(&twin, kSamples, raw.data(), kYmStageLadder);
  s32 x_prev[2] = {0, 0}, y_prev[2] = {0, 0};
  int clipped = 0;
  for (u32 i = 0; i < 2 * kSamples; ++i) {
    const int side = int(i & 1);
    const s32 x = raw[i] * 195 / 256;
    s64 y = (s64(x + x_prev[side]) * 9484 + s64(y_prev[side]) * 46568) / 65536;
    if (y > 32767) {
      y = 32767;
      ++clipped;
    }
    if (y < -32768) y = -32768;
    x_prev[side] = x;
    y_prev[side] = s32(y);
    ASSERT_EQ(v[i], s16(y)) << "sample " << i / 2 << (side ? " right" : " left");
  }
  EXPECT_GT(clipped, 100);
}

TEST(FmChip, FullBufferFreezesTheChipWhileTimePasses) {
  fm_busy();
  fm_clock(1008u * kFmBufferCapacity);
  ASSERT_EQ(fm_pending(), u64(kFmBufferCapacity));
  const auto frozen = chip_state();
  const u64 print = fm_fingerprint();
  fm_clock(50000);
  EXPECT_EQ(fm_pending(), u64(kFmBufferCapacity));
  EXPECT_EQ(chip_state(), frozen);
  EXPECT_EQ(fm_remainder(), 50000u % 1008);
  EXPECT_NE(fm_fingerprint(), print);  // only the remainder moved
  // The buffer is linear: a partial drain does not make room, only an empty
  // buffer does. Then the chip continues from where it stood.
  std::vector<s16> out(200);
  EXPECT_EQ(fm_drain(out.data(), 100), 100u);
  fm_clock(1008);
  EXPECT_EQ(fm_pending(), u64(kFmBufferCapacity) - 100);
  EXPECT_EQ(chip_state(), frozen);
  drain_all();
  fm_clock(1008);
  EXPECT_EQ(fm_pending(), 1u);
  EXPECT_NE(chip_state(), frozen);
}

TEST(FmChip, PartialDrainLeavesTheRestFirstInLine) {
  fm_busy();
  fm_clock(1008 * 10);
  std::vector<s16> all(20);
  {
    // What a single drain would give, from a copy of the section.
    const auto sec = section();
    ASSERT_EQ(fm_drain(all.data(), 10), 10u);
    ASSERT_EQ(fm_section_load(sec.data(), sec.size()), 1);
  }
  std::vector<s16> part(20, 0);
  EXPECT_EQ(fm_drain(part.data(), 4), 4u);
  EXPECT_EQ(fm_pending(), 6u);
  EXPECT_EQ(fm_drain(part.data() + 8, 100), 6u);
  EXPECT_EQ(fm_pending(), 0u);
  EXPECT_EQ(part, all);
  EXPECT_EQ(fm_drain(nullptr, 5), 0u);
  fm_clock(1008);
  EXPECT_EQ(fm_drain(part.data(), 0), 0u);
  EXPECT_EQ(fm_pending(), 1u);
}

TEST(FmChip, WritesBeyondPortThreeAreIgnored) {
  fm_busy();
  const u64 before = fm_fingerprint();
  fm_write(4, 0x28);
  fm_write(7, 0x00);
  fm_write(255, 0x00);
  EXPECT_EQ(fm_fingerprint(), before);
  fm_write(0, 0x28);
  EXPECT_NE(fm_fingerprint(), before);
}

TEST(FmChip, SectionRoundTripRestoresStateAndPendingFrames) {
  fm_busy();
  fm_clock(1008 * 700 + 333);
  std::vector<s16> skip(2 * 600);
  fm_drain(skip.data(), 600);  // 100 frames stay pending
  const auto sec = section();
  EXPECT_EQ(sec.size(), kYmStateBytes + 28 + 4 * 100u);
  const u64 print = fm_fingerprint();
  fm_clock(895780);
  const auto a = drain_all();

  ASSERT_EQ(fm_section_load(sec.data(), sec.size()), 1);
  EXPECT_EQ(fm_fingerprint(), print);
  EXPECT_EQ(fm_pending(), 100u);
  fm_clock(895780);
  EXPECT_EQ(drain_all(), a);
  // Saving what was loaded gives the same bytes.
  ASSERT_EQ(fm_section_load(sec.data(), sec.size()), 1);
  EXPECT_EQ(section(), sec);
}

TEST(FmChip, MalformedSectionsAreRefusedWithoutChange) {
  fm_busy();
  fm_clock(1008 * 20 + 5);
  const auto good = section();
  const u32 n = kYmStateBytes;
  ASSERT_EQ(good.size(), n + 28 + 4 * 20u);

  struct Case {
    const char* what;
    std::vector<u8> bytes;
  };
  std::vector<Case> cases;
  {
    auto b = good;
    le_store32(&b[n + 24], 8193);
    b.resize(n + 28 + 4 * 8193);
    cases.push_back({"pending 8193", b});
  }
  {
    std::vector<u8> b(4 + 1048577 + 28, 0);
    le_store32(&b[0], 1048577);
    cases.push_back({"n above 1 MiB", b});
  }
  {
    auto b = good;
    b.push_back(0);
    cases.push_back({"one trailing byte", b});
  }
  {
    auto b = good;
    b.pop_back();
    cases.push_back({"one byte short", b});
  }
  {
    // A consistent section of another chip's state length.
    std::vector<u8> b(4 + 808 + 28, 0);
    le_store32(&b[0], 808);
    cases.push_back({"foreign state length", b});
  }
  {
    auto b = good;
    b[4 + 569 + 6] = 7;  // operator envelope state
    cases.push_back({"envelope state 7", b});
  }
  {
    auto b = good;
    le_store32(&b[4 + n], 1008);
    cases.push_back({"remainder of a whole sample", b});
  }
  {
    auto b = good;
    le_store32(&b[4 + n + 12], 40000);
    cases.push_back({"filter output beyond 16 bits", b});
  }
  cases.push_back({"three bytes", std::vector<u8>(good.begin(), good.begin() + 3)});

  const u64 print = fm_fingerprint();
  const u64 pending = fm_pending();
  for (const Case& k : cases) {
    EXPECT_EQ(fm_section_load(k.bytes.data(), k.bytes.size()), 0) << k.what;
    EXPECT_EQ(fm_fingerprint(), print) << k.what;
    EXPECT_EQ(fm_pending(), pending) << k.what;
  }
  EXPECT_EQ(fm_section_load(nullptr, good.size()), 0);
  // Capacity below the size writes nothing.
  std::vector<u8> small(good.size() - 1, 0xEE);
  EXPECT_EQ(fm_section_save(small.data(), small.size()), 0u);
  EXPECT_EQ(small, std::vector<u8>(good.size() - 1, 0xEE));
}

struct TempFile {
  FILE* f = std::tmpfile();
  ~TempFile() {
    if (f) std::fclose(f);
  }
  std::vector<u8> bytes() {
    std::fflush(f);
    std::vector<u8> v;
    std::rewind(f);
    int c;
    while ((c = std::fgetc(f)) != EOF) v.push_back(u8(c));
    return v;
  }
  void replace(const std::vector<u8>& v) {
    std::fclose(f);
    f = std::tmpfile();
    std::fwrite(v.data(), 1, v.size(), f);
    std::rewind(f);
  }
};

TEST(FmChip, SaveFileBlockRoundTripEmptiesTheBuffer) {
  fm_busy();
  fm_clock(1008 * 300 + 77);
  TempFile t;
  ASSERT_NE(t.f, nullptr);
  ASSERT_EQ(fm_state_write(t.f), 1);
  const auto block = t.bytes();
  EXPECT_EQ(block.size(), 4 + kYmStateBytes + 20u);
  EXPECT_EQ(le_load32(block.data()), kYmStateBytes);
  const u64 print = fm_fingerprint();
  fm_clock(100000);
  fm_write(0, 0x28);
  fm_write(1, 0x00);
  std::rewind(t.f);
  ASSERT_EQ(fm_state_read(t.f), 1);
  EXPECT_EQ(fm_fingerprint(), print);
  EXPECT_EQ(fm_pending(), 0u);
}

TEST(FmChip, MalformedSaveFileBlocksAreRefusedWithoutChange) {
  fm_busy();
  fm_clock(1008 * 50);
  TempFile good;
  ASSERT_EQ(fm_state_write(good.f), 1);
  const auto block = good.bytes();
  fm_clock(1008 * 5 + 9);  // the live chip differs from the block now
  const u64 print = fm_fingerprint();
  const u64 pending = fm_pending();

  struct Case {
    const char* what;
    std::vector<u8> bytes;
  };
  std::vector<Case> cases;
  {
    auto b = block;
    le_store32(&b[0], 808);
    b.erase(b.begin() + 4);
    cases.push_back({"state length 808", b});
  }
  {
    auto b = block;
    le_store32(&b[0], 1048577);
    cases.push_back({"state length above 1 MiB", b});
  }
  {
    auto b = block;
    b.resize(b.size() - 3);
    cases.push_back({"truncated trailer", b});
  }
  {
    auto b = block;
    b.resize(400);
    cases.push_back({"truncated state", b});
  }
  {
    auto b = block;
    le_store16(&b[4 + 569 + 10 * 5 + 4], 0x7FFF);  // attenuation
    cases.push_back({"attenuation beyond 10 bits", b});
  }
  {
    auto b = block;
    b[4 + 20] = 200;  // LFO step
    cases.push_back({"LFO step beyond 7 bits", b});
  }
  {
    auto b = block;
    le_store32(&b[4 + kYmStateBytes], 5000);
    cases.push_back({"remainder 5000", b});
  }
  for (const Case& k : cases) {
    TempFile t;
    t.replace(k.bytes);
    EXPECT_EQ(fm_state_read(t.f), 0) << k.what;
    EXPECT_EQ(fm_fingerprint(), print) << k.what;
    EXPECT_EQ(fm_pending(), pending) << k.what;
  }
  EXPECT_EQ(fm_state_read(nullptr), 0);
}

TEST(FmChip, FingerprintCoversChipStateRemainderAndFilter) {
  fm_busy();
  fm_clock(1008 * 10);
  const u64 a = fm_fingerprint();
  EXPECT_EQ(fm_fingerprint(), a);
  // Draining samples changes nothing the fingerprint covers.
  drain_all();
  EXPECT_EQ(fm_fingerprint(), a);
  fm_clock(1);
  EXPECT_NE(fm_fingerprint(), a);
}

}  // namespace
