// The click detector as this build configures it: never enabled, so feeding
// blocks reports nothing and keeps no history; and its median helper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/sound/click_detector.h"

namespace {

TEST(ClickDetector, AsConfiguredItReportsNothingAndKeepsNoHistory) {
  boop_reset();
  const BoopDetector* d = boop_detector();
  EXPECT_EQ(d->enabled, 0);
  EXPECT_EQ(d->fm.first, 1);
  EXPECT_EQ(d->psg.first, 1);

  // Blocks with violent jumps, far beyond any report threshold.
  std::vector<s16> fm(2 * 888), psg(3732);
  for (size_t i = 0; i < fm.size(); ++i) fm[i] = (i / 2) % 2 ? 32767 : -32768;
  for (size_t i = 0; i < psg.size(); ++i) psg[i] = i % 2 ? 30000 : -30000;
  testing::internal::CaptureStderr();
  for (u64 frame = 0; frame < 200; ++frame) {
    boop_feed_fm(fm.data(), 888);
    boop_feed_psg(psg.data(), psg.size());
    boop_feed_fm(nullptr, 888);
    boop_feed_psg(psg.data(), 0);
    boop_frame_end(frame, 0, 0);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(d->fill, 0u);
  EXPECT_EQ(d->index, 0u);
  EXPECT_EQ(d->fm.peak, 0);
  EXPECT_EQ(d->fm.count, 0u);
  EXPECT_EQ(d->psg.sum_sq, 0u);
  for (int i = 0; i < 120; ++i) {
    ASSERT_EQ(d->history_fm[i], 0);
    ASSERT_EQ(d->history_psg[i], 0);
  }
}

TEST(ClickDetector, MedianOfTheFilledHistory) {
  struct Case {
    std::vector<s32> history;
    u32 fill;
    s32 median;
  } cases[] = {
      {{}, 0, 0},
      {{7}, 1, 7},
      {{9, 1, 5}, 3, 5},
      {{4, 1, 3, 2}, 4, 3},          // element at fill / 2 of the sorted copy
      {{5, 5, 1, 5, 9, 9}, 6, 5},
      {{3, 1, 2, 100, 100}, 3, 2},   // only the filled entries count
      {{-4, 10, -20, 0, 3}, 5, 0},
  };
  for (const Case& k : cases) {
    std::vector<s32> h = k.history;
    h.resize(120, 0);
    const std::vector<s32> before = h;
    EXPECT_EQ(boop_median(h.data(), k.fill), k.median);
    EXPECT_EQ(h, before);  // sorts a copy
  }
  EXPECT_EQ(boop_median(nullptr, 5), 0);
}

}  // namespace
