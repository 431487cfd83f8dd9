// The memory-write log, the FM trace and the dump entries: arming and its
// refusals, the file's header lines, the line format with the stack context,
// the per-frame countdowns and their messages.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diag/fm_trace.h"
#include "diag/mem_write_log.h"
#include "diag/trace_stubs.h"
#include "tests/bus/bus_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string l; std::getline(ss, l);) out.push_back(l);
  return out;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class TraceLogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);  // the command forms write here
    bus_test_reset();
    budget_yield_count = 0;
  }
  void TearDown() override {
    testing::internal::CaptureStderr();
    if (log_file()) mem_write_log_stop();
    if (g_fm_trace.file) fm_trace_stop();
    testing::internal::GetCapturedStderr();
    g_mem_write_log = MemWriteLog{};
    run_outputs_clear();
    g_fm_trace = FmTrace{};
    bus_set_write_observer(nullptr);
    EXPECT_EQ(chdir(old_cwd_), 0);
  }
  // Arms from the command line with path log.txt; the message in *err.
  int arm(std::vector<u32> lo, std::vector<u32> hi, int frames, std::string* err = nullptr) {
    testing::internal::CaptureStderr();
    const int ok =
        mem_write_log_arm(lo.data(), hi.data(), int(lo.size()), frames, asked(log_path()));
    const std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    return ok;
  }
  std::string log_path() const { return dir_ / "log.txt"; }
  // The log the command line asks for at path, as the run records it.
  static RunOutput* asked(const std::string& path) {
    run_outputs_clear();
    return run_output_ask(kOutputMemWriteLog, path.c_str());
  }
  // The running log's open file, if any.
  static std::FILE* log_file() {
    return g_mem_write_log.out ? g_mem_write_log.out->stream : nullptr;
  }
  // Ends n presented frames; their messages.
  std::string frame_ends(int n) {
    testing::internal::CaptureStderr();
    for (int i = 0; i < n; ++i) {
      mem_write_log_frame_end();
      fm_trace_frame_end();
    }
    return testing::internal::GetCapturedStderr();
  }
  test_dirs::TempDir dir_{"qvl_tracelogs"};
  char old_cwd_[512];
};

constexpr const char* kHeader =
    "# wall_frame internal_frame game_mode address value a7 ret0 ret1 ret2 ret3 target_cycle yield";

TEST_F(TraceLogs, ArmingFromTheCommandLine) {
  std::string err;
  ASSERT_EQ(arm({0xFF9D24, 0x12FF0010, 0x200}, {0xFF9D22, 0xFF0010, 0x3FF}, 10, &err), 1);
  EXPECT_EQ(err, "[MEM-WRITE-LOG] Started (CLI): " + log_path() + " (3 addrs, 10 frames)\n");
  EXPECT_TRUE(g_mem_write_log.active);
  EXPECT_EQ(g_bus_write_observer, &mem_write_log_write_line);
  // Reversed ranges are swapped; addresses keep 24 bits.
  EXPECT_EQ(g_mem_write_log.range_lo[0], 0xFF9D22u);
  EXPECT_EQ(g_mem_write_log.range_hi[0], 0xFF9D24u);
  // A log with a limit of 10 covers exactly ten presented frames.
  EXPECT_EQ(frame_ends(9), "");
  EXPECT_EQ(frame_ends(1), "[MEM-WRITE-LOG] Captured 10 frames\n");
  EXPECT_FALSE(g_mem_write_log.active);
  EXPECT_EQ(log_file(), nullptr);
  EXPECT_EQ(g_bus_write_observer, nullptr);
  EXPECT_EQ(frame_ends(5), "");
  EXPECT_EQ(read_file(log_path()),
            std::string(kHeader) + "\n# watching: 0xFF9D22-0xFF9D24 0xFF0010 0x000200-0x0003FF\n");

  // No frame count: no limit.
  ASSERT_EQ(arm({0xFF9D22}, {0xFF9D22}, 0, &err), 1);
  EXPECT_EQ(err, "[MEM-WRITE-LOG] Started (CLI): " + log_path() + " (1 addrs, 0 frames)\n");
  EXPECT_EQ(frame_ends(1000), "");
  EXPECT_TRUE(g_mem_write_log.active);
  EXPECT_EQ(g_mem_write_log.frames_logged, 1000);
}

