#include <gtest/gtest.h>

#include <vector>

#include "tests/vdp/vdp_test_util.h"

using namespace vdpt;

namespace {

// Runs lines first..last and returns the lines whose result has `bit`.
std::vector<int> lines_with(VdpState* v, int bit, int first = 0, int last = 261) {
  // Lines are run in order, so the HINT counter carries over from one line to the next and from
  // one call to the next.
  std::vector<int> out;
  for (int l = first; l <= last; ++l)
    if (vdp_line_timing(v, l) & bit) out.push_back(l);
  return out;
}

}  // namespace

TEST(VdpTiming, HintLinesByReloadValue) {
  struct Case {
    u8 reload;
    std::vector<int> lines;  // empty: every active line
  };
  const Case cases[] = {
      {0, {}},
      {223, {223}},
      {100, {100, 201}},
      {74, {74, 149}},
      {111, {111, 223}},
      {255, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.reload));
    auto v = make_vdp();
    v->reg[0] = 0x10;
    v->reg[10] = c.reload;
    lines_with(v.get(), kVdpLineHint);  // first frame starts from the reset counter
    const std::vector<int> got = lines_with(v.get(), kVdpLineHint);
    if (c.reload == 0) {
      ASSERT_EQ(got.size(), 224u);
      EXPECT_EQ(got.back(), 223);
    } else if (c.reload == 255) {
      EXPECT_TRUE(got.empty());
    } else {
      EXPECT_EQ(got, c.lines);
    }
  }
}

TEST(VdpTiming, FirstFrameAfterResetReloadsOnLineZero) {
  auto v = make_vdp();
  v->reg[0] = 0x10;
  v->reg[10] = 100;
  EXPECT_EQ(lines_with(v.get(), kVdpLineHint), (std::vector<int>{0, 101, 202}));
}

TEST(VdpTiming, DisabledHintStillCounts) {
  auto v = make_vdp();
  v->reg[10] = 10;
  lines_with(v.get(), kVdpLineHint);
  EXPECT_TRUE(lines_with(v.get(), kVdpLineHint, 0, 4).empty());
  // The counter keeps running while HINT is disabled, so turning HINT on picks up the existing
  // count.
  EXPECT_EQ(v->hint_counter, 5);
  v->reg[0] = 0x10;  // enabling does not restart the count
  EXPECT_EQ(lines_with(v.get(), kVdpLineHint, 5, 30), (std::vector<int>{10, 21}));
}

TEST(VdpTiming, VintAtActiveHeightAndBlankingFlags) {
  for (bool tall : {false, true}) {
    SCOPED_TRACE(tall);
    auto v = make_vdp();
    v->reg[1] = u8(0x20 | (tall ? 0x08 : 0));
    v->reg[0] = 0x10;
    const int h = tall ? 240 : 224;
    for (int l = 0; l < 262; ++l) {
      const int r = vdp_line_timing(v.get(), l);
      EXPECT_EQ((r & kVdpLineVint) != 0, l == h) << l;
      // A line never reports HINT and VINT together.
      EXPECT_FALSE((r & kVdpLineHint) && (r & kVdpLineVint));
      EXPECT_EQ(v->in_vblank, l >= h ? 1 : 0) << l;
      EXPECT_EQ(v->line, l);
      if (l == h) {
        EXPECT_EQ(v->vint_occurred, 1);
      }
    }
    vdp_line_timing(v.get(), 0);
    EXPECT_EQ(v->in_vblank, 0);
  }
}

TEST(VdpTiming, VintFlagSetEvenWhenDisabled) {
  auto v = make_vdp();
  EXPECT_TRUE(lines_with(v.get(), kVdpLineVint).empty());
  EXPECT_EQ(v->vint_occurred, 1);
  // A status read reports a pending VINT as bit 0x80 and clears it.
  EXPECT_EQ(vdp_status_read(v.get()) & 0x80, 0x80);
  EXPECT_EQ(v->vint_occurred, 0);
}

TEST(VdpTiming, ThirtyRowSwitchMidFrame) {
  // Leaving 30-row mode after line 224 of a 240-line frame: no line equals
  // the height any more, so this frame has no VINT.
  auto v = make_vdp();
  v->reg[1] = 0x28;
  EXPECT_TRUE(lines_with(v.get(), kVdpLineVint, 0, 230).empty());
  v->reg[1] = 0x20;
  EXPECT_TRUE(lines_with(v.get(), kVdpLineVint, 231, 261).empty());
  // Entering it after the VINT at 224 gives a second one at 240.
  v->reg[1] = 0x20;
  EXPECT_EQ(lines_with(v.get(), kVdpLineVint, 0, 230), (std::vector<int>{224}));
  v->reg[1] = 0x28;
  EXPECT_EQ(lines_with(v.get(), kVdpLineVint, 231, 261), (std::vector<int>{240}));
}

TEST(VdpTiming, ModeQueries) {
  struct Case {
    u8 r1, r12;
    int active, interlace2, output;
  };
  // Register 12 needs both bits 0x06 to double the output height. Bit 0x02 or 0x04 on its own
  // leaves it at the active height.
  const Case cases[] = {
      {0x00, 0x00, 224, 0, 224}, {0x08, 0x81, 240, 0, 240}, {0x00, 0x06, 224, 1, 448},
      {0x08, 0x87, 240, 1, 480}, {0x00, 0x02, 224, 0, 224}, {0x00, 0x04, 224, 0, 224},
  };
  for (const Case& c : cases) {
    auto v = make_vdp();
    v->reg[1] = c.r1;
    v->reg[12] = c.r12;
    EXPECT_EQ(vdp_active_height(v.get()), c.active);
    EXPECT_EQ(vdp_interlace2(v.get()), c.interlace2);
    EXPECT_EQ(vdp_output_height(v.get()), c.output);
  }
}
