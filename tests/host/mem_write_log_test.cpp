// Runs the whole program in this process with a stand-in memory-write logger
// that refuses to arm, to show what the start-up hands it (the parsed ranges,
// the frame count and the log file beside the executable), that the refusal
// is reported with the whole specification, and that the per-frame countdown
// runs once per presented frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/services.h"
#include "runtime/common/paths.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_demo);

namespace {

struct ArmCall {
  std::vector<u32> lo, hi;
  int frames = -1;
  std::string path;
  int calls = 0;
};
ArmCall g_arm;
int g_frame_ends = 0;

int fake_arm(const u32* lo, const u32* hi, int count, int frames, const char* path) {
  ++g_arm.calls;
  g_arm.lo.assign(lo, lo + count);
  g_arm.hi.assign(hi, hi + count);
  g_arm.frames = frames;
  g_arm.path = path ? path : "";
  return 0;
}
void fake_frame_end() { ++g_frame_ends; }

TEST(MemWriteLog, StartupArmsWithTheParsedSpecAndReportsARefusal) {
  char tmpl[] = "/tmp/qvl_mwl_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  ASSERT_EQ(paths_set_exe_dir_for_test((dir + "/").c_str()), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("QUARVEL_FORCE_INTERP", "1", 1);
  FixtureImage img;
  img.put_blob(fixture_host_demo, fixture_host_demo_size);
  ASSERT_TRUE(img.save(dir + "/rom.bin"));

  g_host_services.mem_write_log_arm = fake_arm;
  g_host_services.mem_write_log_frame_end = fake_frame_end;

  const std::string spec = "0xFF0010-0xFF001F,0x200001,010@25";
  const std::string rom = dir + "/rom.bin";
  std::vector<std::string> args = {"quarvel", "--max-frames", "6", "--mem-write-log", spec, rom};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  const int status = host_main(int(args.size()), argv.data());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0) << err;

  EXPECT_EQ(g_arm.calls, 1);
  EXPECT_EQ(g_arm.lo, (std::vector<u32>{0xFF0010, 0x200001, 8}));
  EXPECT_EQ(g_arm.hi, (std::vector<u32>{0xFF001F, 0x200001, 8}));
  EXPECT_EQ(g_arm.frames, 25);
  EXPECT_EQ(g_arm.path, dir + "/mem_write_log_native.log");
  EXPECT_NE(err.find("[MEM-WRITE-LOG] failed to arm (spec=" + spec + ")\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("not available in this build (spec="), std::string::npos) << err;
  EXPECT_EQ(g_frame_ends, 6);

  g_host_services = HostServices{};
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
