// Runs the built runner as a user would: a copy of the executable in a
// temporary directory (it keeps its files beside itself) and a small
// cartridge image that the interpreter drives.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/records.h"
#include "tests/host/support/runner_sandbox.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_demo);

namespace {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// A sandbox (see runner_sandbox.h) that also writes the demo cartridge and
// returns what a run printed with its status.
class Runner : public RunnerSandbox {
 public:
  explicit Runner(const std::string& subdir = "") : RunnerSandbox("qvl_smoke", subdir) {}

  void write_rom(const std::string& name = "rom.bin") const {
    FixtureImage img;
    img.put_blob(fixture_host_demo, fixture_host_demo_size);
    ASSERT_TRUE(img.save(path(name)));
  }
  void write_text(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  // env: "NAME=value ..." prefix; args: the command line after the program.
  RunResult run(const std::string& env, const std::string& args, const std::string& wrapper = "") const {
    RunResult r;
    r.status = RunnerSandbox::run(env, args, wrapper);
    r.out = out();
    r.err = err();
    return r;
  }
};

const char* kHeadless = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUARVEL_FORCE_INTERP=1";

std::string hash_line(const std::string& err, unsigned frame) {
  std::regex re("\\[FBHASH\\] frame=" + std::to_string(frame) + " w=(\\d+) h=(\\d+) hash=0x([0-9A-F]{16})");
  std::smatch m;
  if (!std::regex_search(err, m, re)) return "";
  return m.str(0);
}

// The cartridge shows nothing but its grey backdrop: every pixel the same.
std::string backdrop_hash_line(unsigned frame) {
  static std::vector<u32> fb(320 * 224, 0xFFAEAEAEu);  // colour $AAA: DAC level 5 = 174
  char buf[128];
  std::snprintf(buf, sizeof(buf), "[FBHASH] frame=%u w=320 h=224 hash=0x%016llX", frame,
                (unsigned long long)framebuffer_hash_of(fb.data(), 320, 224, 320));
  return buf;
}

TEST(Smoke, HeadlessBenchmarkInForcedInterpreterMode) {
  Runner r;
  r.write_rom();
  RunResult a = r.run(kHeadless, "--benchmark 300 --hash-frames 100 rom.bin");
  ASSERT_EQ(a.status, 0) << a.err;
  std::smatch m;
  std::regex record(
      "^QUARVELRECOMP_BENCHMARK \\{\"game\":\"DRAVO\",\"frames\":300,\"seconds\":[0-9.]+,"
      "\"fps\":[0-9.]+,\"ms_per_frame\":[0-9.]+,\"cpu_seconds\":[0-9.]+,\"cpu_fps\":[0-9.]+,"
      "\"cpu_cycles\":[0-9]+,\"cycles_per_frame\":[0-9.]+,\"state_fnv1a64\":\"[0-9A-F]{16}\","
      "\"audio_state_fnv1a64\":\"[0-9A-F]{16}\",\"vdp_plane_impl\":\"SCALAR\","
      "\"workload_scope\":\"uncapped-core\",\"requested_frames\":300,\"complete\":true,"
      "\"audio_flushes\":[0-9]+,\"mixed_fm_frames\":[0-9]+,\"mixed_psg_frames\":[0-9]+,"
      "\"audio_pushed_frames\":0,\"audio_overflow_drops\":0\\}\n$");
  EXPECT_TRUE(std::regex_match(a.out, record)) << a.out;
  EXPECT_NE(a.err.find("[FORCE_INTERP]"), std::string::npos) << a.err;
  EXPECT_NE(a.err.find("[DONE] 300 frames completed\n"), std::string::npos) << a.err;
  EXPECT_NE(a.err.find("QUARVELRECOMP_BENCHMARK_RENDERER name="), std::string::npos);
  EXPECT_NE(a.err.find("[INTERP] hybrid_jmp/call_interpret:"), std::string::npos);
  // The program's picture reached the framebuffer, the same way every run.
  EXPECT_EQ(hash_line(a.err, 300), backdrop_hash_line(300)) << a.err;
  RunResult b = r.run(kHeadless, "--benchmark 300 --hash-frames 100 rom.bin");
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(hash_line(a.err, 200), hash_line(b.err, 200));
  // A benchmark reads battery RAM but never writes it back.
  EXPECT_NE(access(r.path("rom.srm").c_str(), F_OK), 0);
}

TEST(Smoke, PlainRunWritesBatteryRamAtExitAndReadsSettings) {
  Runner r;
  r.write_rom();
  r.write_text("settings.ini", "[video]\nwindow_scale=1\naspect=16:9\n");
  RunResult a = r.run(kHeadless, "--max-frames 40 rom.bin");
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_NE(a.err.find("[VIDEO] window 398x224 (16:9)"), std::string::npos) << a.err;
  EXPECT_NE(a.err.find("[session] loop ended: running=1 frame=40\n"), std::string::npos) << a.err;
  EXPECT_NE(a.err.find("[SRAM] no save file yet"), std::string::npos) << a.err;
  EXPECT_NE(a.err.find("[VBLA] cvblank_fires=0 VBla_Exit=0 VBla_Music=0 loc_B88=0\n"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(r.path("rom.srm").c_str(), &st), 0) << a.err;
  EXPECT_EQ(st.st_size, 0x4000);
  // The next start reads it back.
  RunResult b = r.run(kHeadless, "--max-frames 1 rom.bin");
  EXPECT_NE(b.err.find("[SRAM] loaded 16384/16384 bytes from " + r.path("rom.srm")), std::string::npos)
      << b.err;
}

// A measurement is read from its one record, so it prints it however the run
// ends; a script's EXIT before the last frame asked gives a record that says
// so. A run-time measurement cut short fails with 2 unless the EXIT gave a
// failure of its own; a benchmark's status is the script's.
TEST(Smoke, MeasurementsPrintTheirRecordHoweverTheyEnd) {
  Runner r;
  r.write_rom();
  r.write_text("exit0.txt", "WAIT 5\nEXIT 0\n");
  r.write_text("exit5.txt", "WAIT 5\nEXIT 5\n");
  struct Row {
    const char* args;
    int status;
    unsigned frames;
    const char* scope;
    bool complete;
  };
  const Row rows[] = {
      {"--benchmark 30 rom.bin", 0, 30, "uncapped-core", true},
      {"--benchmark 30 --input-script exit0.txt rom.bin", 0, 6, "uncapped-core", false},
      {"--benchmark 30 --input-script exit5.txt rom.bin", 5, 6, "uncapped-core", false},
      {"--measure-runtime 30 --runtime-uncapped rom.bin", 0, 30, "uncapped-runtime", true},
      {"--measure-runtime 30 --input-script exit0.txt rom.bin", 2, 6, "paced-runtime", false},
      {"--measure-runtime 30 --input-script exit5.txt rom.bin", 5, 6, "paced-runtime", false},
  };
  // The benchmarks come first: they need no audio device.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    RunResult a = r.run(kHeadless, row.args);
    if (a.status == 2 && a.err.find("requires a working audio device") != std::string::npos)
      GTEST_SKIP() << "no audio device even with the dummy driver";
    EXPECT_EQ(a.status, row.status) << a.err;
    // One record, and nothing else, on standard output.
    EXPECT_TRUE(std::regex_match(a.out, std::regex("^QUARVELRECOMP_BENCHMARK \\{[^\n]*\\}\n$")))
        << a.out;
    EXPECT_NE(a.out.find("\"frames\":" + std::to_string(row.frames) + ","), std::string::npos)
        << a.out;
    EXPECT_NE(
        a.out.find(std::string("\"workload_scope\":\"") + row.scope +
                   "\",\"requested_frames\":30,\"complete\":" + (row.complete ? "true" : "false")),
        std::string::npos)
        << a.out;
    if (row.scope != std::string("uncapped-core")) {  // a benchmark plays without sound
      EXPECT_NE(a.out.find("\"audio_flushes\":" + std::to_string(row.frames) + ","),
                std::string::npos)
          << a.out;
    }
  }
}

TEST(Smoke, StartupFailuresAndTheirStatus) {
  Runner r;
  r.write_rom("good.bin");
  r.write_text("empty.bin", "");
  {
    std::ofstream big(r.path("big.bin"), std::ios::binary);
    big << std::string(0x100001, '\0');
  }
  struct Case {
    const char* env;
    const char* args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"PATH=/nonexistent", "", 1, "Usage: ./quarvel <rom.bin>  (or install zenity/kdialog for a file picker)\n"
       "No game image? scripts/demo builds and plays the demo game (build/demo/demo_game.bin).\n"},
      {"", "empty.bin", 1, "ROM size out of range: 0 bytes\n"},
      {"", "big.bin", 1,
       "ROM identity mismatch for Dravo the Moth (Bootleg): size=1048577, expected=1048576. "
       "Refusing to execute address-specific recompiled code.\n"},
      {"", "missing.bin", 1, "fopen: missing.bin: No such file or directory\n"},
      {"", ".", 1, "ROM image . is a directory, not a regular file\n"},
      {"", "good.bin --benchmark", 2, "--benchmark requires a positive frame count\n"},
      {"", "--measure-runtime 12x good.bin", 2, "--measure-runtime requires 1..1000000 frames\n"},
      {"", "--port 99999 good.bin", 2, "--port requires a port number in 1..65535\n"},
  };
  for (const Case& c : cases) {
    RunResult res = r.run(std::string(kHeadless) + " " + c.env, c.args);
    EXPECT_EQ(res.status, c.status) << c.args << "\n" << res.err;
    EXPECT_NE(res.err.find(c.message), std::string::npos) << c.args << "\n" << res.err;
  }
  // A chooser that answers a path too long is named for its answer, not
  // taken for a missing chooser.
  const std::string answer(600, 'p');
  r.write_text("zenity", "#!/bin/sh\nprintf '%s\\n' " + answer + "\n");
  ASSERT_EQ(chmod(r.path("zenity").c_str(), 0755), 0);
  RunResult res = r.run(std::string(kHeadless) + " PATH='" + r.dir() + "' DISPLAY=:7", "");
  EXPECT_EQ(res.status, 1) << res.err;
  const std::string line = "[ROM] the file chooser's answer is too long (600 bytes, at most 511): " +
                           answer + "; no image opened\n";
  ASSERT_GE(res.err.size(), line.size()) << res.err;
  EXPECT_EQ(res.err.substr(res.err.size() - line.size()), line) << res.err;
  EXPECT_EQ(res.err.find("Usage:"), std::string::npos) << res.err;
}

TEST(Smoke, SymbolTableIsReadFromBesideTheRom) {
  Runner r;
  ASSERT_EQ(std::system(("mkdir -p '" + r.path("roms") + "'").c_str()), 0);
  r.write_rom("rom.bin");
  r.write_rom("roms/rom.bin");
  r.write_text("annotations_from_disasm.csv", "address,name\n0x000200,reset\n00033C,vblank\n");
  r.write_text("roms/annotations_from_disasm.csv", "000200,reset\n");
  struct Case {
    const char* rom;
    const char* line;
  };
  const Case cases[] = {
      {"rom.bin", "[crash_report] loaded 2 symbols from annotations_from_disasm.csv\n"},
      {"roms/rom.bin", "[crash_report] loaded 1 symbols from roms/annotations_from_disasm.csv\n"},
  };
  for (const Case& c : cases) {
    RunResult res = r.run(kHeadless, std::string("--max-frames 1 ") + c.rom);
    ASSERT_EQ(res.status, 0) << res.err;
    EXPECT_NE(res.err.find(c.line), std::string::npos) << c.rom << "\n" << res.err;
  }
  // Without a table beside the ROM nothing is said.
  ASSERT_EQ(std::remove(r.path("annotations_from_disasm.csv").c_str()), 0);
  RunResult res = r.run(kHeadless, "--max-frames 1 rom.bin");
  EXPECT_EQ(res.err.find("[crash_report] loaded"), std::string::npos) << res.err;
}

TEST(Smoke, OverLongInstallDirectoryStopsAtStartup) {
  std::string deep;
  while (deep.size() < 430) deep += "/a_rather_long_directory_name";
  Runner r(deep);
  r.write_rom();
  RunResult res = r.run(kHeadless, "--max-frames 1 rom.bin");
  EXPECT_EQ(res.status, 1) << res.err;
  // The count is the directory's length, the part the user has to shorten.
  const std::string line = "[paths] executable directory is too long (" +
                           std::to_string(r.dir().size() + 1) + " characters, at most 415); " +
                           "move the program to a shorter directory\n";
  EXPECT_NE(res.err.find(line), std::string::npos) << res.err;
}

TEST(Smoke, DebugIniAsksForTheCommandServer) {
  Runner r;
  r.write_rom();
  r.write_text("debug.ini", "port=70000\n");
  RunResult res = r.run(kHeadless, "--max-frames 2 rom.bin");
  ASSERT_EQ(res.status, 0) << res.err;
  EXPECT_NE(res.err.find("[cmd] port 70000 is outside 1..65535; command server not started"),
            std::string::npos)
      << res.err;
  r.write_text("debug.ini", "");
  res = r.run(kHeadless, "--max-frames 2 --port 5000 rom.bin");
  // The server listens on the option's port (or says it could not bind it).
  EXPECT_TRUE(res.err.find("[cmd] Listening on 127.0.0.1:5000") != std::string::npos ||
              res.err.find("[cmd] Failed to bind port 5000") != std::string::npos)
      << res.err;
  EXPECT_NE(res.err.find("[cmd] Shutdown"), std::string::npos) << res.err;
}

TEST(Smoke, RealWindowUnderXvfb) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  Runner r;
  r.write_rom();
  r.write_text("settings.ini", "[video]\nwindow_scale=1\n");
  RunResult res = r.run("SDL_AUDIODRIVER=dummy QUARVEL_FORCE_INTERP=1 QUARVEL_SCREEN=crt",
                        "--max-frames 90 --hash-frames 90 rom.bin",
                        "xvfb-run -a -s '-screen 0 1024x768x24'");
  ASSERT_EQ(res.status, 0) << res.err;
  EXPECT_NE(res.err.find("[VIDEO] window 320x224 (native)"), std::string::npos) << res.err;
  EXPECT_NE(res.err.find("[VIDEO] renderer name="), std::string::npos) << res.err;
  EXPECT_NE(res.err.find("present-time color model 'crt' ENABLED"), std::string::npos) << res.err;
  EXPECT_NE(res.err.find("[session] loop ended: running=1 frame=90"), std::string::npos) << res.err;
  // The colour model only touches the presented copy: the raw frame hash is
  // the plain backdrop.
  EXPECT_EQ(hash_line(res.err, 90), backdrop_hash_line(90)) << res.err;
}

}  // namespace
