// Forced-interpreter mode: the interpreter runs a whole fixture game from its
// reset vector, with its VBlank handler, frame after frame.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "runtime/engine/frame.h"
#include "runtime/interp/floor.h"
#include "tests/interp/interp_harness.h"

// Runs the fixture program entirely in the interpreter, with the force-interpreter environment
// variable set, and drives it frame by frame through gameplay_tick. Each test loads the image with
// its own reset PC, captures stderr and starts the game fiber. It then checks the work-RAM
// counters, the logged lines, the interpreter's coverage map and how a halt parks the game.
// TearDown undoes what start_fiber changed.
QVL_FIXTURE_BLOB(force_program);

namespace {

class ForceInterp : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QUARVEL_FORCE_INTERP", "1", 1);
    // A wait-routine PC left over from another test would replace routines in this one, so it is
    // cleared before the floor and machine are reset.
    unsetenv("QUARVEL_COSIM_WAITVBL_PC");
    floor_reset();
    ih::reset_machine();
  }
  void TearDown() override {
    unsetenv("QUARVEL_FORCE_INTERP");
    floor_reset();
    // start_fiber points g_spec at its own copy of the spec and installs a dispatch table; both
    // are undone here so later tests see the defaults.
    g_spec = &kGameSpec;
    dispatch_install_table(nullptr, 0);
  }
  void load(u32 reset_pc) {
    FixtureImage img;
    img.put_blob(fixture_force_program, fixture_force_program_size);
    // The reset vector at offset 4 is written after the blob, so it replaces whatever the blob
    // holds there and selects which fixture entry runs.
    img.put32(4, reset_pc);
    ih::load_image(img);
  }
};

TEST_F(ForceInterp, RunsTheGameFromItsResetVectorWithItsVBlankHandler) {
  load(0x200);
  testing::internal::CaptureStderr();
  ih::start_fiber(nullptr);
  u32 last_loop = 0;
  for (int frame = 1; frame <= 5; ++frame) {
    // Each tick runs one frame; the VBlank counter at $FF0000 must then equal the frame number,
    // e.g. 3 after the third tick.
    ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
    SCOPED_TRACE(frame);
    EXPECT_EQ(ih::ram16(0xFF0000), u16(frame));  // one VBlank per frame
    const u32 loops = ih::ram32(0xFF0004);
    EXPECT_GT(loops, last_loop);  // the main loop went on between them
    last_loop = loops;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[FORCE_INTERP] enabled \xE2\x80\x94 m68k_interp drives the game\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[FORCE_INTERP] driving from reset PC $000200\n"), std::string::npos);
  // A normal run must produce no halt line at all.
  EXPECT_EQ(err.find("HALT"), std::string::npos);
  // The whole game ran in the interpreter: its code is in the coverage map,
  // the handler included.
  EXPECT_TRUE(m68k_interp_coverage_has(0x200));
  EXPECT_TRUE(m68k_interp_coverage_has(0x20E));
  // Five frames of the fixture must execute more than 1000 interpreted instructions.
  EXPECT_GT(g_insn_count, 1000u);
}

TEST_F(ForceInterp, WaitRoutineIsReplacedByTheWaitHook) {
  // With the hook set for the routine at $680, that routine is never interpreted, which the
  // coverage check below confirms.
  setenv("QUARVEL_COSIM_WAITVBL_PC", "680", 1);
  load(0x600);
  testing::internal::CaptureStderr();
  ih::start_fiber(nullptr);
  for (int frame = 1; frame <= 5; ++frame) {
    ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
    SCOPED_TRACE(frame);
    EXPECT_EQ(ih::ram16(0xFF0000), u16(frame));
    // One pass of the main loop per frame: the busy loop never ran.
    EXPECT_EQ(ih::ram16(0xFF0002), u16(frame));
  }
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(m68k_interp_coverage_has(0x680));
  // TearDown does not clear this variable, so the test clears it itself.
  unsetenv("QUARVEL_COSIM_WAITVBL_PC");
}

TEST_F(ForceInterp, HaltParksTheGameAfterOneMessage) {
  load(0x400);
  testing::internal::CaptureStderr();
  ih::start_fiber(nullptr);
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  // The second tick returns 1 after the park; only one HALT line may follow, so a parked game does
  // not report again.
  ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string halt =
      "[FORCE_INTERP] HALT st=1 at PC=$000408 op=$4E7A \xE2\x80\x94 parking (illegal opcode: "
      "MOVEC, which the 68000 does not have)\n";
  const size_t at = err.find(halt);
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_EQ(err.find("HALT", at + halt.size()), std::string::npos);  // once only
  EXPECT_EQ(g_sched.yield_reason, u32(kYieldParked));
  EXPECT_EQ(ih::ram32(0xFF0008), 1u);
  // PC stays on the MOVEC that caused the halt, and $FF0008 shows the fixture reached it once.
  EXPECT_EQ(g_regs.pc, 0x408u);
}

// The halt line names what stopped the run: a program counter outside ROM
// and RAM, an illegal opcode, or an instruction the interpreter does not run.
TEST_F(ForceInterp, HaltNamesItsCause) {
  struct Case {
    const char* what;
    std::vector<u16> code;  // at $000800
    const char* line;
  };
  const Case cases[] = {
      {"jump outside ROM and RAM",
       {0x4EF9, 0x0050, 0x0000},  // JMP $500000
       "HALT st=3 at PC=$500000 \xE2\x80\x94 parking (the program counter left the mapped "
       "space: $500000 is outside ROM and RAM)\n"},
      {"ILLEGAL",
       {0x4E71, 0x4AFC},
       "HALT st=1 at PC=$000802 op=$4AFC \xE2\x80\x94 parking (illegal opcode: ILLEGAL)\n"},
      {"line F",
       {0xFFFF},
       "HALT st=1 at PC=$000800 op=$FFFF \xE2\x80\x94 parking (illegal opcode: line F)\n"},
      {"line A",
       {0xA123},
       "HALT st=1 at PC=$000800 op=$A123 \xE2\x80\x94 parking (illegal opcode: line A)\n"},
      {"STOP",
       {0x4E72, 0x2700},
       "HALT st=1 at PC=$000800 op=$4E72 \xE2\x80\x94 parking (STOP, which the interpreter does "
       "not run)\n"},
      {"TRAP",
       {0x4E41},
       "HALT st=1 at PC=$000800 op=$4E41 \xE2\x80\x94 parking (TRAP, which the interpreter does "
       "not run)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole test, so each case resets the floor and the machine itself.
    floor_reset();
    ih::reset_machine();
    FixtureImage img;
    img.put_blob(fixture_force_program, fixture_force_program_size);
    img.put32(4, 0x800);
    // Words go two bytes apart from $800, e.g. the ILLEGAL case puts a NOP at $800 and $4AFC at
    // $802, so its halt reports PC $802.
    for (std::size_t i = 0; i < c.code.size(); ++i) img.put16(u32(0x800 + 2 * i), c.code[i]);
    ih::load_image(img);
    testing::internal::CaptureStderr();
    ih::start_fiber(nullptr);
    ASSERT_EQ(gameplay_tick(nullptr, nullptr, nullptr), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("[FORCE_INTERP] ") + c.line), std::string::npos) << err;
    // No halt line may contain this text, whatever the cause.
    EXPECT_EQ(err.find("complete the interpreter"), std::string::npos) << err;
    EXPECT_EQ(g_sched.yield_reason, u32(kYieldParked));
  }
}

}  // namespace