TEST_F(TraceLogs, ArmingRefusals) {
  std::vector<u32> many(33, 0xFF0000);
  std::string err;
  EXPECT_EQ(arm({}, {}, 5, &err), 0);
  EXPECT_EQ(arm(many, many, 5, &err), 0);
  EXPECT_EQ(err, "");
  EXPECT_FALSE(exists(log_path()));
  many.resize(32);
  EXPECT_EQ(arm(many, many, 5), 1);

  // A bad count changes nothing, even while a log runs.
  EXPECT_EQ(arm({}, {}, 5), 0);
  EXPECT_TRUE(g_mem_write_log.active);
  EXPECT_EQ(g_mem_write_log.range_count, 32);

  // A file that cannot be created stops the running log, and says why.
  testing::internal::CaptureStderr();
  const u32 a = 0xFF0000;
  const std::string missing = dir_ / "no/such/dir/log.txt";
  EXPECT_EQ(mem_write_log_arm(&a, &a, 1, 5, asked(missing)), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[MEM-WRITE-LOG] cannot open " + missing + ": " + std::strerror(ENOENT) + "\n");
  EXPECT_FALSE(g_mem_write_log.active);
  EXPECT_EQ(log_file(), nullptr);
  EXPECT_EQ(g_bus_write_observer, nullptr);
}

// A frame's lines the file does not take (past a file size limit here) are
// said in one line, and the log stops there: no more lines, no more
// failures said, the observer gone, the log the run asked for lost.
TEST_F(TraceLogs, ALogCutByAFailedWriteStops) {
  std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(arm({0xFF0040}, {0xFF0040}, 0), 1);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit lim = saved;
  lim.rlim_cur = read_file(log_path()).size();  // the header, and nothing more
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  g_regs.a[7] = 0xFFFE00;
  mem_write_log_write_line(0xFF0040, 0x11, 10);
  const std::string first = frame_ends(1);
  mem_write_log_write_line(0xFF0040, 0x22, 20);
  const std::string later = frame_ends(3);
  setrlimit(RLIMIT_FSIZE, &saved);
  // The system's reason, or that the write that failed came earlier (the
  // capture of standard error flushes every stream first).
  const std::string said = "[MEM-WRITE-LOG] failed to write " + log_path() + ": ";
  EXPECT_TRUE(first == said + std::strerror(EFBIG) + "\n" ||
              first == said + "an earlier write failed\n")
      << first;
  EXPECT_EQ(later, "");
  EXPECT_FALSE(g_mem_write_log.active);
  EXPECT_EQ(g_bus_write_observer, nullptr);
  EXPECT_TRUE(run_outputs_lost(&kOutputMemWriteLog));
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_outputs_finish(0), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[MEM-WRITE-LOG] the memory-write log --mem-write-log asked for was not written "
            "whole; exit status 3\n");
}

TEST_F(TraceLogs, CommandFormAndStop) {
  const u32 addrs[] = {0x12FF9D22, 0xFF0001};
  testing::internal::CaptureStderr();
  ASSERT_EQ(mem_write_log_arm_addresses(addrs, 2, 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MEM-WRITE-LOG] Started: mem_write_log_native.log (2 addrs, 600 frames)\n");
  EXPECT_EQ(g_mem_write_log.frame_limit, 600);
  EXPECT_EQ(frame_ends(3), "");
  g_regs.a[7] = 0xFFFE00;
  mem_write_log_write_line(0xFF0001, 0x5A, 77);
  testing::internal::CaptureStderr();
  mem_write_log_stop();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MEM-WRITE-LOG] Stopped (3 frames)\n");
  EXPECT_EQ(g_bus_write_observer, nullptr);
  // In the current directory, by its bare name.
  const std::vector<std::string> lines = lines_of(read_file(dir_ / "mem_write_log_native.log"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], kHeader);
  EXPECT_EQ(lines[1], "# watching: 0xFF9D22 0xFF0001");
  EXPECT_EQ(lines[2], "3 0 0 0xFF0001 0x5A 0xFFFE00 0x000000 0x000000 0x000000 0x000000 77 0 ");

  // Arming by command replaces a command-line log; more than 32 addresses
  // keep the first 32.
  ASSERT_EQ(arm({0x100}, {0x200}, 0), 1);
  std::vector<u32> many(40);
  for (u32 i = 0; i < 40; ++i) many[i] = 0xFF0000 + i;
  testing::internal::CaptureStderr();
  ASSERT_EQ(mem_write_log_arm_addresses(many.data(), 40, 7), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MEM-WRITE-LOG] Started: mem_write_log_native.log (32 addrs, 7 frames)\n");
  EXPECT_EQ(g_mem_write_log.range_count, 32);
  EXPECT_EQ(g_mem_write_log.range_hi[31], 0xFF001Fu);
  EXPECT_EQ(mem_write_log_arm_addresses(many.data(), 0, 7), 0);
}

