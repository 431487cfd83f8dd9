// The health meter and the status bar: cells drawn per form and health, the
// five numbers and their positions, the timer and the drain, pause and
// resume, the digit counting and text buffer of wide values, agreement with
// the 68000 code.
#include <gtest/gtest.h>

#include "game/flow/routines.h"
#include "runtime/bus/machine_record.h"
#include "tests/game/support/flow_fixture.h"

namespace {

// The two player slots lie 144 bytes apart, and every per-player value below is read as slot base
// plus one of the field offsets that follow.
constexpr u32 kSlot0 = 0xFF87C6, kSlot1 = 0xFF8856;
constexpr u32 kHealth = 56, kLives = 60, kForm = 88, kScore = 120, kMark = 128, kItems = 132;
// The meter's redraw flag: load_meter sets it to 1 and each meter case expects draw_health_meter
// to leave it at 0.
constexpr u32 kDirty = 0xFF87C2;
constexpr u32 kCurrentSlot = 0xFF910A;
constexpr u32 kFont = 0x472;  // the bar's font base

// Fills plane A with a marker so that untouched cells show.
void mark_plane_a() {
  // Plane A's name table spans $C000 to $E000; writing the bytes high first makes each untouched
  // cell read back as the word $1234.
  for (u32 a = 0xC000; a < 0xE000; a += 2) {
    g_machine.vdp.vram[a] = 0x12;
    g_machine.vdp.vram[a + 1] = 0x34;
  }
}

// Icons 0-4 sit on row 1 and icons 5-9 on row 2, both at columns 4 to 8: icon 5 is at (4, 2) and
// icon 9 at (8, 2).
u32 icon_x(u32 i) { return i <= 4 ? 4 + i : i - 1; }
u32 icon_y(u32 i) { return i <= 4 ? 1 : 2; }

// The form goes into the chosen slot but health always into slot 0, so the slot-1 cases check a
// meter whose form comes from the current slot and whose health comes from slot 0.
void load_meter(u32 slot, u32 form, s32 health0) {
  ff::load(ff::image());
  mark_plane_a();
  dh::set_ram32(kDirty, 1);
  dh::set_ram32(kCurrentSlot, slot);
  dh::set_ram32((slot ? kSlot1 : kSlot0) + kForm, form);
  dh::set_ram32(kSlot0 + kHealth, u32(health0));
}

TEST(FlowHealthMeter, PortraitStripAndIconsPerFormAndHealth) {
  struct Case {
    u32 slot, form;
    s32 health;
    u32 portrait;  // first tile word, 0: none
    bool strip;
    u32 icons;
  };
  // Forms 0-3 give portraits $A48C + 4 x form, and form 4 draws none; only form 0 draws the strip
  // and the health icons, and negative health draws no icons.
  const Case kCases[] = {
      {0, 0, 10, 0xA48C, true, 10}, {0, 0, 7, 0xA48C, true, 7}, {0, 0, 0, 0xA48C, true, 0},
      {0, 0, -3, 0xA48C, true, 0},  {0, 1, 5, 0xA490, false, 0}, {0, 2, 5, 0xA494, false, 0},
      {0, 3, 10, 0xA498, false, 0}, {0, 4, 10, 0, false, 0},     {1, 2, 6, 0xA494, false, 0},
      {1, 0, 3, 0xA48C, true, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " form " << c.form << " health " << c.health);
    load_meter(c.slot, c.form, c.health);
    const dh::Outcome o = dh::run(0x00969A, &game::draw_health_meter);
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(dh::ram32(kDirty), 0u);
    if (c.portrait) {
      EXPECT_EQ(ff::cell(0xC000, 2, 1), c.portrait);
      EXPECT_EQ(ff::cell(0xC000, 3, 1), c.portrait + 1);
      EXPECT_EQ(ff::cell(0xC000, 2, 2), c.portrait + 2);
      EXPECT_EQ(ff::cell(0xC000, 3, 2), c.portrait + 3);
    } else {
      EXPECT_EQ(ff::cell(0xC000, 2, 1), 0x1234u);
    }
    for (u32 i = 0; i < 10; ++i) {
      u16 expected = 0x1234;
      // Full icons cover the first health cells; the strip shows on row 2 through column 7. With
      // health 7, icons 0-6 are full, icon 7 at (6, 2) is $A49E, icon 8 at (7, 2) is $A49F, and
      // icon 9 is untouched.
      if (i < c.icons)
        expected = 0xA4A0;
      else if (c.strip && icon_y(i) == 2 && icon_x(i) <= 7)
        expected = u16(0xA49C + icon_x(i) - 4);
      EXPECT_EQ(ff::cell(0xC000, icon_x(i), icon_y(i)), expected) << "icon " << i;
    }
  }
}

// The status bar at level start, as play_level leaves its values.
void level_start(s32 lives, s32 items, s32 score) {
  ff::load(ff::image());
  mark_plane_a();
  dh::set_ram32(0xFF5FFC, 1);  // StatusBarRedraw
  dh::set_ram32(0xFF7380, 1);  // StatusPanelRedraw
  // Timer 200 and top score 10000 are the values the first call prints at (26, 25) and (25, 23).
  dh::set_ram32(0xFF87AE, 200);
  dh::set_ram32(0xFF746E, 0);
  dh::set_ram32(0xFF95EA, 0xFFFFFFFF);
  dh::set_ram32(0xFF9CE2, 0xFFFFFFFF);
  dh::set_ram32(0xFF6018, 10000);
  dh::set_ram32(0xFF604C, 0);
  dh::set_ram32(0xFF6048, 0xFFFFFFFF);
  dh::set_ram32(kSlot0 + kLives, u32(lives));
  dh::set_ram32(kSlot0 + kItems, u32(items));
  dh::set_ram32(kSlot0 + kScore, u32(score));
  // The first test expects the bar to reset the current slot to 0.
  dh::set_ram32(kCurrentSlot, 1);
}

// Runs the bar both natively and on the interpreter from the same state and compares the two.
dh::Outcome bar() { return dh::run(0x009838, &game::draw_status_bar); }

// Reads n plane-A cells as text through the bar's font base.
std::string text_at(u32 x, u32 y, u32 n) { return ff::row_text(0xC000, x, y, n, kFont); }

TEST(FlowStatusBar, FirstCallDrawsTheBoxAndAllFiveNumbers) {
  level_start(2, 7, 450);
  const dh::Outcome o = bar();
  EXPECT_EQ(o.difference, "");
  // The box's side columns 0 and 31 are filled for all 64 rows, not only the box's six.
  for (u32 y = 0; y < 64; ++y) {
    EXPECT_EQ(ff::cell(0xC000, 0, y), 0xA4FAu);
    EXPECT_EQ(ff::cell(0xC000, 31, y), 0xA4FAu);
  }
  EXPECT_EQ(ff::cell(0xC000, 1, 22), 0xA4A1u);
  EXPECT_EQ(ff::cell(0xC000, 30, 22), 0xA4A3u);
  EXPECT_EQ(ff::cell(0xC000, 1, 27), 0xA4A7u);
  EXPECT_EQ(ff::cell(0xC000, 30, 27), 0xA4A9u);
  for (u32 x = 2; x <= 29; ++x) {
    EXPECT_EQ(ff::cell(0xC000, x, 22), 0xA4A2u);
    EXPECT_EQ(ff::cell(0xC000, x, 27), 0xA4A8u);
  }
  for (u32 y = 23; y <= 26; ++y) {
    EXPECT_EQ(ff::cell(0xC000, 1, y), 0xA4A4u);
    EXPECT_EQ(ff::cell(0xC000, 30, y), 0xA4A6u);
  }
  // Labels and icons.
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(ff::cell(0xC000, 2 + i, 23), 0xA4AD + i);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(ff::cell(0xC000, 15 + i, 23), 0xA4AA + i);
  EXPECT_EQ(ff::cell(0xC000, 5, 25), 0xA4B4u);
  EXPECT_EQ(ff::cell(0xC000, 17, 25), 0xA4B4u);
  EXPECT_EQ(ff::cell(0xC000, 25, 25), 0xA4BFu);
  // The normal panel; the pause-mark cells keep the interior.
  EXPECT_EQ(ff::cell(0xC000, 2, 24), 0xA4D4u);
  EXPECT_EQ(ff::cell(0xC000, 4, 26), 0xA4D4u + 8);
  EXPECT_EQ(ff::cell(0xC000, 9, 25), 0xA4C4u);
  EXPECT_EQ(ff::cell(0xC000, 15, 25), 0xA4D0u);
  EXPECT_EQ(ff::cell(0xC000, 21, 25), 0xA4C0u);
  EXPECT_EQ(ff::cell(0xC000, 5, 24), 0xA4A5u);
  // The numbers, read back through the font.
  EXPECT_EQ(text_at(6, 25, 2), "02");
  EXPECT_EQ(text_at(18, 25, 2), "07");
  EXPECT_EQ(text_at(26, 25, 3), "200");
  EXPECT_EQ(text_at(25, 23, 5), "10000");
  EXPECT_EQ(text_at(11, 23, 3), "450");
  EXPECT_EQ(ff::cell(0xC000, 26, 25), 0xA4B5u + 2);  // digit d is $A4B5 + d
  EXPECT_EQ(dh::ram32(kCurrentSlot), 0u);
  EXPECT_EQ(dh::ram32(ff::kFontTileBase), 0x472u);
  EXPECT_EQ(dh::ram32(ff::kTextPalette), 1u);
  EXPECT_EQ(dh::ram32(0xFF5FFC), 0u);
  EXPECT_EQ(dh::ram32(0xFF7380), 0u);
  EXPECT_EQ(dh::ram32(0xFF55EE) , 1u);  // the timer's tally counted this call
}

TEST(FlowStatusBar, ScoreAndTopScorePositions) {
  struct Case {
    s32 score;
    u32 score_x;
    const char* score_text;
    u32 top;
    u32 top_x;
    const char* top_text;
  };
  // The score ends at column 13 with at least two digits, so 7 starts at column 12 and 12345 at
  // column 9, but it never starts left of column 7, so eight digits reach column 14. The top score
  // ends at column 29, starts no further left than column 23, and takes the score when the score
  // is higher.
  const Case kCases[] = {
      {7, 12, "07", 10000, 25, "10000"},
      {99, 12, "99", 10000, 25, "10000"},
      {100, 11, "100", 10000, 25, "10000"},
      {12345, 9, "12345", 12345, 25, "12345"},
      {123456, 8, "123456", 123456, 24, "123456"},
      {1000000, 7, "1000000", 1000000, 23, "1000000"},
      {99999999, 7, "99999999", 99999999, 23, "99999999"},
      // Values the digit counting would never finish with.
      {1900000000, 7, "1900000000", 1900000000, 23, "1900000000"},
      {2147483647, 7, "2147483647", 2147483647, 23, "2147483647"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.score);
    level_start(2, 0, c.score);
    const u32 sp = g_regs.a[7];
    const dh::Outcome o = bar();
    EXPECT_EQ(o.difference, "");
    EXPECT_EQ(text_at(c.score_x, 23, u32(std::string(c.score_text).size())), c.score_text);
    EXPECT_EQ(dh::ram32(0xFF6018), c.top);
    EXPECT_EQ(text_at(c.top_x, 23, u32(std::string(c.top_text).size())), c.top_text);
    // The return address and the caller's stack above it are untouched.
    EXPECT_EQ(dh::ram32(sp - 4), dh::kReturnAddress);
    EXPECT_EQ(g_regs.a[7], sp - 4);
    // The check expects D2-D6 and A2-A4 to hold the same fixed patterns after the call for every
    // value width.
    for (int r = 2; r <= 6; ++r) EXPECT_EQ(g_regs.d[r], 0x11111111u * u32(r + 1));
    for (int r = 2; r <= 4; ++r) EXPECT_EQ(g_regs.a[r], 0x00FF4000u + 0x100u * u32(r));
  }
}

TEST(FlowStatusBar, TimerCountsDownOnceEvery60Calls) {
  level_start(2, 0, 0);
  dh::set_ram32(0xFF55EE, 0);
  EXPECT_EQ(bar().difference, "");
  EXPECT_EQ(text_at(26, 25, 3), "200");
  // The remaining 59 calls run natively without comparison; each leaves the return address on the
  // stack, hence the += 4. The 60th call wraps the tally to 0 and takes the timer from 200 to 199.
  for (u32 i = 1; i < 60; ++i) dh::run_native(&game::draw_status_bar), g_regs.a[7] += 4;
  EXPECT_EQ(dh::ram32(0xFF87AE), 199u);
  EXPECT_EQ(text_at(26, 25, 3), "199");
  EXPECT_EQ(dh::ram32(0xFF55EE), 0u);

  // The last step draws "000"; after it nothing counts.
  dh::set_ram32(0xFF55EE, 59);
  dh::set_ram32(0xFF87AE, 1);
  EXPECT_EQ(bar().difference, "");
  g_regs.a[7] += 4;
  EXPECT_EQ(dh::ram32(0xFF55EE), 0u);
  EXPECT_EQ(dh::ram32(0xFF87AE), 0u);
  EXPECT_EQ(text_at(26, 25, 3), "000");
  dh::set_ram32(0xFF55EE, 17);
  EXPECT_EQ(bar().difference, "");
  EXPECT_EQ(dh::ram32(0xFF55EE), 17u);
  EXPECT_EQ(dh::ram32(0xFF87AE), 0u);
}

TEST(FlowStatusBar, HealthDrainErasesTheLostIcons) {
  struct Case {
    u32 form;
    s32 health;
    u32 tally;
    s32 health_after;
    u32 tally_after;
    u32 mark;
    u32 first_erased;  // 10: none
  };
  // In form 2, a tally of 299 drains one unit of health, resets the tally and blanks icons from
  // the new health index up to $A000; reaching 0 health sets the mark to 2. A tally of 100 only
  // counts up to 101, and form 0 or zero health leaves everything alone.
  const Case kCases[] = {
      {2, 3, 299, 2, 0, 0, 2}, {2, 1, 299, 0, 0, 2, 0}, {2, 10, 299, 9, 0, 0, 9},
      {2, 5, 100, 5, 101, 0, 10}, {0, 5, 299, 5, 299, 0, 10}, {1, 0, 299, 0, 299, 0, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "form " << c.form << " health " << c.health);
    level_start(2, 0, 0);
    dh::set_ram32(0xFF5FFC, 0);
    dh::set_ram32(kSlot0 + kForm, c.form);
    dh::set_ram32(kSlot0 + kHealth, u32(c.health));
    dh::set_ram32(kSlot1 + kHealth, 7);
    dh::set_ram32(0xFF5E22, c.tally);
    EXPECT_EQ(bar().difference, "");
    EXPECT_EQ(s32(dh::ram32(kSlot0 + kHealth)), c.health_after);
    EXPECT_EQ(dh::ram32(0xFF5E22), c.tally_after);
    EXPECT_EQ(dh::ram32(kSlot0 + kMark), c.mark);
    EXPECT_EQ(dh::ram32(kSlot1 + kHealth), 7u);
    for (u32 i = 0; i < 10; ++i)
      EXPECT_EQ(ff::cell(0xC000, icon_x(i), icon_y(i)), i >= c.first_erased ? 0xA000u : 0x1234u)
          << "icon " << i;
  }
}

TEST(FlowStatusBar, PauseThenResume) {
  level_start(2, 0, 0);
  EXPECT_EQ(bar().difference, "");
  // Each bar call leaves its return address pushed, so A7 is raised before the next call.
  g_regs.a[7] += 4;
  // The pause flag takes effect only with the panel redraw flag set again. The panel tiles then
  // move from $A4D4 to $A4F1, and the pause marks appear at columns 5-6 and 14-15.
  dh::set_ram32(0xFF99AE, 1);
  dh::set_ram32(0xFF7380, 1);
  EXPECT_EQ(bar().difference, "");
  g_regs.a[7] += 4;
  for (u32 x : {5u, 14u}) {
    EXPECT_EQ(ff::cell(0xC000, x, 24), 0xA4B2u);
    EXPECT_EQ(ff::cell(0xC000, x + 1, 24), 0xA4B3u);
  }
  EXPECT_EQ(ff::cell(0xC000, 2, 24), 0xA4F1u);
  EXPECT_EQ(ff::cell(0xC000, 9, 25), 0xA4E1u);
  EXPECT_EQ(ff::cell(0xC000, 15, 25), 0xA4EDu);
  EXPECT_EQ(ff::cell(0xC000, 21, 25), 0xA4DDu);
  dh::set_ram32(0xFF99AE, 0);
  dh::set_ram32(0xFF7380, 1);
  EXPECT_EQ(bar().difference, "");
  // Resuming puts the interior tile back under the marks and restores the normal panel.
  for (u32 x : {5u, 6u, 14u, 15u}) EXPECT_EQ(ff::cell(0xC000, x, 24), 0xA4A5u);
  EXPECT_EQ(ff::cell(0xC000, 2, 24), 0xA4D4u);
  EXPECT_EQ(ff::cell(0xC000, 21, 25), 0xA4C0u);
  EXPECT_EQ(dh::ram32(0xFF55EE), 3u);  // all three calls counted
}

}  // namespace
