// Runs the whole program in this process with the runner's own input script
// and a stand-in command server that asks for extra ticks: the script's frame
// numbers count every tick run, extra ticks included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "host/services.h"
#include "host/services_install.h"
#include "tests/host/support/in_process_runner.h"

namespace {

int g_polls = 0;

void fake_start(int) {}
void fake_poll(CommandPollResult* r) {
  if (++g_polls == 2) r->run_frames = 5;
}
int fake_paused() { return 0; }
void fake_reply(int) {}
void fake_stop() {}

TEST(InputScriptExtraTicks, FrameNumbersCountExtraTicks) {
  const InProcessRunnerDir dir("qvl_scriptticks");
  ASSERT_TRUE(dir.ready());
  std::ofstream(dir / "debug.ini") << "port = 0\n";
  std::ofstream(dir / "s.txt") << "WRITE_RAM8 FF0100 1\nWAIT 3\nWRITE_RAM8 FF0100 2\nWAIT 1\nEXIT 6\n";
  install_host_services();
  g_host_services.cmd_server_start = fake_start;
  g_host_services.cmd_server_poll = fake_poll;
  g_host_services.cmd_server_paused = fake_paused;
  g_host_services.cmd_reply_frames_run = fake_reply;
  g_host_services.cmd_server_stop = fake_stop;

  testing::internal::CaptureStderr();
  const int status =
      in_process_runner_main({"quarvel", "--turbo", "--input-script", dir / "s.txt", dir / "rom.bin"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 6) << err;
  // Pass 1 runs tick 0 (frame 1); pass 2 runs tick 1 and five extra ticks,
  // so its step sees frame 7, past the WAIT's frame 4; pass 3 is frame 8.
  EXPECT_NE(err.find("[input_script] WRITE_RAM8 at frame 1 ($FF0100=$01)\n"
                     "[input_script] WRITE_RAM8 at frame 7 ($FF0100=$02)\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[input_script] EXIT 6 at frame 8\n"), std::string::npos) << err;

  g_host_services = HostServices{};
}

}  // namespace
