// Runs the built runner as a process on a cartridge that stores the pads it
// reads, driven by input scripts: exit statuses, pads reaching the game,
// waits on memory, a failed assertion and scripts that do not load.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/support/runner_sandbox.h"
#include "tests/support/fixture_image.h"

QVL_FIXTURE_BLOB(host_demo);  // declares battery RAM and writes it every pass
QVL_FIXTURE_BLOB(host_pads);
QVL_FIXTURE_BLOB(host_parked);

namespace {

int count_of(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

class ScriptRun : public ::testing::Test {
 protected:
  void SetUp() override {
    FixtureImage img;
    img.put_blob(fixture_host_pads, fixture_host_pads_size);
    ASSERT_TRUE(img.save(dir_ + "/rom.bin"));
  }

  // Runs the runner in its directory with the script s.txt; returns the
  // exit status, standard error in err_.
  int run(const std::string& script, const std::string& extra = "--max-frames 600",
          const char* rom = "rom.bin") {
    std::ofstream(dir_ + "/s.txt", std::ios::binary) << script;
    const std::string cmd = "cd '" + dir_ + "' && " + kCleanEnv +
                            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QUARVEL_FORCE_INTERP=1 "
                            "./quarvel --turbo " +
                            extra + " --input-script s.txt " + rom +
                            " >/dev/null 2>stderr.txt </dev/null";
    const int raw = std::system(cmd.c_str());
    err_ = sandbox_read_file(dir_ + "/stderr.txt");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  bool has(const std::string& text) const { return err_.find(text) != std::string::npos; }

  RunnerSandbox box_{"qvl_scriptrun"};
  const std::string dir_ = box_.dir();
  std::string err_;
};

TEST_F(ScriptRun, ExitStatuses) {
  const struct {
    const char* script;
    int status;
    const char* line;
  } cases[] = {
      {"EXIT\n", 0, "[input_script] EXIT 0 at frame 1\n"},
      {"EXIT 0x7\n", 7, "[input_script] EXIT 7 at frame 1\n"},
      {"WAIT 3\nEXIT 42\nEXIT 1\n", 42, "[input_script] EXIT 42 at frame 4\n"},
      {"# last status there is\nWAIT 010\nEXIT 255\n", 255, "[input_script] EXIT 255 at frame 9\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(run(c.script), c.status) << err_;
    EXPECT_TRUE(has(c.line)) << err_;
    EXPECT_TRUE(has("[input_script] exiting per script directive (code=" + std::to_string(c.status) + ")\n"))
        << err_;
    EXPECT_FALSE(has("[DONE]")) << err_;
  }
}

TEST_F(ScriptRun, PadsAndMemoryEndToEnd) {
  // The cartridge counts VBlanks in $FF0000 and stores pad 1 and pad 2 in
  // $FF0002 and $FF0003 (Start A C B Right Left Down Up). Each step sees the
  // machine as the tick before it left it.
  const char* script =
      "HOLD START\n"
      "PLAYER 2\n"
      "PRESS LEFT 3          # ticks 1, 2 and 3\n"
      "HOLD b\n"
      "WAIT 2\n"
      "ASSERT_RAM16 FF0002 8014\n"
      "WAIT 2\n"
      "ASSERT_RAM8 FF0003 10\n"
      "PLAYER 1\n"
      "RELEASE START\n"
      "PRESS A 1\n"
      "PRESS RIGHT 2\n"
      "WAIT 1\n"
      "ASSERT_RAM8 FF0002 48\n"
      "WAIT 1\n"
      "ASSERT_RAM8 FF0002 08\n"
      "WAIT_RAM16 FF0000 0020\n"
      "ASSERT_RAM8 FF0002 0\n"
      "WRITE_RAM16 FF0010 1234\n"
      "ASSERT_RAM16 FF0010 1234\n"
      "EXIT 9\n";
  EXPECT_EQ(run(script), 9) << err_;
  EXPECT_TRUE(has("input_script: loaded 19 directives from s.txt\n")) << err_;
  // Frame counter and VBlank count agree, so the wait ends at frame 32.
  EXPECT_TRUE(has("[input_script] WRITE_RAM16 at frame 32 ($FF0010=$1234)\n")) << err_;
  EXPECT_TRUE(has("[input_script] EXIT 9 at frame 32\n")) << err_;
}

TEST_F(ScriptRun, FailedAssertEndsWithThreeAndItsReport) {
  EXPECT_EQ(run("HOLD UP\nWAIT 2\nASSERT_RAM8 FF0002 2\nEXIT 0\n"), 3) << err_;
  const std::string reason = "reason: input_script line 3: ASSERT_RAM8 $FF0002 expected $02 got $01\n";
  EXPECT_TRUE(has("  CRASH REPORT  frame=3  " + reason)) << err_;
  EXPECT_TRUE(has("  Last access: READ $FF0002\n")) << err_;
  EXPECT_FALSE(has("[input_script] exiting per script directive")) << err_;
  // The same report, under its time stamp, in the current directory.
  const std::string log = sandbox_read_file(dir_ + "/last_error.log");
  ASSERT_NE(log.find("========== crash @ "), std::string::npos) << log;
  const std::string report = log.substr(log.find("==========\n") + 11);
  EXPECT_NE(err_.find(report), std::string::npos) << log;
  EXPECT_NE(report.find(reason), std::string::npos) << report;
}

// A save the script asked for that is never written makes the scripted run
// fail, however it ends. On this cartridge the game stops for good at once
// (only its VBlank handler runs on), so no load could ever resume it: each
// save waits out its bound, at the latest while the run ends, and is refused
// with one line.
TEST_F(ScriptRun, ASaveThatIsNeverWrittenFailsTheRun) {
  FixtureImage parked;
  parked.put_blob(fixture_host_parked, fixture_host_parked_size);
  ASSERT_TRUE(parked.save(dir_ + "/parked.bin"));
  const struct {
    const char* script;
    const char* extra;
    const char* rom;
    int status;
    int refused;  // "[SAVE] refused" lines
  } cases[] = {
      {"SAVE_STATE never.bin\nEXIT 0\n", "--max-frames 600", "parked.bin", 3, 1},
      {"SAVE_STATE never.bin\nSAVE_STATE never2.bin\nWAIT 3\nEXIT 0\n", "--max-frames 600", "parked.bin", 3, 2},
      {"SAVE_STATE never.bin\nEXIT 5\n", "--max-frames 600", "parked.bin", 5, 1},  // its own status stays
      {"SAVE_STATE never.bin\nWAIT 1000\n", "--max-frames 10", "parked.bin", 3, 1},
      {"WAIT 200\nSAVE_STATE never.bin\nWAIT 200\nEXIT 0\n", "--max-frames 600", "parked.bin", 3, 1},
      {"SAVE_STATE written.bin\nWAIT 3\nEXIT 0\n", "--max-frames 600", "rom.bin", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::remove((dir_ + "/never.bin").c_str());
    EXPECT_EQ(run(c.script, c.extra, c.rom), c.status) << err_;
    int refused = 0;
    for (size_t p = err_.find("[SAVE] refused "); p != std::string::npos;
         p = err_.find("[SAVE] refused ", p + 1))
      ++refused;
    EXPECT_EQ(refused, c.refused) << err_;
    if (c.refused) {
      EXPECT_TRUE(has("[SAVE] refused " + dir_ + "/never.bin: the game reached no point a load can "
                      "resume from within 120 frames"))
          << err_;
      EXPECT_NE(access((dir_ + "/never.bin").c_str(), F_OK), 0);
    }
    EXPECT_EQ(has("[input_script] a save the script asked for was not written; exit status 3\n"),
              c.status == 3)
        << err_;
  }
}

// Every file a script asks for, and the battery RAM at the end of the run,
// must reach the disk, else the run fails with status 3 however it ends
// (EXIT, the frame limit); a failure status the script's EXIT gave is kept.
// Each loss keeps its own line, and each kind lost gets one line naming the
// status.
TEST_F(ScriptRun, AWriteThatIsNotMadeFailsTheRun) {
  FixtureImage battery;
  battery.put_blob(fixture_host_demo, fixture_host_demo_size);
  ASSERT_TRUE(battery.save(dir_ + "/battery.bin"));
  const std::string srm = dir_ + "/battery.srm";
  const std::string shot_lost =
      "[input_script] a screenshot the script asked for was not written; exit status 3\n";
  const std::string ram_lost =
      "[input_script] a RAM dump the script asked for was not written; exit status 3\n";
  const std::string vram_lost =
      "[input_script] a VRAM dump the script asked for was not written; exit status 3\n";
  const std::string sram_lost =
      "[SRAM] battery RAM was not saved at the end of the run; exit status 3\n";
  const std::string shot_failed = "[SCREENSHOT] failed to write " + dir_ + "/nofolder/a.png: ";
  const std::string ram_failed = "[RAMDUMP] failed to open " + dir_ + "/nofolder/r.bin: ";
  const std::string vram_failed = "[VRAMDUMP] failed to open " + dir_ + "/nofolder/v.bin: ";
  const std::string sram_failed =
      "[SRAM] battery RAM could not be saved to " + srm + "; its latest changes are lost\n";
  const struct {
    const char* script;
    const char* extra;
    bool battery;      // the demo cartridge, else the pads one (no battery RAM)
    bool srm_blocked;  // a folder where battery.srm should be written
    int status;
    std::vector<std::string> said;  // each loss's own line
    std::string status_lines;       // the lines naming status 3, in order ("" for none)
  } cases[] = {
      {"WAIT 5\nSCREENSHOT nofolder/a.png\nWAIT 5\nEXIT 0\n",
       "--max-frames 600",
       false,
       false,
       3,
       {shot_failed},
       shot_lost},
      {"WAIT 5\nDUMP_RAM nofolder/r.bin\nWAIT 5\nEXIT 0\n",
       "--max-frames 600",
       false,
       false,
       3,
       {ram_failed},
       ram_lost},
      {"WAIT 5\nDUMP_VRAM nofolder/v.bin\nWAIT 5\nEXIT 0\n",
       "--max-frames 600",
       false,
       false,
       3,
       {vram_failed},
       vram_lost},
      {"WAIT 5\nSCREENSHOT nofolder/a.png\nWAIT 1000\n",
       "--max-frames 20",
       false,
       false,
       3,
       {shot_failed},
       shot_lost},
      {"WAIT 5\nDUMP_VRAM nofolder/v.bin\nSCREENSHOT nofolder/a.png\nDUMP_RAM nofolder/r.bin\nEXIT "
       "0\n",
       "--max-frames 600",
       false,
       false,
       3,
       {vram_failed, shot_failed, ram_failed},
       ram_lost + vram_lost + shot_lost},
      {"WAIT 5\nSCREENSHOT nofolder/a.png\nDUMP_RAM nofolder/r.bin\nEXIT 5\n",
       "--max-frames 600",
       false,
       false,
       5,
       {shot_failed, ram_failed},
       ""},
      {"WAIT 5\nSCREENSHOT made/a.png\nDUMP_RAM made/r.bin\nDUMP_VRAM made/v.bin\nWAIT 5\nEXIT 0\n",
       "--max-frames 600",
       false,
       false,
       0,
       {},
       ""},
      {"WAIT 5\nEXIT 0\n", "--max-frames 600", true, true, 3, {sram_failed}, sram_lost},
      {"WAIT 1000\n", "--max-frames 20", true, true, 3, {sram_failed}, sram_lost},
      {"WAIT 5\nSCREENSHOT nofolder/a.png\nEXIT 0\n",
       "--max-frames 600",
       true,
       true,
       3,
       {shot_failed, sram_failed},
       shot_lost + sram_lost},
      {"WAIT 5\nEXIT 7\n", "--max-frames 600", true, true, 7, {sram_failed}, ""},
      {"WAIT 5\nEXIT 0\n", "--max-frames 600", true, false, 0, {}, ""},
      {"WAIT 1000\n", "--max-frames 20", true, false, 0, {}, ""},
  };
  ASSERT_EQ(mkdir((dir_ + "/made").c_str(), 0700), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + c.extra +
                 (c.srm_blocked ? " (battery.srm a folder)" : ""));
    std::remove(srm.c_str());  // a file, or the empty folder of the last case
    if (c.srm_blocked) {
      ASSERT_EQ(mkdir(srm.c_str(), 0700), 0);
    }
    EXPECT_EQ(run(c.script, c.extra, c.battery ? "battery.bin" : "rom.bin"), c.status) << err_;
    for (const std::string& said : c.said) {
      EXPECT_TRUE(has(said)) << said << "\n" << err_;
    }
    // The status lines come together, and no other line names the status.
    EXPECT_TRUE(has(c.status_lines)) << err_;
    EXPECT_EQ(count_of(err_, "exit status 3"), count_of(c.status_lines, "\n")) << err_;
    if (c.battery && !c.srm_blocked) {
      EXPECT_EQ(sandbox_read_file(srm).size(), 0x4000u) << err_;
      EXPECT_FALSE(has("[SRAM] battery RAM could not be saved")) << err_;
    }
  }
  EXPECT_EQ(sandbox_read_file(dir_ + "/made/r.bin").size(), 0x10000u);
  EXPECT_EQ(sandbox_read_file(dir_ + "/made/v.bin").size(), 0x10000u);
  EXPECT_EQ(sandbox_read_file(dir_ + "/made/a.png").substr(1, 3), "PNG");
  rmdir(srm.c_str());
}

TEST_F(ScriptRun, ScriptsThatDoNotLoadEndStartUpWithTwo) {
  const struct {
    const char* script;  // null: no file at all
    const char* message;
  } cases[] = {
      {nullptr, "input_script: cannot open 's.txt': No such file or directory\n"},
      {"WAIT 1\nPLAYER 7\nEXIT 0\n", "input_script: parse error at line 2: PLAYER 7 (PLAYER takes 1 to 6)\n"},
      {"HOLD A\nEXIT 256\n", "input_script: parse error at line 2: EXIT 256 (EXIT status must be 0..255)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::string script = c.script ? c.script : "";
    if (!c.script) {
      // Name a file that is not there.
      const std::string cmd =
          "cd '" + dir_ + "' && " + kCleanEnv +
          " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./quarvel --max-frames 5 "
          "--input-script s.txt rom.bin >/dev/null 2>stderr.txt </dev/null";
      std::remove((dir_ + "/s.txt").c_str());
      const int raw = std::system(cmd.c_str());
      err_ = sandbox_read_file(dir_ + "/stderr.txt");
      EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2) << err_;
    } else {
      EXPECT_EQ(run(script, "--max-frames 5"), 2) << err_;
    }
    EXPECT_TRUE(has(c.message)) << err_;
    // Nothing of the run started: no window, no frames.
    EXPECT_FALSE(has("[VIDEO] window")) << err_;
    EXPECT_FALSE(has("[DONE]")) << err_;
  }
}

}  // namespace
