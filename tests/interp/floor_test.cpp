// The Tier-3 floor: capsules for dispatch misses, their evidence, the
// classification of misses it does not cover, work-RAM code and stubs.
#include "runtime/interp/floor.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "runtime/common/paths.h"
#include "runtime/engine/dispatch.h"
#include "runtime/interp/evidence.h"
#include "tests/interp/interp_harness.h"
#include "tests/support/text_files.h"
#include "tests/support/exe_dir.h"

QVL_FIXTURE_BLOB(floor_routines);

namespace {

int native_calls = 0;
u32 native_d0_after = 0;
u32 native_a7_after = 0;
void r_noop() { ++native_calls; }
void r_1234() { ++native_calls; }
// A generated routine that calls $001000 through a register, as JSR (A0)
// does: push the return address, call by address, then pop it.
void r_caller() {
  ++native_calls;
  m68k_push_return(0x000F10);
  const u32 slot = g_regs.a[7];
  call_by_address(0x001000);
  native_d0_after = g_regs.d[0];
  native_a7_after = g_regs.a[7];
  if (g_regs.a[7] == slot) g_regs.a[7] += 4;
}

const DispatchEntry kTable[] = {
    {0x000200, 0, &r_noop},   {0x000F00, 0, &r_noop},   {0x001234, 0, &r_1234},
    {0x002000, 0, &r_noop},   {0x003000, 0, &r_caller}, {0, 0, nullptr},
};

using text_files::read_file;

class Floor : public ::testing::Test {
 protected:
  void SetUp() override {
    ih::reset_machine();
    FixtureImage img;
    img.put_blob(fixture_floor_routines, fixture_floor_routines_size);
    ih::load_image(img);
    spec_ = kGameSpec;
    g_spec = &spec_;
    dispatch_install_table(kTable, 5);
    unsetenv("QUARVEL_FLOOR");
    floor_reset();
    evidence_reset();
    testing::internal::CaptureStderr();
    evidence_init("DRAVO", "Dravo", g_rom.bytes, 0x100000);
    testing::internal::GetCapturedStderr();
    g_sched.frame_count = 5;
    g_regs.a[7] = ih::kStackTop;
    ih::set_ram32(ih::kStackTop, ih::kReturnAddress);
    native_calls = 0;
  }
  void TearDown() override {
    unsetenv("QUARVEL_FLOOR");
    floor_reset();
    evidence_reset();
    dispatch_install_table(nullptr, 0);
    g_spec = &kGameSpec;
  }
  std::string miss(u32 address) {
    testing::internal::CaptureStderr();
    floor_handle_miss(address);
    return testing::internal::GetCapturedStderr();
  }
  test_dirs::ExeDir dir_{"qvl_floor"};
  GameSpec spec_;
};

TEST_F(Floor, CompleteRoutineRunsAsACapsuleAndRecordsItsSubtree) {
  g_regs.d[5] = 0x55;
  const std::string err = miss(0x001000);
  EXPECT_EQ(err, "[FLOOR] ENABLED by game spec default\n");
  EXPECT_EQ(ih::ram32(0xFF0010), 8u);
  EXPECT_EQ(g_regs.d[0], 8u);               // effects stand
  EXPECT_EQ(g_regs.a[7], ih::kStackTop);    // still on the return address
  EXPECT_EQ(g_regs.d[5], 0x55u);
  EXPECT_EQ(g_sched.floor_in_capsule, 0u);
  ASSERT_EQ(evidence_count(kEvidenceFloorCoverage), 4);
  EXPECT_STREQ(evidence_note(kEvidenceFloorCoverage, 0x1000), "session 1 frame 5");
  EXPECT_STREQ(evidence_note(kEvidenceFloorCoverage, 0x1040),
               "session 1 frame 5 floor_entry $001000");
  EXPECT_TRUE(evidence_has(kEvidenceFloorCoverage, 0x1060));
  EXPECT_TRUE(evidence_has(kEvidenceFloorCoverage, 0x1080));
  // The file was rewritten at once, entries in the order they were met.
  const std::string file = read_file(dir_ / "floor_coverage.toml");
  const size_t a = file.find("  0x001000, # session 1 frame 5\n");
  const size_t b = file.find("  0x001040, # session 1 frame 5 floor_entry $001000\n");
  const size_t c = file.find("  0x001080, # session 1 frame 5 floor_entry $001000\n");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_NE(file.find("# entries:        4\n"), std::string::npos);
  // A second miss runs the capsule again and adds nothing.
  ih::set_ram32(0xFF0010, 0);
  EXPECT_EQ(miss(0x001000), "");
  EXPECT_EQ(ih::ram32(0xFF0010), 8u);
  EXPECT_EQ(evidence_count(kEvidenceFloorCoverage), 4);
  EXPECT_EQ(floor_call_count(), 2u);
  EXPECT_EQ(unique_miss_count(), 0u);
}

TEST_F(Floor, CapsuleReturnsToTheNativeCaller) {
  g_regs.a[7] = 0xFFFE00;
  call_by_address(0x003000);
  EXPECT_EQ(native_calls, 1);
  EXPECT_EQ(native_d0_after, 8u);
  EXPECT_EQ(native_a7_after, 0xFFFDFCu);  // the capsule left A7 on the pushed return
  EXPECT_EQ(g_regs.a[7], 0xFFFE00u);
}

TEST_F(Floor, CapsuleThatReturnsElsewhereIsUndoneAndBlacklisted) {
  ih::set_ram32(ih::kStackTop + 4, 0x000DEF);
  g_regs.d[0] = 0x1111;
  const std::string err = miss(0x001200);
  EXPECT_NE(err.find("[FLOOR][UNSAFE] miss $001200 (ran $001200): capsule exit_pc != native "
                     "loose-A7 return \xE2\x80\x94 exit_pc=$000DEF expected_ret=$00ABCE "
                     "A7=$FFFE04 frame=5 \xE2\x80\x94 declined\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(g_regs.d[0], 0x1111u);  // registers restored
  EXPECT_EQ(g_regs.a[7], ih::kStackTop);
  EXPECT_TRUE(floor_blacklisted(0x001200));
  EXPECT_EQ(floor_unsafe_count(), 1u);
  ASSERT_TRUE(evidence_has(kEvidenceFloorUnsafe, 0x1200));
  EXPECT_STREQ(evidence_note(kEvidenceFloorUnsafe, 0x1200),
               "session 1 frame 5 run_at $001200 exit_pc $000DEF expected_ret $00ABCE A7 $FFFE04 "
               "D0 $00000009 D1 $00000000 A0 $00000000 A1 $00000000 SR $0000: capsule exit_pc != "
               "native loose-A7 return");
  EXPECT_NE(read_file(dir_ / "floor_unsafe.toml").find("0x001200, # session 1"),
            std::string::npos);
  // Not covered: it is classified, here as a label inside $000F00.
  EXPECT_NE(err.find("[dispatch] interior-label miss: $001200 inside func $000000 at frame 5"),
            std::string::npos);
  EXPECT_TRUE(evidence_has(kEvidenceInteriorLabels, 0x1200));
  // The next miss gets no capsule and is not reported again.
  EXPECT_EQ(miss(0x001200), "");
  EXPECT_EQ(g_regs.d[0], 0x1111u);
}

TEST_F(Floor, CapsuleThatHaltsIsDeclined) {
  g_regs.d[1] = 0x2222;
  const std::string err = miss(0x001400);
  EXPECT_NE(err.find("[FLOOR] declined miss $001400 (ran $001400, status 1, opcode $4AFC at "
                     "$001402) \xE2\x80\x94 target not runnable code; blacklisted\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(g_regs.d[1], 0x2222u);
  EXPECT_TRUE(floor_blacklisted(0x001400));
  EXPECT_EQ(evidence_count(kEvidenceFloorCoverage), 0);
}

TEST_F(Floor, OddReturnAddressIsNeverASuccess) {
  ih::set_ram32(ih::kStackTop, 0x00ABCD);
  const std::string err = miss(0x001000);
  EXPECT_NE(err.find("[FLOOR][UNSAFE] miss $001000"), std::string::npos);
  EXPECT_EQ(g_regs.d[0], 0u);
}

TEST_F(Floor, UnrunnableTargetsGetNoCapsule) {
  // Odd addresses and addresses above the ROM bound are not run.
  EXPECT_EQ(miss(0x001001).find("[FLOOR] declined"), std::string::npos);
  EXPECT_EQ(g_insn_count, 0u);
  const std::string err = miss(0x300000);  // above the 1 MiB ROM: dropped silently
  EXPECT_EQ(err, "");
  EXPECT_EQ(g_insn_count, 0u);
}

TEST_F(Floor, WithTheFloorOffMissesAreClassifiedOnce) {
  setenv("QUARVEL_FLOOR", "0", 1);
  floor_reset();
  std::string err = miss(0x001500);
  EXPECT_NE(err.find("[FLOOR] DISABLED via QUARVEL_FLOOR=0\n"), std::string::npos);
  // A BRA.W at the address makes it a true miss, not an interior label.
  EXPECT_NE(err.find("dispatch miss: $001500 (frame 5)\n"), std::string::npos) << err;
  EXPECT_STREQ(evidence_note(kEvidenceDispatchMisses, 0x1500), "session 1 frame 5 sp_ret $00ABCE");
  EXPECT_NE(read_file(dir_ / "dispatch_misses.toml").find("  0x001500, # session 1 frame 5 sp_ret $00ABCE\n"),
            std::string::npos);
  EXPECT_EQ(miss(0x001500), "");
  EXPECT_EQ(unique_miss_count(), 1u);
  // Nothing ran.
  EXPECT_EQ(ih::ram32(0xFF0010), 0u);
  err = miss(0x001600);
  EXPECT_NE(err.find("interior-label miss: $001600"), std::string::npos);
  EXPECT_TRUE(evidence_has(kEvidenceInteriorLabels, 0x1600));
  // Below the first entry: a true miss.
  err = miss(0x000100);
  EXPECT_NE(err.find("dispatch miss: $000100"), std::string::npos);
  EXPECT_EQ(unique_miss_count(), 2u);
  EXPECT_EQ(floor_call_count(), 4u);
  EXPECT_EQ(floor_last_miss(), 0x000100u);
}

TEST_F(Floor, ReportedMissListKeepsItsFirstSixtyFour) {
  setenv("QUARVEL_FLOOR", "0", 1);
  floor_reset();
  for (u32 i = 0; i < 70; ++i) miss(0x000100 + 2 * i);
  // The unique list stops at 64; the evidence set still takes every address.
  EXPECT_EQ(unique_miss_count(), 64u);
  EXPECT_EQ(evidence_count(kEvidenceDispatchMisses), 70);
  // Addresses beyond the list are reported every time; listed ones once.
  EXPECT_NE(miss(0x000100 + 2 * 69).find("dispatch miss"), std::string::npos);
  EXPECT_EQ(miss(0x000100), "");
}

TEST_F(Floor, FloorSwitchValues) {
  const struct {
    const char* value;  // nullptr: unset
    u32 spec_default;
    int on;
    const char* message;
  } cases[] = {
      {"1", 1, 1, "[FLOOR] ENABLED via QUARVEL_FLOOR=1\n"},
      {"yes", 0, 1, "[FLOOR] ENABLED via QUARVEL_FLOOR=yes\n"},
      {"Y", 0, 1, "[FLOOR] ENABLED via QUARVEL_FLOOR=Y\n"},
      {"on", 0, 1, "[FLOOR] ENABLED via QUARVEL_FLOOR=on\n"},
      {"o", 0, 1, "[FLOOR] ENABLED via QUARVEL_FLOOR=o\n"},
      {"ON", 0, 1, "[FLOOR] ENABLED via QUARVEL_FLOOR=ON\n"},
      // "of..." in any case reads as off, though its first letter is O.
      {"Off", 1, 0, "[FLOOR] DISABLED via QUARVEL_FLOOR=Off\n"},
      {"off", 1, 0, "[FLOOR] DISABLED via QUARVEL_FLOOR=off\n"},
      {"OF", 1, 0, "[FLOOR] DISABLED via QUARVEL_FLOOR=OF\n"},
      {"oF", 1, 0, "[FLOOR] DISABLED via QUARVEL_FLOOR=oF\n"},
      {"true", 1, 0, "[FLOOR] DISABLED via QUARVEL_FLOOR=true\n"},
      {"0", 1, 0, "[FLOOR] DISABLED via QUARVEL_FLOOR=0\n"},
      {"", 1, 0, "[FLOOR] DISABLED via QUARVEL_FLOOR=\n"},
      // The value is shown escaped: bytes a terminal obeys never reach it.
      {"o\x1b[31m\r\xc2\x9bz\xff", 0, 1,
       "[FLOOR] ENABLED via QUARVEL_FLOOR=o\\x1b[31m\\r\\xc2\\x9bz\\xff\n"},
      {nullptr, 1, 1, "[FLOOR] ENABLED by game spec default\n"},
      {nullptr, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      setenv("QUARVEL_FLOOR", c.value, 1);
    else
      unsetenv("QUARVEL_FLOOR");
    spec_.floor_default = c.spec_default;
    floor_reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(floor_enabled(), c.on);
    EXPECT_EQ(floor_enabled(), c.on);  // read once
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
  }
}

TEST_F(Floor, MissInWorkRamRunsTheRomCodeItsStubReaches) {
  ih::set_ram16(0xFF8000, 0x4EF9);
  ih::set_ram32(0xFF8002, 0x00001000);
  EXPECT_EQ(miss(0xFF8000), "[FLOOR] ENABLED by game spec default\n");
  EXPECT_EQ(ih::ram32(0xFF0010), 8u);
  // The work-RAM address itself is above the ROM bound: only the ROM code
  // it reached is recorded, as entered from it.
  EXPECT_FALSE(evidence_has(kEvidenceFloorCoverage, 0xFF8000));
  EXPECT_STREQ(evidence_note(kEvidenceFloorCoverage, 0x1040),
               "session 1 frame 5 floor_entry $FF8000");
}

// A capsule on the game fiber is suspended at its bus accesses like native
// code; a miss raised meanwhile (by a native handler between slices) gets no
// capsule of its own.
bool long_done = false;
void long_capsule_body() {
  g_regs.a[7] = 0xFFFE00;
  m68k_push_return(0x000F10);
  call_by_address(0x001800);
  long_done = true;
}
const DispatchEntry kFiberTable[] = {
    {0x000200, 0, &ih::fiber_reset_routine},
    {0x000F00, 0, &r_noop},
    {0x002000, 0, &r_noop},
    {0, 0, nullptr},
};

TEST_F(Floor, CapsuleSpansSlicesAndBlocksNestedCapsules) {
  be_store32(&g_rom.bytes[0], 0x00FFFE00);
  long_done = false;
  ih::start_fiber(&long_capsule_body, kFiberTable, 3);
  g_sched.frame_count = 5;
  testing::internal::CaptureStderr();
  run_slice(488);
  EXPECT_FALSE(long_done);
  EXPECT_EQ(g_sched.floor_in_capsule, 1u);
  const u32 partial = ih::ram32(0xFF0020);
  EXPECT_GT(partial, 0u);
  EXPECT_LT(partial, 300u);
  // What a native interrupt handler's call would do now.
  const M68kRegisterFile saved = g_regs;
  g_regs.a[7] = 0xFFFF00;
  g_sched.vblank_service = 1;
  floor_handle_miss(0x001000);
  g_sched.vblank_service = 0;
  g_regs = saved;
  EXPECT_EQ(ih::ram32(0xFF0010), 0u);  // it did not run
  int slices = 1;
  while (!long_done && slices < 1000) {
    run_slice(488);
    ++slices;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(long_done);
  EXPECT_GT(slices, 2);
  EXPECT_EQ(ih::ram32(0xFF0020), 300u);
  EXPECT_EQ(g_sched.floor_in_capsule, 0u);
  EXPECT_NE(err.find("[dispatch] interior-label miss: $001000"), std::string::npos) << err;
  EXPECT_TRUE(evidence_has(kEvidenceFloorCoverage, 0x1800));
  dispatch_install_table(kTable, 5);
}

TEST_F(Floor, RamStubsAreFollowedAtMostFourHops) {
  // $FF8000: JMP $001234 (abs.L)
  ih::set_ram16(0xFF8000, 0x4EF9);
  ih::set_ram32(0xFF8002, 0x00001234);
  EXPECT_EQ(ram_stub_resolve(0xFF8000), 0x001234u);
  // A call through the stub lands on the generated routine, interpreting
  // nothing.
  call_by_address(0xFF8000);
  EXPECT_EQ(native_calls, 1);
  EXPECT_EQ(g_insn_count, 0u);
  // Chain FF9000 -> FF9010 -> FF9020 -> FF9030 -> FF9040 -> FF9050.
  for (u32 i = 0; i < 5; ++i) {
    const u32 at = 0xFF9000 + 0x10 * i;
    ih::set_ram16(at, i % 2 ? 0x4EB9 : 0x4EF9);
    ih::set_ram32(at + 2, at + 0x10);
  }
  EXPECT_EQ(ram_stub_resolve(0xFF9000), 0xFF9040u);
  // JSR abs.W with a negative word reaches work RAM; a stub to itself stops.
  ih::set_ram16(0xFFA000, 0x4EB8);
  ih::set_ram16(0xFFA002, 0xA010);
  ih::set_ram16(0xFFA010, 0x4EF8);
  ih::set_ram16(0xFFA012, 0xA010);
  EXPECT_EQ(ram_stub_resolve(0xFFA000), 0xFFA010u);
  EXPECT_EQ(ram_stub_resolve(0x001000), 0x001000u);  // not work RAM: unchanged
}

TEST_F(Floor, WorkRamCodeRunsInTheInterpreter) {
  // MOVEQ #5,D0 / RTS at $FF8100.
  ih::set_ram16(0xFF8100, 0x7005);
  ih::set_ram16(0xFF8102, 0x4E75);
  EXPECT_EQ(dispatch_ram_code(0xFF8100), 1);
  EXPECT_EQ(g_regs.d[0], 5u);
  EXPECT_EQ(dispatch_ram_code(0x001000), 0);  // not work RAM
  // ILLEGAL at $FF8200: reported once, then silently refused.
  ih::set_ram16(0xFF8200, 0x4AFC);
  testing::internal::CaptureStderr();
  EXPECT_EQ(dispatch_ram_code(0xFF8200), 0);
  EXPECT_EQ(dispatch_ram_code(0xFF8200), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[dispatch][RAM] unrunnable RAM code $FF8200 status=1 words=4AFC 0000 0000 0000 "
            "bad_pc=$FF8200 bad_op=$4AFC\n");
}

}  // namespace
