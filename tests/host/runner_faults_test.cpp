// The runner started from outside the way a new user or a careless
// environment would: bad files and options, a game that stops, signals,
// outputs without a sound device. Each case runs the built program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>

#include "runtime/common/le.h"
#include "tests/host/support/runner_sandbox.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_demo);
QVL_FIXTURE_BLOB(host_parked);

namespace {

struct SandboxRun {
  int status;
  std::string out;
  std::string err;
};

SandboxRun run_in(const RunnerSandbox& box, const std::string& env, const std::string& args,
                  const std::string& wrapper = "") {
  const int status = box.run(env, args, wrapper);
  return SandboxRun{status, box.out(), box.err()};
}

bool write_image(const RunnerSandbox& box, const std::string& name, const u8* blob, std::size_t size) {
  FixtureImage img;
  img.put_blob(blob, size);
  return img.save(box.path(name));
}

// Occurrences of needle in text.
int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

const char* kHeadless = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUARVEL_FORCE_INTERP=1";

void write_demo(const RunnerSandbox& box, const std::string& name = "rom.bin") {
  ASSERT_TRUE(write_image(box, name, fixture_host_demo, fixture_host_demo_size));
}

// The frame log's cnt field of one frame, -1 when the line is missing.
long frame_log_cnt(const std::string& log, unsigned frame) {
  char head[16];
  std::snprintf(head, sizeof head, "F%03u ", frame);
  const std::size_t at = log.find(std::string("\n") + head);
  if (at == std::string::npos) return -1;
  const std::size_t cnt = log.find("cnt=", at);
  if (cnt == std::string::npos) return -1;
  return std::strtol(log.c_str() + cnt + 4, nullptr, 16);
}

TEST(RunnerFaults, ParkedGameLeavesTheHostRunning) {
  RunnerSandbox box;
  ASSERT_TRUE(write_image(box, "rom.bin", fixture_host_parked, fixture_host_parked_size));
  // The handler's 600-odd reads a frame add up to the bus watchdog's limit
  // within 17,000 frames unless parking stops the count.
  const SandboxRun r = run_in(box, kHeadless, "--benchmark 20000 --framelog frames.txt rom.bin");
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 4000);
  EXPECT_EQ(count_of(r.err, "[FORCE_INTERP] HALT"), 1) << r.err;
  EXPECT_NE(r.err.find("[DONE] 20000 frames completed\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("watchdog"), std::string::npos) << r.err;
  // The handler really ran all along: its counter went on rising.
  const std::string log = sandbox_read_file(box.path("frames.txt"));
  const long early = frame_log_cnt(log, 100);
  const long late = frame_log_cnt(log, 9999);
  ASSERT_GE(early, 1) << log.substr(0, 2000);
  EXPECT_EQ((late - early) & 0xFFFF, 9899) << early << " " << late;
}

// WAV data bytes as the header states them and as the file holds them.
void wav_sizes(const std::string& file, u32* header_data, u32* file_data) {
  *header_data = file.size() >= 44 ? le_load32(reinterpret_cast<const u8*>(file.data()) + 40) : 0;
  *file_data = file.size() >= 44 ? u32(file.size() - 44) : 0;
}

TEST(RunnerFaults, WavCaptureRecordsWithoutAnAudioDevice) {
  struct Case {
    const char* what;
    const char* env;
    const char* args;
  };
  const Case cases[] = {
      {"benchmark", "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUARVEL_FORCE_INTERP=1",
       "--benchmark 60 --wav out.wav rom.bin"},
      {"no device opens",
       "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/dir/out.raw "
       "QUARVEL_FORCE_INTERP=1",
       "--max-frames 60 --turbo --wav out.wav rom.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunnerSandbox box;
    write_demo(box);
    const SandboxRun r = run_in(box, c.env, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    if (std::string(c.what) != "benchmark") {
      ASSERT_NE(r.err.find("audio: SDL_OpenAudioDevice failed"), std::string::npos) << r.err;
    }
    u32 header = 0, data = 0;
    wav_sizes(sandbox_read_file(box.path("out.wav")), &header, &data);
    // 60 frames of 262 lines at 223,721 Hz: 3,732 stereo frames each, 4 bytes a frame.
    EXPECT_GE(data, 59u * 3700u * 4u);
    EXPECT_LE(data, 61u * 3760u * 4u);
    EXPECT_EQ(header, data);
  }
}

TEST(RunnerFaults, OutputPathThatIsTheImageIsRefused) {
  const char* options[] = {"--framelog", "--wav", "--exec-coverage-out"};
  for (const char* option : options) {
    for (const char* spelling : {"rom.bin", "./link.bin"}) {
      SCOPED_TRACE(std::string(option) + " " + spelling);
      RunnerSandbox box;
      write_demo(box);
      ASSERT_EQ(link(box.path("rom.bin").c_str(), box.path("link.bin").c_str()), 0);
      const std::string before = sandbox_read_file(box.path("rom.bin"));
      const SandboxRun r = run_in(box, kHeadless, std::string("--max-frames 5 ") + option + " " + spelling + " rom.bin");
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, std::string(option) + " " + spelling + " is the ROM image; refusing to overwrite it\n");
      EXPECT_EQ(sandbox_read_file(box.path("rom.bin")), before);
    }
  }
}

TEST(RunnerFaults, ImagePathThatIsNoRegularFileIsRefusedByType) {
  RunnerSandbox box;
  ASSERT_EQ(mkfifo(box.path("rom.fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(box.path("rom.dir").c_str(), 0700), 0);
  struct Case {
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"rom.fifo", "ROM image rom.fifo is a FIFO, not a regular file\n"},
      {"rom.dir", "ROM image rom.dir is a directory, not a regular file\n"},
      {"missing.bin", "fopen: missing.bin: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    // A runner that blocks on the FIFO is stopped after a while and fails.
    const SandboxRun r = run_in(box, kHeadless, c.path, "timeout -s KILL 20");
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(RunnerFaults, BatteryRamThatCannotBeWrittenIsReportedOnceAndAtExit) {
  RunnerSandbox box;
  write_demo(box);
  // A good save file that cannot be replaced: immutable for the superuser
  // (whom file modes do not stop), a read-only folder for anyone else.
  std::ofstream(box.path("rom.srm"), std::ios::binary) << std::string(0x4000, '\0');
  const bool root = geteuid() == 0;
  const std::string lock = root ? "chattr +i '" + box.path("rom.srm") + "' 2>/dev/null"
                                : "chmod 0555 '" + box.dir() + "'";
  const std::string unlock = root ? "chattr -i '" + box.path("rom.srm") + "' 2>/dev/null"
                                  : "chmod 0755 '" + box.dir() + "'";
  if (std::system(lock.c_str()) != 0) GTEST_SKIP() << "cannot make the save file unreplaceable here";
  // The runner's own output goes elsewhere when the folder is read-only.
  const std::string out = "/tmp/qvl_srm_fail_" + std::to_string(getpid()) + ".txt";
  const std::string cmd = "cd '" + box.dir() + "' && " + kCleanEnv + " " + kHeadless +
                          " ./quarvel --max-frames 120 rom.bin 2>'" + out +
                          "' >/dev/null </dev/null";
  const int raw = std::system(cmd.c_str());
  (void)std::system(unlock.c_str());
  const std::string err = sandbox_read_file(out);
  std::remove(out.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  // Changes the game made were lost: the run failed.
  EXPECT_EQ(WEXITSTATUS(raw), 3) << err;
  EXPECT_EQ(
      count_of(err, "[SRAM] battery RAM was not saved at the end of the run; exit status 3\n"), 1)
      << err;
  EXPECT_EQ(count_of(err, "[SRAM] cannot save battery RAM to " + box.path("rom.srm") + " ("), 1) << err;
  // The battery RAM is first written by the exit flush, which nothing
  // retries: its line says what stays and promises no retry.
  EXPECT_TRUE(std::regex_search(
      err, std::regex(R"(\((open|rename): [^)]+\); the file was not replaced and keeps what it held\n)")))
      << err;
  EXPECT_EQ(err.find("retrying quietly"), std::string::npos) << err;
  EXPECT_EQ(count_of(err, "[SRAM] battery RAM could not be saved to " + box.path("rom.srm") +
                              "; its latest changes are lost\n"),
            1)
      << err;
  EXPECT_EQ(err.find("[SRAM] flushed"), std::string::npos);
  // The old file is untouched and no temporary file is left beside it.
  EXPECT_EQ(sandbox_read_file(box.path("rom.srm")), std::string(0x4000, '\0'));
  EXPECT_NE(std::system(("ls '" + box.dir() + "' | grep -q tmp").c_str()), 0);
}

TEST(RunnerFaults, CommandLineWarningsHelpAndFrameRateRange) {
  RunnerSandbox box;
  write_demo(box);
  SandboxRun r = run_in(box, kHeadless, "--max-frame 100 --max-frames 5 rom.bin");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(count_of(r.err, "[options] unknown option --max-frame ignored"), 1) << r.err;
  EXPECT_NE(r.err.find("[DONE] 5 frames completed\n"), std::string::npos);

  r = run_in(box, kHeadless, "--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: ./quarvel [options] <rom.bin>\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("  --target-fps F"), std::string::npos);
  EXPECT_EQ(r.err, "");

  r = run_in(box, kHeadless, "--target-fps 1e-300 rom.bin", "timeout -s KILL 20");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "--target-fps requires a frame rate in 1..1000\n");

  // debug.ini cannot set it either: the default rate is used.
  std::ofstream(box.path("debug.ini"), std::ios::binary) << "target_fps=1e-300\n";
  r = run_in(box, kHeadless, "--max-frames 3 rom.bin", "timeout -s KILL 20");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("[pacer] target frame rate: 59.9401 fps\n"), std::string::npos) << r.err;
}

// A help text that does not reach the standard output whole (a full device,
// a standard output closed at start and held on /dev/null) fails the run
// with one line saying why.
TEST(RunnerFaults, HelpThatCannotBePrintedFails) {
  RunnerSandbox box;
  const struct {
    const char* redirect;
    const char* why;
  } cases[] = {
      {">/dev/full", "No space left on device"},
      {">&-", "standard output is closed"},
      {"<&- >&-", "standard output is closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirect);
    const std::string cmd = "cd '" + box.dir() + "' && env -i " + kHeadless + " ./quarvel --help " +
                            c.redirect + " 2>err.txt";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 3);
    EXPECT_EQ(sandbox_read_file(box.path("err.txt")),
              std::string("[options] --help: the option table was not printed whole (") + c.why +
                  "); exit status 3\n");
  }
}

TEST(RunnerFaults, SignalsEndASlowlyPacedRun) {
  // A hangup (the terminal closed) ends the run as SIGTERM does; SIGQUIT
  // keeps its default meaning: the process ends at once, saving nothing.
  const struct {
    const char* sig;
    bool srm_blocked;  // a folder where rom.srm should be written
    int status;
  } cases[] = {{"INT", false, 0}, {"TERM", false, 0}, {"TERM", true, 3},
               {"HUP", false, 0}, {"HUP", true, 3},   {"QUIT", false, 128 + SIGQUIT}};
  for (const auto& c : cases) {
    const char* sig = c.sig;
    SCOPED_TRACE(std::string(sig) + (c.srm_blocked ? " (rom.srm a folder)" : ""));
    RunnerSandbox box;
    write_demo(box);
    if (c.srm_blocked) {
      ASSERT_EQ(mkdir(box.path("rom.srm").c_str(), 0700), 0);
    }
    // The slowest rate accepted: one frame a second. The quit is served at
    // the next pass; the outer timeout only catches a runner that ignores it.
    // No core file is left by SIGQUIT.
    const std::string cmd =
        "cd '" + box.dir() + "' && (ulimit -c 0; timeout -s KILL 30 " + kCleanEnv + " " + kHeadless +
        " ./quarvel --target-fps 1 rom.bin >out.txt 2>err.txt </dev/null & pid=$!; "
        "sleep 3; kill -" +
        sig + " $pid; wait $pid)";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    const std::string err = sandbox_read_file(box.path("err.txt"));
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << err;
    // It ran as a user quit: the battery RAM was written on the way out, or
    // its loss was said and failed the run.
    if (c.status == 128 + SIGQUIT) {
      EXPECT_FALSE(std::ifstream(box.path("rom.srm")).good()) << err;
    } else if (c.srm_blocked) {
      EXPECT_EQ(count_of(err, "[SRAM] battery RAM could not be saved to " + box.path("rom.srm") +
                                  "; its latest changes are lost\n"),
                1)
          << err;
      EXPECT_EQ(
          count_of(err, "[SRAM] battery RAM was not saved at the end of the run; exit status 3\n"),
          1)
          << err;
    } else {
      EXPECT_EQ(sandbox_read_file(box.path("rom.srm")).size(), 0x4000u) << err;
    }
  }
}

// With a renderer that waits for the display, unpaced runs switch the wait
// off (and paced ones keep it).
TEST(RunnerFaults, TurboPresentsWithoutWaitingForVsyncUnderXvfb) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  RunnerSandbox box;
  write_demo(box);
  const char* env = "SDL_AUDIODRIVER=dummy QUARVEL_FORCE_INTERP=1";
  SandboxRun r = run_in(box, env, "--turbo --max-frames 30 rom.bin", "timeout -s KILL 120 xvfb-run -a");
  ASSERT_EQ(r.status, 0) << r.err;
  if (r.err.find("vsync=1") == std::string::npos) GTEST_SKIP() << "no vertical-sync renderer here: " << r.err;
  EXPECT_EQ(count_of(r.err, "[VIDEO] vertical sync off while unpaced\n"), 1) << r.err;
  r = run_in(box, env, "--max-frames 30 rom.bin", "timeout -s KILL 120 xvfb-run -a");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("[VIDEO] vertical sync off"), std::string::npos) << r.err;
}

}  // namespace
