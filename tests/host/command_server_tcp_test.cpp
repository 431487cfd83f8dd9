// The whole program on the demo cartridge with the real command server: a
// client thread drives it over TCP while the frame loop runs on this thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "diag/cmd_server.h"
#include "diag/frame_ring.h"
#include "host/input.h"
#include "host/services.h"
#include "host/services_install.h"
#include "tests/host/support/in_process_runner.h"
#include "tests/support/json_check.h"
#include "tests/support/tcp_client.h"

namespace {

// Reads the number after the eight-character key "frame": in a reply, or gives 0 when the key is
// absent; for example, {"id":1,"ok":true,"frame":42} gives 42.
unsigned frame_of(const std::string& ping) {
  const size_t p = ping.find("\"frame\":");
  return p == std::string::npos ? 0 : unsigned(std::strtoul(ping.c_str() + p + 8, nullptr, 10));
}

// Replies are stored in the order they arrive, so each assertion below finds its reply by index:
// indices 0 to 12 hold ids 1 to 9 and 12 to 15, 13 and 14 hold ids 10 and 11, and 15 holds the
// frame summary, for 16 in all.
TEST(CommandServerTcp, ScriptDrivesTheRunningProgram) {
  const InProcessRunnerDir dir("qvl_cmd_tcp");
  ASSERT_TRUE(dir.ready());
  const int port = tcp_free_port();
  ASSERT_GT(port, 0);
  std::ofstream(dir / "debug.ini") << "port = 1\n";  // the option wins
  install_host_services();

  std::vector<std::string> replies;
  std::atomic<bool> done{false};
  // The thread fills replies without a lock, and this thread reads them only after join.
  std::thread client([&] {
    TcpClient c;
    // The thread may start before the server listens, so it retries every 1 ms for about 20
    // seconds before asking anything.
    for (int i = 0; i < 20000 && !c.connect_to(port); ++i) usleep(1000);
    auto keep = [&](const std::string& r) {
      replies.push_back(r);
      return r;
    };
    const std::string p1 = keep(c.ask(1, "\"cmd\":\"ping\""));
    keep(c.ask(2, "\"cmd\":\"read_memory\",\"addr\":\"FF0000\",\"size\":4"));
    keep(c.ask(3, "\"cmd\":\"run_frames\",\"count\":3"));
    const std::string p2 = keep(c.ask(4, "\"cmd\":\"ping\""));
    // Asks for the frame that the second ping reported, with every part included; replies[4] is
    // checked against its memory sizes at the end.
    keep(c.ask(5, "\"cmd\":\"get_frame\",\"frame\":" + std::to_string(frame_of(p2)) +
                      ",\"include\":\"all\""));
    keep(c.ask(6, "\"cmd\":\"set_input\",\"keys\":\"80\""));
    keep(c.ask(7, "\"cmd\":\"write_memory\",\"addr\":\"FF8000\",\"hex\":\"C0FFEE\""));
    // Reads back the three bytes just written at FF8000, so the expected hex is C0FFEE at 0x8000.
    keep(c.ask(8, "\"cmd\":\"read_ram\",\"addr\":\"8000\",\"size\":3"));
    keep(c.ask(9, "\"cmd\":\"watch\",\"addr\":\"FF0003\""));
    keep(c.ask(12, "\"cmd\":\"save_state\",\"path\":\"tcp.bin\""));
    keep(c.ask(13, "\"cmd\":\"load_state\",\"path\":\"tcp.bin\""));
    // A failed load answers with ok false and leaves the connection open for the next request.
    keep(c.ask(14, "\"cmd\":\"load_state\",\"path\":\"missing.bin\""));
    keep(c.ask(15, "\"cmd\":\"screenshot\""));
    // A flood from a second connection that never reads: the first client is
    // served again only after it leaves, so it goes first.
    c.close_now();
    TcpClient flood;
    for (int i = 0; i < 20000 && !flood.connect_to(port); ++i) usleep(1000);
    std::string burst;
    // These are 100 requests for a full frame each, whose replies the flood client never reads.
    for (int i = 0; i < 100; ++i)
      burst += "{\"id\":50,\"cmd\":\"get_frame\",\"frame\":" + std::to_string(frame_of(p2)) +
               ",\"include\":\"all\"}\n";
    // Sends the burst up to three times, 20 ms apart, and stops at the first send that fails.
    for (int k = 0; k < 3 && flood.send_all(burst); ++k) usleep(20000);
    TcpClient last;
    bool connected = false;
    for (int i = 0; i < 20000 && !connected; ++i)
      connected = last.connect_to(port) || (usleep(1000), false);
    // Served only once the flooding client is gone.
    const std::string p3 = keep(last.ask(10, "\"cmd\":\"ping\""));
    keep(last.ask(11, "\"cmd\":\"quit\""));
    // The frame numbers of the three pings go in as a plain line, not JSON, which becomes
    // replies[15].
    replies.push_back(std::to_string(frame_of(p1)) + " " + std::to_string(frame_of(p2)) + " " +
                      std::to_string(frame_of(p3)));
    done = true;
  });

  // The 200000-frame cap only bounds the run; the quit with id 11 is meant to end it with 0.
  const int rc = in_process_runner_main({"quarvel", "--turbo", "--max-frames", "200000", "--port",
                                         std::to_string(port), dir / "rom.bin"});
  client.join();
  EXPECT_EQ(rc, 0);
  // This is false when the client thread stopped before sending its quit and frame summary.
  ASSERT_TRUE(done);
  ASSERT_EQ(replies.size(), 16u);
  EXPECT_EQ(replies[0].rfind("{\"id\":1,\"ok\":true,\"frame\":", 0), 0u) << replies[0];
  EXPECT_EQ(
      replies[1].rfind("{\"id\":2,\"ok\":true,\"addr\":\"0xFF0000\",\"size\":4,\"hex\":\"", 0), 0u)
      << replies[1];
  EXPECT_EQ(replies[2], "{\"id\":3,\"ok\":true,\"frames_run\":3}");
  EXPECT_EQ(replies[4].rfind("{\"id\":5,\"ok\":true,\"frame\":", 0), 0u)
      << replies[4].substr(0, 80);
  EXPECT_EQ(replies[5], "{\"id\":6,\"ok\":true}");
  EXPECT_EQ(replies[6], "{\"id\":7,\"ok\":true,\"bytes_written\":3}");
  EXPECT_EQ(replies[7], "{\"id\":8,\"ok\":true,\"addr\":\"0x8000\",\"size\":3,\"hex\":\"C0FFEE\"}");
  EXPECT_EQ(replies[8], "{\"id\":9,\"ok\":true,\"slot\":0,\"addr\":\"0x0003\"}");
  EXPECT_EQ(replies[9], "{\"id\":12,\"ok\":true,\"cmd\":\"save_state\",\"path\":\"tcp.bin\"}");
  EXPECT_EQ(replies[10], "{\"id\":13,\"ok\":true,\"cmd\":\"load_state\",\"path\":\"tcp.bin\"}");
  EXPECT_EQ(replies[11], "{\"id\":14,\"ok\":false,\"error\":\"load_state failed\"}");
  EXPECT_EQ(replies[12],
            "{\"id\":15,\"ok\":true,\"cmd\":\"screenshot\",\"path\":\"tcp_screenshot.png\"}");
  EXPECT_EQ(replies[14], "{\"id\":11,\"ok\":true}");
  // set_input left the pad override on with Start.
  EXPECT_TRUE(g_cmd_pad_override);
  EXPECT_EQ(g_cmd_pad_mask, 0x80);
  // Clears the pad override so later tests in this process do not start with Start held.
  g_cmd_pad_override = false;
  g_cmd_pad_mask = 0;
  // The files lie beside the executable.
  EXPECT_EQ(access((dir / "tcp.bin").c_str(), F_OK), 0);
  EXPECT_EQ(access((dir / "tcp_screenshot.png").c_str(), F_OK), 0);
  // Frames went on: extra frames after the first ping, more after the flood.
  unsigned f1 = 0, f2 = 0, f3 = 0;
  ASSERT_EQ(std::sscanf(replies[15].c_str(), "%u %u %u", &f1, &f2, &f3), 3);
  // The run_frames request with a count of 3 sits between the first two pings, so at least three
  // frames separate them.
  EXPECT_GE(f2, f1 + 3);
  EXPECT_GT(f3, f2);
  // Only the first 15 replies are JSON; the frame summary is left out.
  const std::vector<std::string> json(replies.begin(), replies.begin() + 15);
  const auto verdicts = json_check_lines(json);
  ASSERT_EQ(verdicts.size(), json.size());
  for (size_t i = 0; i < json.size(); ++i)
    EXPECT_EQ(verdicts[i].rfind("ok ", 0), 0u) << i << " " << verdicts[i];
  const auto sizes = json_eval_lines(
      {replies[4]}, "[len(v['wram']), len(v['vdp']['vram']), len(v['z80']['ram'])]");
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0], "[131072, 131072, 16384]");

  // Restores the default services and clears the server and frame ring state for later tests in
  // this process.
  g_host_services = HostServices{};
  cmd_server_reset();
  frame_ring_reset();
}

}  // namespace
