// Start-up and shutdown of the runtime, and the frame log. Both read
// process-wide state once, so they have their own test program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/common/paths.h"
#include "runtime/common/run_outputs.h"
#include "runtime/engine/frame.h"
#include "tests/engine/engine_harness.h"
#include "tests/support/temp_dir.h"

namespace {

// Steps 8 cycles with no end, so each slice ends on its budget.
void steady_program() {
  for (;;) eh::step_with_bus(8);
}

// Points the exe directory at a fresh temp dir holding a stale fallback log, which runtime_init is
// expected to delete. The ROM's first long word, 00 FF FE 00, becomes the reset A7 of 0x00FFFE00
// read back after one slice. Its last byte shows the whole image was copied.
TEST(Runtime, InitCopiesTheRomAndCreatesTheGameFiber) {
  test_dirs::TempDir tmp("qvl_runtime_test");
  ASSERT_FALSE(tmp.path().empty());
  const std::string dir = tmp.path() + "/";
  ASSERT_EQ(paths_set_exe_dir_for_test(dir.c_str()), 1);
  { std::ofstream(dir + "interp_fallbacks.log") << "stale\n"; }

  eh::test_spec = kGameSpec;
  g_spec = &eh::test_spec;
  eh::test_spec.reset_entry = &steady_program;
  std::vector<u8> rom(0x1000, 0);
  rom[0] = 0x00; rom[1] = 0xFF; rom[2] = 0xFE; rom[3] = 0x00;
  rom[0x0FFF] = 0xA5;
  // The fiber set-up reports the game stack on stderr.
  testing::internal::CaptureStderr();
  runtime_init(rom.data(), rom.size());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[fiber] game stack 33554432 bytes (engine-owned, committed, guard page)\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(g_rom.bytes[0x0FFF], 0xA5);
  EXPECT_EQ(g_rom.size, 0x1000u);
  EXPECT_EQ(access((dir + "interp_fallbacks.log").c_str(), F_OK), -1);
  ASSERT_NE(g_game_fiber, nullptr);
  ASSERT_NE(g_scheduler_fiber, nullptr);
  EXPECT_EQ(g_sched.game_fiber_alive, 1u);
  EXPECT_EQ(g_sched.resume_address, 0u);

  u32 before = g_sched.frame_cycles;
  run_slice(488);
  EXPECT_EQ(g_sched.frame_cycles - before, 488u);
  EXPECT_EQ(g_regs.a[7], 0x00FFFE00u);

  // Shutdown drops both fibers and marks the game dead, so the next run_slice advances nothing.
  runtime_shutdown();
  EXPECT_EQ(g_game_fiber, nullptr);
  EXPECT_EQ(g_scheduler_fiber, nullptr);
  EXPECT_EQ(g_sched.game_fiber_alive, 0u);
  before = g_sched.frame_cycles;
  run_slice(488);  // nothing to run
  EXPECT_EQ(g_sched.frame_cycles, before);
  // Undo the override so other tests see the normal exe directory.
  paths_set_exe_dir_for_test(nullptr);
}

// frame_count 7 gives the first line F007, and three ticks give F007 to F009 and leave the count
// at 10. mode=12 comes from the byte at offset 0, and cnt=ABCD from the bytes at 0xF628 and
// 0xF629.
TEST(FrameLog, OneLinePerTick) {
  test_dirs::TempDir tmp("qvl_frame_log_test");
  const std::string path = tmp / "frame_log.txt";
  RunOutput log;
  run_output_use(&log, kOutputFrameLog, path.c_str());
  ASSERT_NE(run_output_open(&log, false, "cannot open %s", nullptr), nullptr);
  frame_log_to(&log);
  eh::start(&steady_program);
  g_sched.frame_count = 7;
  g_work_ram.bytes[0] = 0x12;  // game_mode_addr 0 reads offset 0
  g_work_ram.bytes[0xF628] = 0xAB;
  g_work_ram.bytes[0xF629] = 0xCD;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  // Each tick's line is in the file as the tick ends, before the log closes.
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "F007 mode=12 vbl=12 cnt=ABCD scrl=0000 plc=0000 fcnt=12000000 obj0=12/00");
  EXPECT_EQ(lines[2].substr(0, 5), "F009 ");
  EXPECT_EQ(g_sched.frame_count, 10u);
  frame_log_to(nullptr);
  EXPECT_EQ(run_output_close(&log), 1);
}

}  // namespace
