// wait_next_vblank on the game fiber inside the frame loop: it returns in
// the slice of line 224 of the frame it was called in, or of the next one
// when called during blanking.
#include <gtest/gtest.h>

#include "game/kit/gen.h"
#include "game/system/routines.h"
#include "runtime/bus/machine_record.h"
#include "runtime/engine/frame.h"
#include "tests/engine/engine_harness.h"

namespace {

u32 s_start_line = 0;
u32 s_called_frame = 0;
u32 s_return_line = 0;
u32 s_return_frame = 0;
u8 s_return_in_vblank = 0;
bool s_returned = false;

void wait_program() {
  g_regs.sr = 0x2700;
  g_regs.a[7] = 0xFFFE00;
  while (current_line != s_start_line) eh::step_with_bus(40);
  s_called_frame = video_frame_count;
  gen::call(0x002DA8, 0x002DAC, 0x00120A, &game::wait_next_vblank, 18);
  s_return_line = current_line;
  s_return_frame = video_frame_count;
  s_return_in_vblank = g_machine.vdp.in_vblank;
  s_returned = true;
  for (;;) eh::step_with_bus(40);
}

const DispatchEntry kTable[] = {
    {0x000200, 0, &eh::reset_routine},
    {0x00032E, 0, &eh::hblank_routine},
    {0x00033C, 0, &eh::vblank_routine},
    {0x00120A, 0, &game::wait_next_vblank},
    {0, 0, nullptr},
};

TEST(VideoWait, NextVblankEndsAtLineTwoHundredTwentyFour) {
  struct Case {
    u32 start_line;
    u32 frames_later;
  };
  const Case kCases[] = {{100, 0}, {5, 0}, {223, 0}, {230, 1}, {261, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "called at line " << c.start_line);
    s_start_line = c.start_line;
    s_returned = false;
    eh::start(&wait_program, kTable, 4);
    g_machine.vdp.reg[1] = 0x44;  // display on, no interrupts
    for (int f = 0; f < 4 && !s_returned; ++f) run_frame(nullptr, nullptr);
    ASSERT_TRUE(s_returned);
    EXPECT_EQ(s_return_line, 224u);
    EXPECT_EQ(s_return_in_vblank, 1);
    EXPECT_EQ(s_return_frame - s_called_frame, c.frames_later);
  }
}

}  // namespace