// A running log can be read: its header is in the file as soon as it
// starts, and a presented frame's lines by the end of that frame. (Nothing
// here captures standard error while the log runs: taking the captured text
// flushes every open stream, the log's too.)
TEST_F(TraceLogs, ARunningLogCanBeReadFrameByFrame) {
  struct Case {
    const char* what;
    bool command_form;
  };
  for (const Case& c : {Case{"command line", false}, Case{"command server", true}}) {
    const std::string path = c.command_form ? dir_ / "mem_write_log_native.log" : log_path();
    const u32 at = 0xFF0040;
    if (c.command_form)
      ASSERT_EQ(mem_write_log_arm_addresses(&at, 1, 0), 1) << c.what;
    else
      ASSERT_EQ(mem_write_log_arm(&at, &at, 1, 0, asked(path)), 1) << c.what;
    EXPECT_EQ(read_file(path), std::string(kHeader) + "\n# watching: 0xFF0040\n") << c.what;
    g_regs.a[7] = 0xFFFE00;
    mem_write_log_write_line(0xFF0040, 0x11, 10);
    mem_write_log_write_line(0xFF0040, 0x22, 20);
    mem_write_log_frame_end();
    std::vector<std::string> lines = lines_of(read_file(path));
    ASSERT_EQ(lines.size(), 4u) << c.what;
    EXPECT_EQ(lines[2].substr(0, 18), "0 0 0 0xFF0040 0x1") << c.what;
    EXPECT_EQ(lines[3].substr(0, 18), "0 0 0 0xFF0040 0x2") << c.what;
    // The next frame's line follows at that frame's end.
    mem_write_log_write_line(0xFF0040, 0x33, 30);
    mem_write_log_frame_end();
    lines = lines_of(read_file(path));
    ASSERT_EQ(lines.size(), 5u) << c.what;
    EXPECT_EQ(lines[4].substr(0, 18), "1 0 0 0xFF0040 0x3") << c.what;
    EXPECT_TRUE(g_mem_write_log.active) << c.what;
    mem_write_log_stop();
  }
}

TEST_F(TraceLogs, LineFormatAndStackContext) {
  ASSERT_EQ(arm({0xFF0100, 0xFF0102, 0x000010}, {0xFF0103, 0xFF0102, 0x000010}, 0), 1);
  // The game's frame counter and mode bytes are read at $FF0000.
  g_work_ram.bytes[0] = 0x12;
  g_work_ram.bytes[1] = 0x34;
  g_work_ram.bytes[2] = 0x56;
  g_work_ram.bytes[3] = 0x78;
  // Four longs on the stack at $FFFFF8: the third and fourth wrap to $FF0000.
  const u8 stack[8] = {0xAA, 0x00, 0x02, 0x28, 0x00, 0x12, 0x34, 0x56};
  std::memcpy(&g_work_ram.bytes[0xFFF8], stack, 8);
  g_regs.a[7] = 0xAAFFFFF8;
  budget_yield_count = 123456789012ull;
  mem_write_log_write_line(0xFF0102, 0x9C, 4000);   // in two ranges: one line
  mem_write_log_write_line(0x12FF0101, 0x01, 4001);  // high bits dropped
  mem_write_log_write_line(0xFF0104, 0x02, 4002);   // outside every range
  mem_write_log_write_line(0x000010, 0x03, 4003);
  EXPECT_EQ(frame_ends(2), "");
  mem_write_log_write_line(0x00FF0100, 0xFF, 0);
  fflush(log_file());
  const std::vector<std::string> lines = lines_of(read_file(log_path()));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "0 305419896 18 0xFF0102 0x9C 0xFFFFF8 0x000228 0x123456 0x345678 0x000000 4000 123456789012 ");
  EXPECT_EQ(lines[3], "0 305419896 18 0xFF0101 0x01 0xFFFFF8 0x000228 0x123456 0x345678 0x000000 4001 123456789012 ");
  EXPECT_EQ(lines[4], "0 305419896 18 0x000010 0x03 0xFFFFF8 0x000228 0x123456 0x345678 0x000000 4003 123456789012 ");
  EXPECT_EQ(lines[5], "2 305419896 18 0xFF0100 0xFF 0xFFFFF8 0x000228 0x123456 0x345678 0x000000 0 123456789012 ");
}

