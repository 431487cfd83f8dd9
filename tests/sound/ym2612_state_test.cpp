// The model's complete state as 809 bytes: round trips and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/common/le.h"
#include "runtime/sound/ym2612.h"
#include "tests/sound/ym2612_test_patch.h"

using namespace ymtest;

namespace {

// Each sample is produced twice. A struct copy of the chip runs the clean output stage, and the
// chip itself runs the ladder stage. Only the ladder call is made on `c`, so `c` advances once per
// sample. The vector holds four values per sample: ladder left and right, then clean left and
// right. Comparing two captures therefore checks both stages at once.
std::vector<s32> capture(Ym2612* c, int n) {
  std::vector<s32> v;
  for (int i = 0; i < n; ++i) {
    s32 a[2], b[2];
    Ym2612 copy = *c;
    ym2612_generate(&copy, b, kYmStageClean);
    ym2612_generate(c, a, kYmStageLadder);
    v.insert(v.end(), {a[0], a[1], b[0], b[1]});
  }
  return v;
}

// Builds a chip that is mid-song: reset, the busy patch, samples already run, and then
// half-finished register traffic. That traffic is still held in latches when a test saves the
// state.
Ym2612 busy_running(int samples) {
  Ym2612 c;
  ym2612_reset(&c);
  busy_patch(&c);
  reg(&c, 0, 0x2A, 0x90);
  capture(&c, samples);
  // Leave something pending in the frequency latches and the address latch.
  reg(&c, 0, 0xA5, 0x22);
  reg(&c, 1, 0xA6, 0x13);
  reg(&c, 0, 0xAE, 0x1A);
  // Port 2 selects a part II address, but no data byte follows on port 3. The address latch is
  // still armed when the state is saved.
  ym2612_write(&c, 2, 0xB5);
  return c;
}

// The saved image must capture everything the future output depends on. The original chip keeps
// running after the save, and a fresh chip restored from the image must produce the identical
// 4000-sample capture. The second half checks that restore followed by save reproduces the image
// byte for byte.
TEST(Ym2612State, SaveRunCaptureEqualsRestoreRunCapture) {
  Ym2612 c = busy_running(1500);
  std::vector<u8> state(kYmStateBytes);
  ym2612_save(&c, state.data());
  const auto a = capture(&c, 4000);

  Ym2612 d;
  ym2612_reset(&d);
  // Restore answers 1 when it accepts the image; the refusal test below expects 0.
  ASSERT_EQ(ym2612_restore(&d, state.data(), state.size()), 1);
  const auto b = capture(&d, 4000);
  EXPECT_EQ(a, b);

  std::vector<u8> again(kYmStateBytes);
  Ym2612 e;
  ym2612_reset(&e);
  ASSERT_EQ(ym2612_restore(&e, state.data(), state.size()), 1);
  ym2612_save(&e, again.data());
  EXPECT_EQ(state, again);
}

// The half-done writes left by busy_running must be completed in the same way on the saved chip
// and on the restored one. This only works if the restore brings back the frequency latches and
// the address latch as well as the registers.
TEST(Ym2612State, PendingLatchesSurviveARestore) {
  Ym2612 c = busy_running(300);
  std::vector<u8> state(kYmStateBytes);
  ym2612_save(&c, state.data());
  Ym2612 d;
  ym2612_reset(&d);
  ASSERT_EQ(ym2612_restore(&d, state.data(), state.size()), 1);
  // Both chips receive the same finishing writes, so any difference in the captures comes from
  // lost latch contents.
  for (Ym2612* x : {&c, &d}) {
    ym2612_write(x, 3, 0x3F);  // data for the pending part II address $B5
    reg(x, 0, 0xA1, 0x55);     // completes the part I latch on channel 2
    reg(x, 0, 0xAA, 0x66);     // completes the channel-3 special latch
  }
  EXPECT_EQ(capture(&c, 2000), capture(&d, 2000));
  // Operator index 4 is slot 0 of channel index 1, at four operators per channel. Its block comes
  // from the $22 latched by the $A5 write before the save: $22 >> 3 = 4.
  EXPECT_EQ(d.op[1 * 4].block, 4u);  // $22 >> 3
  // The pending part II address $B5 belongs to channel index 1 + 3 = 4. The data byte $3F written
  // after the restore gives it a pms of $3F & 7 = 7.
  EXPECT_EQ(d.ch[4].pms, 0x3F & 7);
}

// Each case takes a valid image and corrupts one field with a value outside the range the format
// allows. ym2612_check must then answer 0, and ym2612_restore must also answer 0. Saving the
// target before and after the refused restore must give the same bytes, so a refused image leaves
// no partial change behind.
TEST(Ym2612State, MalformedStatesAreRefusedWithoutChange) {
  Ym2612 src = busy_running(500);
  std::vector<u8> good(kYmStateBytes);
  ym2612_save(&src, good.data());
  ASSERT_EQ(ym2612_check(good.data(), good.size()), 1);

  // The register image fills bytes 21 through 532, so channel records start at 533. Channel
  // records are 6 bytes each, and 533 + 6 × 6 = 569 is where operator records begin. Operator
  // records are 10 bytes each: 569 + 24 × 10 = 809, the full image size.
  const u32 ch0 = 533, op0 = 569;
  struct Case {
    const char* what;
    u32 offset;
    int width;  // 1, 2 or 4
    u32 value;
  } cases[] = {
      {"address latch", 0, 2, 0x200},   {"dac data", 2, 2, 0x200},
      {"dac enable", 4, 1, 2},          {"envelope counter", 5, 4, 0x1000},
      {"envelope subcount", 9, 1, 3},   {"engine reserved", 13, 1, 1},
      {"lfo divider count", 16, 4, 108}, {"lfo step", 20, 1, 128},
      {"feedback history", ch0 + 2, 2, 9000}, {"slot 2 history", ch0 + 6 * 5 + 4, 2, 0x8000},
      {"phase", op0 + 10 * 7, 4, 0x100000}, {"attenuation", op0 + 10 * 23 + 4, 2, 0x400},
      {"envelope state", op0 + 6, 1, 4},  {"key flag", op0 + 10 * 3 + 7, 1, 2},
      {"ssg flag", op0 + 8, 1, 2},        {"operator reserved", op0 + 10 * 12 + 9, 1, 1},
  };
  // Every case starts from a fresh copy of the good image, so each refusal is caused by exactly
  // one bad field.
  for (const Case& k : cases) {
    std::vector<u8> bad = good;
    if (k.width == 1) bad[k.offset] = u8(k.value);
    else if (k.width == 2) le_store16(&bad[k.offset], u16(k.value));
    else le_store32(&bad[k.offset], k.value);
    // The target gets the busy patch, so its state differs from a plain reset. Any partial
    // overwrite by a refused restore would then show up in the before/after comparison.
    Ym2612 target;
    ym2612_reset(&target);
    busy_patch(&target);
    std::vector<u8> before(kYmStateBytes), after(kYmStateBytes);
    ym2612_save(&target, before.data());
    EXPECT_EQ(ym2612_check(bad.data(), bad.size()), 0) << k.what;
    EXPECT_EQ(ym2612_restore(&target, bad.data(), bad.size()), 0) << k.what;
    ym2612_save(&target, after.data());
    EXPECT_EQ(before, after) << k.what;
  }
  // The length must match kYmStateBytes exactly. An image one byte too long or one byte too short
  // is refused, and so is a null pointer.
  std::vector<u8> longer = good;
  longer.push_back(0);
  EXPECT_EQ(ym2612_check(longer.data(), longer.size()), 0);
  EXPECT_EQ(ym2612_check(good.data(), good.size() - 1), 0);
  EXPECT_EQ(ym2612_check(nullptr, kYmStateBytes), 0);
}

TEST(Ym2612State, AnyRegisterImageIsAcceptedAndUsedMasked) {
  // Every register byte is masked where it is used, so a state whose image
  // holds arbitrary bytes is valid and runs.
  Ym2612 c;
  ym2612_reset(&c);
  std::vector<u8> state(kYmStateBytes);
  ym2612_save(&c, state.data());
  // The u8 cast wraps 0xFF - i × 37, so the 512 register bytes from offset 21 take many different
  // values rather than a uniform fill.
  for (u32 i = 0; i < 512; ++i) state[21 + i] = u8(0xFF - (i * 37));
  ASSERT_EQ(ym2612_restore(&c, state.data(), state.size()), 1);
  // After 2000 samples driven by those registers, the saved state must still pass ym2612_check.
  // The chip's own running never produces a field outside the ranges the check enforces.
  capture(&c, 2000);
  std::vector<u8> after(kYmStateBytes);
  ym2612_save(&c, after.data());
  EXPECT_EQ(ym2612_check(after.data(), after.size()), 1);
}

}  // namespace
