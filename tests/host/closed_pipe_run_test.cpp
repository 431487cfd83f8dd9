// The built runner with its standard error on a pipe that nobody reads any
// more (a reader that stopped: head, grep -m1, a pager that was quit). The
// run goes on to its usual end: its battery RAM and every output it was
// asked for are written whole, and it ends with the status it has with its
// standard error on a file. The programs it starts (the file chooser) find
// SIGPIPE at its default.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/host/support/runner_sandbox.h"

#ifndef QVL_DEMO_GAME_BIN
#error "QVL_DEMO_GAME_BIN must name the demo image"
#endif

namespace {

// Only what a run is about: SDL's dummy drivers, and what a case adds.
constexpr const char* kCleanEnv = "env -i SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";

// The demo image, or the demo image with a header that gives it battery RAM
// at $200001-$203FFF (odd bytes).
bool write_image(const RunnerSandbox& box, const std::string& name, bool battery) {
  std::string image = sandbox_read_file(QVL_DEMO_GAME_BIN);
  if (image.size() != 0x100000) return false;
  if (battery) {
    static const unsigned char kHeader[12] = {0x52, 0x41, 0xF8, 0x20, 0x00, 0x20,
                                              0x00, 0x01, 0x00, 0x20, 0x3F, 0xFF};
    for (int i = 0; i < 12; ++i) image[0x1B0 + i] = char(kHeader[i]);
  }
  std::ofstream(box.path(name), std::ios::binary) << image;
  return sandbox_read_file(box.path(name)).size() == 0x100000;
}

// Turns the battery RAM on, writes $42 into its first byte, and ends.
constexpr const char* kBatteryScript =
    "WAIT 5\nWRITE_RAM8 A130F1 01\nWRITE_RAM8 200001 42\nWAIT 3\nEXIT 0\n";

int status_of(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
}

// Exit status of cmd run by sh with its standard error on a pipe whose
// reading end is closed before it starts, so that the first line written
// there meets no reader; 128 + the signal's number when a signal ended it.
// SIGPIPE is at its default in the child, as a shell leaves it.
int run_into_closed_pipe(const std::string& cmd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  close(fds[0]);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return status_of(raw);
}

struct PipeCase {
  const char* name;
  bool battery;  // the image has battery RAM and the script writes into it
  const char* env;
  const char* args;
  int status;
  std::vector<const char*> outputs;  // each the same as in the run beside a file
  bool record;                       // a measurement's record on standard output
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class ClosedPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(ClosedPipe, TheRunEndsAsItWouldHaveWithItsOutputsWhole) {
  const PipeCase& c = GetParam();
  RunnerSandbox beside_file{"qvl_pipe_ref"};
  RunnerSandbox into_pipe{"qvl_pipe"};
  int status[2] = {-1, -1};
  for (int k = 0; k < 2; ++k) {
    const RunnerSandbox& box = k == 0 ? beside_file : into_pipe;
    ASSERT_TRUE(write_image(box, "game.bin", c.battery));
    std::ofstream(box.path("s.txt")) << kBatteryScript;
    ASSERT_EQ(mkdir(box.path("adir").c_str(), 0700), 0);
    const std::string cmd = "cd '" + box.dir() + "' && " + kCleanEnv + " " + c.env + " ./quarvel " +
                            c.args + " >out.txt </dev/null";
    status[k] =
        k == 0 ? status_of(std::system((cmd + " 2>err.txt").c_str())) : run_into_closed_pipe(cmd);
  }
  const std::string err = sandbox_read_file(beside_file.path("err.txt"));
  if (c.record && status[0] == 2 &&
      err.find("requires a working audio device") != std::string::npos)
    GTEST_SKIP() << "no audio device even with the dummy driver";
  ASSERT_EQ(status[0], c.status) << err;
  EXPECT_EQ(status[1], c.status);
  for (const char* name : c.outputs) {
    const std::string want = sandbox_read_file(beside_file.path(name));
    EXPECT_FALSE(want.empty()) << name << "\n" << err;
    EXPECT_TRUE(sandbox_read_file(into_pipe.path(name)) == want) << name;
  }
  if (c.battery) {
    const std::string srm = sandbox_read_file(into_pipe.path("game.srm"));
    ASSERT_EQ(srm.size(), 0x4000u);
    EXPECT_EQ(srm[1], '\x42');
  }
  if (c.record) {
    const std::regex record(
        "^QUARVELRECOMP_BENCHMARK \\{[^\n]*\"frames\":120,[^\n]*\"complete\":true,[^\n]*\\}\n$");
    EXPECT_TRUE(std::regex_match(sandbox_read_file(into_pipe.path("out.txt")), record))
        << sandbox_read_file(into_pipe.path("out.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryOutput, ClosedPipe,
    ::testing::Values(
        PipeCase{"BatteryRam",
                 true,
                 "",
                 "--turbo --input-script s.txt game.bin",
                 0,
                 {"game.srm"},
                 false},
        PipeCase{"AskedFiles",
                 false,
                 "QUARVEL_AUDIO_WRITEDUMP=wd.txt QUARVEL_FORCE_INTERP=1",
                 "--turbo --max-frames 120 --wav a.wav --exec-coverage-out cov.txt game.bin",
                 0,
                 {"a.wav", "cov.txt", "wd.txt"},
                 false},
        PipeCase{"Measurement",
                 false,
                 "QUARVEL_AUDIO_WRITEDUMP=wd.txt",
                 "--measure-runtime 120 --runtime-uncapped --exec-coverage-out cov.txt game.bin",
                 0,
                 {"cov.txt", "wd.txt"},
                 true},
        // A capture that cannot be written fails the run: with 3, also when
        // no one reads the line that says so.
        PipeCase{"LostCaptureKeepsItsStatus",
                 false,
                 "",
                 "--turbo --max-frames 30 --wav adir --exec-coverage-out cov.txt game.bin",
                 3,
                 {"cov.txt"},
                 false}),
    [](const ::testing::TestParamInfo<PipeCase>& i) { return std::string(i.param.name); });

// The reader stops at its first match, the runner's first line: the run
// still saves the byte its script wrote into battery RAM and ends with 0.
TEST(ClosedPipeReader, GrepThatStopsAtTheFirstLine) {
  RunnerSandbox box{"qvl_pipe_grep"};
  ASSERT_TRUE(write_image(box, "bat.bin", true));
  std::ofstream(box.path("s.txt")) << kBatteryScript;
  const std::string cmd = "cd '" + box.dir() + "' && { " + kCleanEnv +
                          " ./quarvel --turbo --input-script s.txt bat.bin </dev/null; echo $? "
                          ">status.txt; } 2>&1 | grep -m1 loaded >grep.txt";
  ASSERT_EQ(status_of(std::system(cmd.c_str())), 0);
  EXPECT_EQ(sandbox_read_file(box.path("grep.txt")),
            "input_script: loaded 5 directives from s.txt\n");
  EXPECT_EQ(sandbox_read_file(box.path("status.txt")), "0\n");
  const std::string srm = sandbox_read_file(box.path("bat.srm"));
  ASSERT_EQ(srm.size(), 0x4000u);
  EXPECT_EQ(srm[1], '\x42');
}

// SIGPIPE is caught, not ignored, so the file chooser the runner starts
// does not inherit an ignored SIGPIPE (a disposition exec keeps).
TEST(ClosedPipeReader, TheFileChooserStartsWithSigpipeAtItsDefault) {
  RunnerSandbox box{"qvl_pipe_chooser"};
  // Builtins only: the chooser runs with the sandbox alone on its PATH.
  std::ofstream(box.path("zenity")) << "#!/bin/sh\nwhile read -r key value; do\n"
                                       "  [ \"$key\" = SigIgn: ] && echo \"$value\" >sigign.txt\n"
                                       "done </proc/$$/status\nexit 1\n";
  ASSERT_EQ(chmod(box.path("zenity").c_str(), 0755), 0);
  const std::string cmd = "cd '" + box.dir() + "' && " + kCleanEnv + " PATH='" + box.dir() +
                          "' DISPLAY=:7 ./quarvel >out.txt 2>err.txt </dev/null";
  EXPECT_EQ(status_of(std::system(cmd.c_str())), 1);  // cancelled: no image
  const std::string ignored = sandbox_read_file(box.path("sigign.txt"));
  ASSERT_FALSE(ignored.empty()) << sandbox_read_file(box.path("err.txt"));
  const unsigned long long mask = std::strtoull(ignored.c_str(), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0ull) << ignored;
}

}  // namespace
