// The whole program on the fixture game, natively, in level 1, where a save
// asked for between two frames waits for a point the game can be resumed
// from. Every way a run ends, with such a save waiting, first lets the game
// run until the save is written; over the command server two saves in one
// packet are both written, a load after a save comes after that save's
// notice, and a quit in the same packet still gets the save written; a file
// whose stack pointer leaves no room for a call is refused through the
// server too, natively and interpreted, and the session goes on.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "diag/cmd_server.h"
#include "diag/frame_ring.h"
#include "host/input.h"
#include "host/services.h"
#include "host/services_install.h"
#include "persist/native_save.h"
#include "runtime/common/crc32.h"
#include "runtime/common/le.h"
#include "tests/host/support/in_process_runner.h"
#include "tests/support/json_check.h"
#include "tests/support/tcp_client.h"

namespace {

// Title and pre-game picture by Start, then walking right in level 1; the
// save is asked for at frame 207.
constexpr const char* kIntoLevel =
    "WAIT 29\nHOLD START\nWAIT 1\nRELEASE START\nWAIT 30\nHOLD START\nWAIT 1\nRELEASE START\n"
    "WAIT 105\nHOLD RIGHT\nWAIT 40\n";
constexpr u32 kSaveFrame = 207;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A whole save file: magic, length and checksum agree.
bool whole_save(const std::string& bytes) {
  if (bytes.size() < kNativeSaveFixedSize || bytes.compare(0, 8, std::string("QROWNS4\0", 8)) != 0)
    return false;
  const auto* b = reinterpret_cast<const u8*>(bytes.data());
  return le_load32(b + 8) == bytes.size() - 16 &&
         le_load32(b + 12) == crc32_update(0, b + 16, bytes.size() - 16);
}

size_t at(const std::string& text, const std::string& needle) { return text.find(needle); }

// "<stem><n>.bin"
std::string numbered(const char* stem, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d.bin", stem, n);
  return name;
}

// The run's directory with the fixture game in it as game.bin.
struct GameDir : InProcessRunnerDir {
  explicit GameDir(const char* prefix) : InProcessRunnerDir(prefix) {
    unsetenv("QUARVEL_FORCE_INTERP");  // natively: saves in level play wait
    std::ofstream(*this / "game.bin", std::ios::binary) << file_bytes(QVL_FIXTURE_GAME_BIN);
  }
};

enum class End { ScriptExit, MaxFrames, Escape, WindowClose, Sigint, Sigterm, ServerQuit };

struct EndCase {
  End end;
  const char* name;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// What ends the run right after the save was asked for (from inside the
// host's own call of the save, so that nothing runs in between).
End g_end;
std::atomic<TcpClient*> g_client{nullptr};

void push_key(SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  SDL_PushEvent(&e);
}

int save_then_end(const char* path) {
  const int r = native_save(path);
  switch (g_end) {
    case End::Escape: push_key(SDLK_ESCAPE); break;
    case End::WindowClose: {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
      break;
    }
    case End::Sigint: raise(SIGINT); break;
    case End::Sigterm: raise(SIGTERM); break;
    case End::ServerQuit:
      if (TcpClient* c = g_client.load()) c->send_all("{\"id\":1,\"cmd\":\"quit\"}\n");
      break;
    default: break;
  }
  return r;
}

class RunEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(RunEnds, AWaitingSaveIsWrittenBeforeTheRunEnds) {
  const GameDir dir("qvl_wait_end");
  ASSERT_TRUE(dir.ready());
  const End end = GetParam().end;
  std::string script = std::string(kIntoLevel) + "SAVE_STATE t.bin\n";
  script += end == End::ScriptExit ? "EXIT 0\n" : "WAIT 5000\n";
  std::ofstream(dir / "s.txt") << script;
  install_host_services();
  g_end = end;
  g_host_services.native_save = save_then_end;
  std::vector<std::string> args = {"quarvel", "--turbo", "--input-script", dir / "s.txt"};
  args.insert(args.end(), {"--max-frames", end == End::MaxFrames ? std::to_string(kSaveFrame) : "100000"});
  TcpClient client;
  int port = 0;
  if (end == End::ServerQuit) {
    port = tcp_free_port();
    ASSERT_GT(port, 0);
    std::ofstream(dir / "debug.ini") << "\n";
    args.insert(args.end(), {"--port", std::to_string(port)});
  }
  // The client connects long before the script asks for the save.
  std::thread connect([&] {
    if (end != End::ServerQuit) return;
    for (int i = 0; i < 20000 && !client.connect_to(port); ++i) usleep(1000);
    g_client = &client;
  });
  args.push_back(dir / "game.bin");
  testing::internal::CaptureStderr();
  const int status = in_process_runner_main(args);
  const std::string err = testing::internal::GetCapturedStderr();
  connect.join();
  g_client = nullptr;
  g_host_services = HostServices{};
  cmd_server_reset();
  frame_ring_reset();

