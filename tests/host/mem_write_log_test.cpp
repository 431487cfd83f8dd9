// Runs the whole program in this process with a stand-in memory-write logger
// that refuses to arm, to show what the start-up hands it (the parsed ranges,
// the frame count and the log file beside the executable), that the refusal
// is reported with the whole range text, and that the per-frame countdown
// runs once per presented frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/services.h"
#include "runtime/common/paths.h"
#include "runtime/common/run_outputs.h"
#include "tests/host/support/in_process_runner.h"

namespace {

struct ArmCall {
  std::vector<u32> lo, hi;
  int frames = -1;
  std::string path;
  int calls = 0;
};
ArmCall g_arm;
int g_frame_ends = 0;

int fake_arm(const u32* lo, const u32* hi, int count, int frames, RunOutput* out) {
  ++g_arm.calls;
  g_arm.lo.assign(lo, lo + count);
  g_arm.hi.assign(hi, hi + count);
  g_arm.frames = frames;
  g_arm.path = out ? out->path : "";
  return 0;
}
void fake_frame_end() { ++g_frame_ends; }

TEST(MemWriteLog, StartupArmsWithTheParsedSpecAndReportsARefusal) {
  const InProcessRunnerDir dir("qvl_mwl");
  ASSERT_TRUE(dir.ready());

  g_host_services.mem_write_log_arm = fake_arm;
  g_host_services.mem_write_log_frame_end = fake_frame_end;

  const std::string spec = "0xFF0010-0xFF001F,0x200001,010@25";
  const std::string rom = dir / "rom.bin";
  testing::internal::CaptureStderr();
  const int status =
      in_process_runner_main({"quarvel", "--max-frames", "6", "--mem-write-log", spec, rom});
  const std::string err = testing::internal::GetCapturedStderr();
  // The log the command line asked for is not written: the run fails.
  EXPECT_EQ(status, 3) << err;

  EXPECT_EQ(g_arm.calls, 1);
  EXPECT_EQ(g_arm.lo, (std::vector<u32>{0xFF0010, 0x200001, 8}));
  EXPECT_EQ(g_arm.hi, (std::vector<u32>{0xFF001F, 0x200001, 8}));
  EXPECT_EQ(g_arm.frames, 25);
  EXPECT_EQ(g_arm.path, dir / "mem_write_log_native.log");
  EXPECT_NE(err.find("[MEM-WRITE-LOG] failed to arm (spec=" + spec + ")\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[MEM-WRITE-LOG] the memory-write log --mem-write-log asked for was not "
                     "written whole; exit status 3\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("not available in this build (spec="), std::string::npos) << err;
  EXPECT_EQ(g_frame_ends, 6);

  g_host_services = HostServices{};
}

}  // namespace
