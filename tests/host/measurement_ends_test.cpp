// The whole program in this process, measuring, ended early by each way a
// player, a client or the system can end a run (a hangup as SIGTERM does,
// also while the command server holds the game paused): a measurement is
// read from its record, so the record is printed all the same and says the
// run is not complete; a run-time measurement cut short ends with 2, a
// benchmark with 0.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "diag/cmd_server.h"
#include "diag/frame_ring.h"
#include "host/services.h"
#include "host/services_install.h"
#include "tests/host/support/in_process_runner.h"
#include "tests/support/tcp_client.h"

namespace {

enum class End {
  Escape,
  WindowClose,
  Sigint,
  Sigterm,
  Sighup,
  ServerQuit,
  PausedSigterm,
  PausedSighup
};

struct EndCase {
  End end;
  const char* name;
  bool benchmark;  // else a run-time measurement, uncapped
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

constexpr u32 kEndAt = 6;         // the frame after which the run is ended
constexpr u32 kRequested = 2000;  // far more frames than any end takes to be seen

End g_end;
int g_port = 0;
TcpClient* g_client = nullptr;

void push_key(SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  SDL_PushEvent(&e);
}

// A script that does nothing but end the run, once, after frame kEndAt.
int script_active() { return 1; }
void script_step(u32 frame, u8 (*)(u32), u16 (*)(u32), void (*)(u32, u8), void (*)(u32, u16),
                 void (*)(u32, u32)) {
  if (frame != kEndAt) return;
  switch (g_end) {
    case End::Escape:
      push_key(SDLK_ESCAPE);
      break;
    case End::WindowClose: {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
      break;
    }
    case End::Sigint:
      raise(SIGINT);
      break;
    case End::Sigterm:
      raise(SIGTERM);
      break;
    case End::Sighup:
      raise(SIGHUP);
      break;
    case End::PausedSigterm:
    case End::PausedSighup:
      // Paused, the loop plays no frame until the signal ends the run.
      g_cmd_server.paused = true;
      raise(g_end == End::PausedSigterm ? SIGTERM : SIGHUP);
      break;
    case End::ServerQuit:
      // The server is listening already; it accepts and reads on later polls.
      if (g_client->connect_to(g_port)) g_client->send_all("{\"id\":1,\"cmd\":\"quit\"}\n");
      break;
  }
}

class MeasurementEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(MeasurementEnds, TheRecordIsPrintedAndSaysTheRunIsNotComplete) {
  const InProcessRunnerDir dir("qvl_measure_end");
  ASSERT_TRUE(dir.ready());
  const EndCase c = GetParam();
  std::ofstream(dir / "s.txt") << "WAIT 100000\n";
  install_host_services();
  g_host_services.input_script_load = [](const char*) { return 1; };
  g_host_services.input_script_active = script_active;
  g_host_services.input_script_step = script_step;
  g_end = c.end;
  std::vector<std::string> args = {"quarvel", "--input-script", dir / "s.txt"};
  if (c.benchmark)
    args.insert(args.end(), {"--benchmark", std::to_string(kRequested)});
  else
    args.insert(args.end(),
                {"--measure-runtime", std::to_string(kRequested), "--runtime-uncapped"});
  TcpClient client;
  g_client = &client;
  if (c.end == End::ServerQuit || c.end == End::PausedSigterm || c.end == End::PausedSighup) {
    g_port = tcp_free_port();
    ASSERT_GT(g_port, 0);
    std::ofstream(dir / "debug.ini") << "\n";
    args.insert(args.end(), {"--port", std::to_string(g_port)});
  }
  args.push_back(dir / "rom.bin");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = in_process_runner_main(args);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  g_client = nullptr;
  g_host_services = HostServices{};
  cmd_server_reset();
  frame_ring_reset();

  if (!c.benchmark && status == 2 &&
      err.find("requires a working audio device") != std::string::npos)
    GTEST_SKIP() << "no audio device even with the dummy driver";
  EXPECT_EQ(status, c.benchmark ? 0 : 2) << err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      out, m,
      std::regex(
          "^QUARVELRECOMP_BENCHMARK \\{[^\n]*\"frames\":([0-9]+),[^\n]*\"requested_frames\":" +
          std::to_string(kRequested) + ",\"complete\":false,[^\n]*\\}\n$")))
      << out << err;
  const unsigned long frames = std::stoul(m.str(1));
  EXPECT_GE(frames, kEndAt);
  EXPECT_LT(frames, kRequested);
  // Said in words too, not only by the record and the status.
  EXPECT_NE(err.find("[bench] the run ended after " + m.str(1) + " of " +
                     std::to_string(kRequested) + " frames; its record is not complete\n"),
            std::string::npos)
      << err;
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, MeasurementEnds,
    ::testing::Values(EndCase{End::Escape, "BenchmarkEscape", true},
                      EndCase{End::WindowClose, "BenchmarkWindowClose", true},
                      EndCase{End::Sigint, "BenchmarkSigint", true},
                      EndCase{End::Sigterm, "BenchmarkSigterm", true},
                      EndCase{End::Sighup, "BenchmarkSighup", true},
                      EndCase{End::PausedSigterm, "BenchmarkPausedSigterm", true},
                      EndCase{End::PausedSighup, "BenchmarkPausedSighup", true},
                      EndCase{End::ServerQuit, "BenchmarkServerQuit", true},
                      EndCase{End::Escape, "RuntimeEscape", false},
                      EndCase{End::WindowClose, "RuntimeWindowClose", false},
                      EndCase{End::Sigint, "RuntimeSigint", false},
                      EndCase{End::Sigterm, "RuntimeSigterm", false},
                      EndCase{End::Sighup, "RuntimeSighup", false},
                      EndCase{End::PausedSighup, "RuntimePausedSighup", false},
                      EndCase{End::ServerQuit, "RuntimeServerQuit", false}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

}  // namespace