  EXPECT_EQ(status, 0) << err;
  const std::string t = dir / "t.bin";
  EXPECT_NE(at(err, "[input_script] SAVE_STATE requested at frame " + std::to_string(kSaveFrame)),
            std::string::npos)
      << err;
  const size_t deferred = at(err, "[SAVE] deferred " + t + ": ");
  const size_t saved = at(err, "[SAVE] saved " + t + "\n");
  ASSERT_NE(deferred, std::string::npos) << "the save did not have to wait\n" << err;
  ASSERT_NE(saved, std::string::npos) << err;
  EXPECT_LT(deferred, saved);
  EXPECT_EQ(at(err, "[SAVE] refused"), std::string::npos) << err;
  EXPECT_TRUE(whole_save(file_bytes(t)));
  if (end == End::ServerQuit) {
    ASSERT_TRUE(client.await_closed(nullptr, 3000));
    const std::vector<std::string> lines = client.take_lines();
    EXPECT_EQ(lines, (std::vector<std::string>{"{\"id\":1,\"ok\":true}"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, RunEnds,
    ::testing::Values(EndCase{End::ScriptExit, "ScriptExit"}, EndCase{End::MaxFrames, "MaxFrames"},
                      EndCase{End::Escape, "Escape"}, EndCase{End::WindowClose, "WindowClose"},
                      EndCase{End::Sigint, "Sigint"}, EndCase{End::Sigterm, "Sigterm"},
                      EndCase{End::ServerQuit, "ServerQuit"}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

// The frames that write a waiting save after the loop has ended are frames
// of the run: the memory-write log the command line asked for takes their
// lines too, and a write of them its file does not take (past a file size
// limit set when the save is asked for) is said and fails the run, however
// the loop ended.
std::string g_limited_log;  // the log whose size the save's call holds

int save_then_limit_the_log(const char* path) {
  struct stat st {};
  if (stat(g_limited_log.c_str(), &st) == 0) {
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = rlim_t(st.st_size);
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  return native_save(path);
}

class LastFrames : public ::testing::TestWithParam<EndCase> {};

TEST_P(LastFrames, TheMemoryWriteLogTakesAndChecksTheirLines) {
  for (const bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "limited" : "whole");
    const GameDir dir("qvl_wait_log");
    ASSERT_TRUE(dir.ready());
    const End end = GetParam().end;
    std::ofstream(dir / "s.txt") << kIntoLevel << "SAVE_STATE t.bin\n"
                                 << (end == End::ScriptExit ? "EXIT 0\n" : "WAIT 5000\n");
    install_host_services();
    g_limited_log = dir / "mem_write_log_native.log";
    if (limited) g_host_services.native_save = save_then_limit_the_log;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const std::vector<std::string> args = {
        "quarvel",         "--turbo",
        "--input-script",  dir / "s.txt",
        "--mem-write-log", "0xFF0000-0xFFFFFF",
        "--max-frames",    end == End::MaxFrames ? std::to_string(kSaveFrame) : "100000",
        dir / "game.bin"};
    testing::internal::CaptureStderr();
    const int status = in_process_runner_main(args);
    setrlimit(RLIMIT_FSIZE, &saved);
    const std::string err = testing::internal::GetCapturedStderr();
    std::signal(SIGXFSZ, SIG_DFL);
    g_host_services = HostServices{};

    ASSERT_NE(at(err, "[SAVE] saved " + (dir / "t.bin") + "\n"), std::string::npos) << err;
    const std::string log = file_bytes(g_limited_log);
    const std::string cut = "[MEM-WRITE-LOG] failed to write " + g_limited_log + ": ";
    if (!limited) {
      EXPECT_EQ(status, 0) << err;
      EXPECT_EQ(at(err, cut), std::string::npos) << err;
      // Lines of the frames run after the loop's last: their wall frame
      // (the first field) is the count of frames the loop presented.
      std::istringstream lines(log);
      unsigned after_loop = 0;
      for (std::string l; std::getline(lines, l);)
        after_loop += l[0] != '#' && std::strtoul(l.c_str(), nullptr, 10) == kSaveFrame;
      EXPECT_GT(after_loop, 0u);
      continue;
    }
    EXPECT_EQ(status, 3) << err;
    EXPECT_NE(at(err, cut), std::string::npos) << err;
    EXPECT_NE(at(err,
                 "[MEM-WRITE-LOG] the memory-write log --mem-write-log asked for was not "
                 "written whole; exit status 3\n"),
              std::string::npos)
        << err;
  }
}

INSTANTIATE_TEST_SUITE_P(EndedBy, LastFrames,
                         ::testing::Values(EndCase{End::ScriptExit, "ScriptExit"},
                                           EndCase{End::MaxFrames, "MaxFrames"}),
                         [](const ::testing::TestParamInfo<EndCase>& i) {
                           return std::string(i.param.name);
                         });

// ---------------------------------------------------------------------------
// Over the command server, with the game walking right in level 1.

// The lines a client received, in order, read as they are wanted.
struct Lines {
  TcpClient& c;
  std::vector<std::string> all;
  size_t from = 0;  // lines before this one were taken already
  // The next line from `from` on that starts with prefix ("" when none comes).
  std::string next(const std::string& prefix) {
    for (int round = 0; round < 20000; ++round) {
      for (size_t i = from; i < all.size(); ++i) {
        if (all[i].rfind(prefix, 0) != 0) continue;
        from = i + 1;
        return all[i];
      }
      c.read_available();
      for (std::string& l : c.take_lines()) all.push_back(std::move(l));
      if (c.closed) break;
      usleep(1000);
    }
    return "";
  }
  // Every line until the server closes the connection.
  void to_close() {
    c.await_closed(nullptr, 5000);
    for (std::string& l : c.take_lines()) all.push_back(std::move(l));
  }
  std::vector<std::string> since(size_t start) const {
    return std::vector<std::string>(all.begin() + long(start), all.end());
  }
};

unsigned frame_of(const std::string& ping) {
  const size_t p = ping.find("\"frame\":");
  return p == std::string::npos ? 0 : unsigned(std::strtoul(ping.c_str() + p + 8, nullptr, 10));
}

// Runs the program with the server; client(c) drives it and ends with quit.
template <class F>
std::string serve(const GameDir& dir, const std::vector<std::string>& extra, F client_body,
                  int* status) {
  const int port = tcp_free_port();
  std::ofstream(dir / "debug.ini") << "\n";
  std::ofstream(dir / "s.txt") << std::string(kIntoLevel) << "WAIT 20000\n";
  install_host_services();
  std::thread client([&] {
    TcpClient c;
    for (int i = 0; i < 20000 && !c.connect_to(port); ++i) usleep(1000);
    Lines in{c, {}, 0};
    // Into level 1 first.
    for (int i = 0; i < 2000; ++i) {
      c.send_all("{\"id\":900,\"cmd\":\"ping\"}\n");
      if (frame_of(in.next("{\"id\":900,")) > kSaveFrame) break;
    }
    client_body(in);
    if (!c.closed) {
      c.send_all("{\"id\":999,\"cmd\":\"quit\"}\n");
      c.await_closed(nullptr, 5000);
    }
  });
  std::vector<std::string> args = {"quarvel", "--turbo", "--max-frames", "100000", "--port",
                                   std::to_string(port), "--input-script", dir / "s.txt"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(dir / "game.bin");
  testing::internal::CaptureStderr();
  *status = in_process_runner_main(args);
  const std::string err = testing::internal::GetCapturedStderr();
  client.join();
  g_host_services = HostServices{};
  cmd_server_reset();
  frame_ring_reset();
  return err;
}

// Between two frames of level play a save nearly always waits; a request
// that did not is asked again under a new name (at most 20 times) so that
// each test below meets a waiting save.
TEST(WaitingSavesOverTheServer, TwoSavesInOnePacketAreBothWritten) {
  const GameDir dir("qvl_wait_two");
  ASSERT_TRUE(dir.ready());
  std::vector<std::string> lines;
  std::string a, b;
  int status = -1;
  const std::string err = serve(
      dir, {},
      [&](Lines& in) {
        for (int tries = 0; tries < 20; ++tries) {
          a = numbered("a", tries);
          b = numbered("b", tries);
          const size_t start = in.all.size();
          in.c.send_all("{\"id\":1,\"cmd\":\"save_state\",\"path\":\"" + a +
                        "\"}\n{\"id\":2,\"cmd\":\"save_state\",\"path\":\"" + b + "\"}\n");
          const bool waited = in.next("{\"id\":1,").find("\"pending\":true") != std::string::npos;
          in.next("{\"id\":2,");
          if (!waited) continue;
          in.next("{\"save_state\":{\"id\":2,");
          lines = in.since(start);
          return;
        }
      },
      &status);
  EXPECT_EQ(status, 0) << err;
  ASSERT_EQ(lines.size(), 4u) << err;
  EXPECT_EQ(lines[0], "{\"id\":1,\"ok\":true,\"cmd\":\"save_state\",\"path\":\"" + a + "\",\"pending\":true}");
  EXPECT_EQ(lines[1], "{\"id\":2,\"ok\":true,\"cmd\":\"save_state\",\"path\":\"" + b + "\",\"pending\":true}");
  EXPECT_EQ(lines[2], "{\"save_state\":{\"id\":1,\"ok\":true,\"path\":\"" + a + "\"}}");
  EXPECT_EQ(lines[3], "{\"save_state\":{\"id\":2,\"ok\":true,\"path\":\"" + b + "\"}}");
  const std::string fa = file_bytes(dir / a), fb = file_bytes(dir / b);
  EXPECT_TRUE(whole_save(fa));
  EXPECT_EQ(fa, fb);  // taken at the same point
  for (const std::string& v : json_check_lines(lines)) EXPECT_EQ(v.rfind("ok ", 0), 0u) << v;
}

TEST(WaitingSavesOverTheServer, ALoadAfterASaveComesAfterItsNotice) {
  const GameDir dir("qvl_wait_load");
  ASSERT_TRUE(dir.ready());
  std::vector<std::string> lines;
  int status = -1;
  const std::string err = serve(
      dir, {},
      [&](Lines& in) {
        for (int tries = 0; tries < 20; ++tries) {
          const size_t start = in.all.size();
          in.c.send_all(
              "{\"id\":1,\"cmd\":\"save_state\",\"path\":\"s.bin\"}\n"
              "{\"id\":2,\"cmd\":\"load_state\",\"path\":\"s.bin\"}\n");
          const bool waited = in.next("{\"id\":1,").find("\"pending\":true") != std::string::npos;
          in.next("{\"id\":2,");
          if (!waited) continue;
          lines = in.since(start);
          return;
        }
      },
      &status);
  EXPECT_EQ(status, 0) << err;
  ASSERT_EQ(lines.size(), 3u) << err;
  EXPECT_EQ(lines[0], "{\"id\":1,\"ok\":true,\"cmd\":\"save_state\",\"path\":\"s.bin\",\"pending\":true}");
  EXPECT_EQ(lines[1], "{\"save_state\":{\"id\":1,\"ok\":true,\"path\":\"s.bin\"}}");
  EXPECT_EQ(lines[2], "{\"id\":2,\"ok\":true,\"cmd\":\"load_state\",\"path\":\"s.bin\"}");
  const std::string s = dir / "s.bin";
  EXPECT_LT(err.rfind("[SAVE] saved " + s), err.rfind("[LOAD] loaded " + s)) << err;
  EXPECT_EQ(err.find("watchdog"), std::string::npos) << err;
}

// A save and quit in one packet: the save is written before the run ends
// and its notice reaches the client before the connection closes.
TEST(WaitingSavesOverTheServer, AQuitInTheSamePacketStillGetsTheSaveWritten) {
  const GameDir dir("qvl_wait_quit");
  ASSERT_TRUE(dir.ready());
  std::vector<std::string> lines;
  std::string name;
  int status = -1;
  const std::string err = serve(
      dir, {},
      [&](Lines& in) {
        name = "q.bin";
        in.c.send_all("{\"id\":1,\"cmd\":\"save_state\",\"path\":\"q.bin\"}\n{\"id\":2,\"cmd\":\"quit\"}\n");
        in.to_close();
        lines = in.all;
        lines.erase(lines.begin(), lines.begin() + long(in.from));
      },
      &status);
  EXPECT_EQ(status, 0) << err;
  ASSERT_FALSE(lines.empty()) << err;
  ASSERT_NE(lines[0].find("\"pending\":true"), std::string::npos)
      << "the save did not wait: " << lines[0] << "\n" << err;
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "{\"id\":1,\"ok\":true,\"cmd\":\"save_state\",\"path\":\"" + name +
                           "\",\"pending\":true}",
                       "{\"id\":2,\"ok\":true}",
                       "{\"save_state\":{\"id\":1,\"ok\":true,\"path\":\"" + name + "\"}}"}))
      << err;
  EXPECT_TRUE(whole_save(file_bytes(dir / name))) << err;
}

// A file whose stack pointer sits at the bottom of work RAM, where the game
// keeps its interrupt hooks: refused through the server, natively and
// interpreted; the session goes on and a good file still loads.
class ServerStackRoom : public ::testing::TestWithParam<bool> {};

TEST_P(ServerStackRoom, AStackWithoutRoomIsRefusedAndTheSessionGoesOn) {
  const GameDir dir("qvl_wait_a7");
  ASSERT_TRUE(dir.ready());
  if (GetParam()) setenv("QUARVEL_FORCE_INTERP", "1", 1);
  std::vector<std::string> lines;
  int status = -1;
  const std::string err = serve(
      dir, {},
      [&](Lines& in) {
        in.c.send_all("{\"id\":1,\"cmd\":\"save_state\",\"path\":\"good.bin\"}\n");
        if (in.next("{\"id\":1,").find("\"pending\":true") != std::string::npos)
          in.next("{\"save_state\":{\"id\":1,");
        std::string bytes = file_bytes(dir / "good.bin");
        if (bytes.size() < kNativeSaveFixedSize) return;
        const size_t start = in.all.size();
        for (const u32 a7 : {0x00FF0000u, 0xFFFF0002u}) {
          auto* b = reinterpret_cast<u8*>(bytes.data());
          le_store32(b + 40 + 60, a7);
          le_store32(b + 12, crc32_update(0, b + 16, bytes.size() - 16));
          std::ofstream(dir / "bad.bin", std::ios::binary | std::ios::trunc) << bytes;
          in.c.send_all("{\"id\":2,\"cmd\":\"load_state\",\"path\":\"bad.bin\"}\n"
                        "{\"id\":3,\"cmd\":\"run_frames\",\"count\":120}\n");
          in.next("{\"id\":3,");
        }
        in.c.send_all("{\"id\":4,\"cmd\":\"load_state\",\"path\":\"good.bin\"}\n"
                      "{\"id\":5,\"cmd\":\"run_frames\",\"count\":60}\n");
        in.next("{\"id\":5,");
        lines = in.since(start);
      },
      &status);
  unsetenv("QUARVEL_FORCE_INTERP");
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "{\"id\":2,\"ok\":false,\"error\":\"load_state failed\"}",
                       "{\"id\":3,\"ok\":true,\"frames_run\":120}",
                       "{\"id\":2,\"ok\":false,\"error\":\"load_state failed\"}",
                       "{\"id\":3,\"ok\":true,\"frames_run\":120}",
                       "{\"id\":4,\"ok\":true,\"cmd\":\"load_state\",\"path\":\"good.bin\"}",
                       "{\"id\":5,\"ok\":true,\"frames_run\":60}"}))
      << err;
  const std::string refused =
      "[LOAD] " + (dir / "bad.bin") + " refused: a stack pointer without room for a call in work RAM\n";
  const size_t first = err.find(refused);
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_NE(err.find(refused, first + 1), std::string::npos) << err;
  EXPECT_EQ(err.find("watchdog"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(NativeAndInterpreted, ServerStackRoom, ::testing::Values(false, true));

}  // namespace