// Through the 68000 write path: one call per byte, in ascending order.
TEST_F(TraceLogs, WritesThroughTheBus) {
  ASSERT_EQ(arm({0xFF0102, 0xFF0110, 0xFF01FC}, {0xFF0102, 0xFF0111, 0xFF01FF}, 0), 1);
  g_regs.a[7] = 0xFF0200;
  m68k_write32(0xFF0100, 0x11223344);  // only its third byte is watched
  m68k_write16(0xFF0110, 0xBEEF);      // two lines, high byte first
  m68k_write8(0xFF0120, 0x77);         // not watched
  m68k_push_return(0x00012345);        // the push's first byte is always 0
  fflush(log_file());
  std::vector<std::string> lines = lines_of(read_file(log_path()));
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[2].substr(6, 22), "0xFF0102 0x33 0xFF0200");
  EXPECT_EQ(lines[3].substr(6, 22), "0xFF0110 0xBE 0xFF0200");
  EXPECT_EQ(lines[4].substr(6, 22), "0xFF0111 0xEF 0xFF0200");
  EXPECT_EQ(lines[5].substr(6, 22), "0xFF01FC 0x00 0xFF01FC");
  EXPECT_EQ(lines[6].substr(6, 22), "0xFF01FD 0x01 0xFF01FC");
  EXPECT_EQ(lines[7].substr(6, 22), "0xFF01FE 0x23 0xFF01FC");
  EXPECT_EQ(lines[8].substr(6, 22), "0xFF01FF 0x45 0xFF01FC");
}

TEST_F(TraceLogs, FmTraceHoldsItsHeaderOnly) {
  testing::internal::CaptureStderr();
  ASSERT_EQ(fm_trace_arm(0, 77), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[FM-TRACE] Started: fm_trace_native.log (300 frames)\n");
  EXPECT_EQ(g_fm_write_observer, &fm_trace_write_line);
  EXPECT_EQ(g_fm_trace.start_frame, 77u);
  EXPECT_EQ(frame_ends(299), "");
  EXPECT_EQ(frame_ends(1), "[FM-TRACE] Captured 300 frames\n");
  EXPECT_EQ(g_fm_write_observer, nullptr);
  EXPECT_EQ(read_file(dir_ / "fm_trace_native.log"),
            "# frame master_cycle address value a7 ret0 ret1 ret2 ret3\n");

  // Re-arming truncates; the line writer filters nothing; off reports.
  testing::internal::CaptureStderr();
  ASSERT_EQ(fm_trace_arm(5, 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[FM-TRACE] Started: fm_trace_native.log (5 frames)\n");
  frame_ends(2);
  g_regs.a[7] = 0x00FFFF00;
  g_work_ram.bytes[0xFF01] = 0x01;
  fm_trace_write_line(0x1234567, 0xF0, 895000);
  testing::internal::CaptureStderr();
  fm_trace_stop();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[FM-TRACE] Stopped (2 frames)\n");
  EXPECT_EQ(read_file(dir_ / "fm_trace_native.log"),
            "# frame master_cycle address value a7 ret0 ret1 ret2 ret3\n"
            "2 895000 0x1234567 0xF0 0xFFFF00 0x010000 0x000000 0x000000 0x000000\n");
  fm_trace_write_line(1, 2, 3);  // stopped: nothing
  EXPECT_EQ(lines_of(read_file(dir_ / "fm_trace_native.log")).size(), 2u);

  // A name that is not a regular file is refused in one line and leaves the
  // trace stopped.
  ASSERT_EQ(std::remove("fm_trace_native.log"), 0);
  ASSERT_EQ(mkdir("fm_trace_native.log", 0755), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(fm_trace_arm(5, 0), 0);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "[FM-TRACE] refusing to write fm_trace_native.log: it is a directory, not a regular file\n");
  EXPECT_FALSE(g_fm_trace.active);
  EXPECT_EQ(g_fm_trace.file, nullptr);
  EXPECT_EQ(g_fm_write_observer, nullptr);

  // A file the system will not create (the working folder is gone) is
  // named with the system's reason.
  ASSERT_EQ(mkdir("gone", 0755), 0);
  ASSERT_EQ(chdir("gone"), 0);
  ASSERT_EQ(rmdir((dir_ / "gone").c_str()), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(fm_trace_arm(5, 0), 0);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      std::string("[FM-TRACE] cannot open fm_trace_native.log: ") + std::strerror(ENOENT) + "\n");
  EXPECT_FALSE(g_fm_trace.active);
}

TEST_F(TraceLogs, DumpEntriesAnswerAndWriteNothing) {
  testing::internal::CaptureStderr();
  // Each says it wrote nothing, so that no one is told a file is there.
  EXPECT_STREQ(chip_ring_dump("chip_ring.txt"), "trace not compiled in");
  EXPECT_STREQ(snd_ring_dump("snd_ring.txt"), "trace not compiled in");
  EXPECT_STREQ(z80_ram_dump("z80_ram.bin"), "trace not compiled in");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[CHIP] trace not compiled in (build with QVL_DEV_TRACE=ON)\n"
            "[SND] trace not compiled in (build with QVL_DEV_TRACE=ON)\n"
            "[SND] z80 dump not compiled in (build with QVL_DEV_TRACE=ON)\n");
  EXPECT_FALSE(exists("chip_ring.txt"));
  EXPECT_FALSE(exists("snd_ring.txt"));
  EXPECT_FALSE(exists("z80_ram.bin"));
}

}  // namespace
