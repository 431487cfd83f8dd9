// Runs the whole program in this process with a stand-in command server, to
// show how the frame loop drives it: the port choice, extra ticks with their
// frame numbers, the pad override, quitting, and the stop at shutdown.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/input.h"
#include "host/services.h"
#include "runtime/common/paths.h"
#include "tests/host/support/in_process_runner.h"

namespace {

int g_port = -1;
int g_polls = 0;
int g_stops = 0;
int g_replied = -1;
std::vector<u32> g_captured;
bool g_override_seen = false;

void fake_start(int port) { g_port = port; }
void fake_poll(CommandPollResult* r) {
  ++g_polls;
  if (g_polls == 3) r->run_frames = 5;
  if (g_polls == 5) {
    r->set_input = 1;
    r->pad_mask = 0x08;
  }
  if (g_polls == 6) g_override_seen = g_cmd_pad_override && g_cmd_pad_mask == 0x08;
  if (g_polls == 7) r->release = 1;
  if (g_polls == 10) r->quit = 1;
}
int fake_paused() { return 0; }
void fake_reply(int n) { g_replied = n; }
void fake_stop() { ++g_stops; }
void fake_capture(u32 frame) { g_captured.push_back(frame); }

TEST(CommandServer, FrameLoopDrivesTheServer) {
  const InProcessRunnerDir dir("qvl_cmd");
  ASSERT_TRUE(dir.ready());
  std::ofstream(dir / "debug.ini") << "port = 0\n";  // 0 falls back to the default port

  g_host_services.cmd_server_start = fake_start;
  g_host_services.cmd_server_poll = fake_poll;
  g_host_services.cmd_server_paused = fake_paused;
  g_host_services.cmd_reply_frames_run = fake_reply;
  g_host_services.cmd_server_stop = fake_stop;
  g_host_services.frame_ring_capture = fake_capture;

  const std::string rom = dir / "rom.bin";
  EXPECT_EQ(in_process_runner_main({"quarvel", "--turbo", rom}), 0);

  EXPECT_EQ(g_port, 4382);
  EXPECT_EQ(g_polls, 10);
  EXPECT_EQ(g_replied, 5);
  EXPECT_TRUE(g_override_seen);
  EXPECT_FALSE(g_cmd_pad_override);
  EXPECT_EQ(g_stops, 1);
  // Nine passes ran; the third added five extra ticks numbered after it.
  const std::vector<u32> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  EXPECT_EQ(g_captured, expected);
  // Leaving through the server's quit still writes the battery RAM.
  EXPECT_EQ(access((dir / "rom.srm").c_str(), F_OK), 0);

  g_host_services = HostServices{};
}

// A quit from the server ends the run like any other: battery RAM that
// could not be saved on the way out fails it, and saved battery RAM does not.
TEST(CommandServer, AQuitThatLosesTheBatteryRamEndsWithThree) {
  for (const bool blocked : {true, false}) {
    SCOPED_TRACE(blocked ? "rom.srm a folder" : "rom.srm writable");
    const InProcessRunnerDir dir("qvl_cmd_srm");
    ASSERT_TRUE(dir.ready());
    const std::string srm = dir / "rom.srm";
    std::ofstream(dir / "debug.ini") << "port = 0\n";  // the server is on
    if (blocked) {
      ASSERT_EQ(mkdir(srm.c_str(), 0700), 0);
    }
    g_polls = 0;
    g_host_services.cmd_server_start = fake_start;
    g_host_services.cmd_server_poll = [](CommandPollResult* r) {
      if (++g_polls == 6) r->quit = 1;
    };
    g_host_services.cmd_server_stop = fake_stop;

    testing::internal::CaptureStderr();
    const int status = in_process_runner_main({"quarvel", "--turbo", dir / "rom.bin"});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_polls, 6) << err;  // it was the server's quit that ended the run
    EXPECT_EQ(status, blocked ? 3 : 0) << err;
    EXPECT_EQ(err.find("[SRAM] battery RAM was not saved at the end of the run; exit status 3\n") !=
                  std::string::npos,
              blocked)
        << err;
    if (blocked) {
      EXPECT_NE(err.find("[SRAM] battery RAM could not be saved to " + srm +
                         "; its latest changes are lost\n"),
                std::string::npos)
          << err;
    } else {
      EXPECT_EQ(access(srm.c_str(), F_OK), 0);
    }

    if (blocked) rmdir(srm.c_str());
    g_host_services = HostServices{};
  }
}

}  // namespace
